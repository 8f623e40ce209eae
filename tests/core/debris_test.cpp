// What leaves the car: debris settling on the platform or the ground, objects stuck in a part
// falling off, the broken hood's smoke, and the coins (their throw and their flight to the counter).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameStage.h"

#include "core/BackGround.h"
#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Layers.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "crowd/Coin.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/DetachableObject.h"
#include "destruction/SmokeManager.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/Screen.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "ui/MenuCoin.h"
#include "ui/MenuGame.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

// Builds a small stage by hand (camera, turning platform, car, separate ground and coin counter)
// and drops debris, darts, smoke and coins into it without the game's state machine. Helpers
// create the pieces, and Seconds and Until step the frame loop at 30 frames a second, which makes
// the delays checkable to within a few frames. Errors logged during a test gather in one list that
// many tests expect to be empty. Scene, physics settings, screen size and registry are shared
// state, so TearDown puts them back.
class DebrisTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh(scene, loop, 11);
        Physics::ResetSettings();
        Screen::SetSize(720, 1280);
        Resources::SetRoot(WY_TEST_RESOURCES);
        // The callback appends to a member through this, so TearDown must remove it before the
        // fixture goes away.
        _logId = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        // No state machine: the tests drive the pieces.
        GameStage stage = BuildGameStage(scene);
        GameObject* managers = stage.managers;
        data = stage.data;
        game = stage.game;
        level = stage.map;
        catalogue = stage.catalogue;
        smokePrefab = Resources::Load<Prefab>("Effects/HoodSmoke");
        coinPrefab = Resources::Load<Prefab>("Coins/Coin");
        ASSERT_TRUE(smokePrefab && coinPrefab);
        // The catalogue is given the templates' roots, while the prefabs themselves are held by
        // the fixture's shared pointers for as long as the test runs.
        catalogue->smokeManager = smokePrefab->root();
        catalogue->coin = coinPrefab->root();

        GameObject* rig = GameObject::Create("Camera", managers->transform());
        rig->transform()->SetPosition(Vector3(0, 3.6f, -6.2f));
        rig->transform()->SetEulerAngles(Vector3(18, 0, 0));
        lens = GameObject::Create("Lens", rig->transform())->AddComponent<Camera>();
        // The moving rig and the lens are separate objects; Cam sits on the rig and is told which
        // camera is its lens.
        rig->AddComponent<Cam>()->qxCamera = lens;

        trash = GameObject::Create("Trash", managers->transform())->transform();
        game->trash = trash;
        Turntable table = BuildTurntable(stage);
        platformObject = table.platform;
        // The box is 0.3 thick, so a centre at -0.15 puts its top at y = 0. The resting heights in
        // the tests are measured from there.
        platformObject->transform()->SetPosition(Vector3(0, -0.15f, 0));
        platformObject->AddComponent<BoxCollider>()->size = Vector3(7, 0.3f, 7);
        scenery = table.scenery;
        car = PlaceCar(stage, table.container);
        car->price = 1200;

        // The ground lies well away from the platform, so each can be landed on alone.
        GameObject* ground = GameObject::Create("Ground");
        ground->tag = "Ground";
        ground->layer = Layers::Ground;
        // The box is 1 high, so lowering it by 0.5 puts the ground's top at y = 0 too. It covers x
        // from 20 to 40, while the platform ends at 3.5.
        ground->transform()->SetPosition(GROUND_CENTRE - Vector3(0, 0.5f, 0));
        ground->AddComponent<BoxCollider>()->size = Vector3(20, 1, 20);

        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>()->Stretch();
        GameObject* hud = GameObject::Create("MenuGame", canvas->transform());
        hud->AddComponent<RectTransform>()->Stretch();
        game->menuGame = hud->AddComponent<MenuGame>();
        GameObject* counter = GameObject::Create("MenuCoin", canvas->transform());
        // Anchored to the top right corner and moved inwards by 140 and 60, so the counter stays
        // on the screen.
        counter->AddComponent<RectTransform>()->SetAnchor(Vector2(1, 1), Vector2(240, 90), Vector2(-140, -60));
        menuCoin = counter->AddComponent<MenuCoin>();
        game->menuCoin = menuCoin;
        GameObject* icon = GameObject::Create("Icon", counter->transform());
        icon->AddComponent<RectTransform>()->SetAnchor(Vector2(0, 0.5f), Vector2(64, 64), Vector2(40, 0));
        menuCoin->iCoin = icon->AddComponent<Image>();
        // Messages logged while the stage was being put together do not count against the test.
        errors.clear();
    }
    void TearDown() override {
        // The scene quits first, while the registry and the resources its objects may still use
        // are in place; those are cleared afterwards.
        scene.Quit();
        TweenManager::Clear();
        Debug::RemoveListener(_logId);
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
        Physics::ResetSettings();
        // The size is global, so later tests would otherwise inherit this fixture's portrait
        // screen.
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest frame. Without it a product such as 2.9999 would be cut
        // to 2 frames instead of 3.
        for (int i = 0; i < static_cast<int>(s * 30.0f + 0.5f); ++i) loop.Frame(1.0f / 30.0f);
    }
    // Runs frames until `done` holds (at most `limit` seconds); false when it never did.
    template <class F>
    bool Until(F done, float limit = 5.0f) {
        // The condition is tested before each frame, so one that already holds costs no time.
        for (int i = 0; i < static_cast<int>(limit * 30.0f); ++i) {
            if (done()) return true;
            loop.Frame(1.0f / 30.0f);
        }
        // One more look after the last frame, which may be the one that made the condition true.
        return done();
    }

    // A loose box dropped from `height` above `where`.
    DestroyedPart* Debris(const std::string& name, const Vector3& where, bool onPlatform, bool vanish) {
        // A sibling of the platform under the turning container, so the piece is carried round as
        // the car's debris is.
        GameObject* o = GameObject::Create(name, platformObject->transform()->parent());
        // The drop height is fixed at half a unit above the given point.
        o->transform()->SetPosition(where + Vector3(0, 0.5f, 0));
        // Only 0.1 thick, so a piece at rest has its centre 0.05 above whatever it lies on.
        o->AddComponent<BoxCollider>()->size = Vector3(0.3f, 0.1f, 0.3f);
        o->AddComponent<Rigidbody>();
        auto* part = o->AddComponent<DestroyedPart>();
        part->activateOnPlatform = onPlatform;
        part->destroyOnActivate = vanish;
        return part;
    }
    // A set-up part of the car, of the level-1 health of its type.
    DestructibleElement* Part(const std::string& name, T type) {
        // With the lifecycle suspended, the components do not wake one by one on a half-built
        // object. They wake together in ActivateHierarchy, and Init comes after that.
        scene.SuspendLifecycle();
        GameObject* o = GameObject::Create(name, car->transform());
        o->transform()->SetLocalPosition(Vector3(0, 1.5f, 0));  // clear of the platform
        o->AddComponent<DestructiblePartData>()->type = type;
        // A unit cube centred 1.5 above the car's origin: its underside is at 1 and its top at 2.
        o->AddComponent<MeshCollider>()->sharedMesh = PrimitiveMeshes::Cube();
        auto* element = o->AddComponent<DestructibleElement>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        element->Init();
        return element;
    }
    // A dart stuck in `part`, pointing into it.
    DetachableObject* Dart(DestructibleElement* part) {
        // With no part given, the dart hangs on the car itself and is never bound to an element.
        GameObject* o = GameObject::Create("Dart", part ? part->transform() : car->transform());
        o->transform()->SetPosition(Vector3(0, 1.5f, 0));
        // The quarter turn about x stands the dart's long side, 0.15 along its own z, upright.
        o->transform()->SetLocalEulerAngles(Vector3(90, 0, 0));
        o->AddComponent<BoxCollider>()->size = Vector3(0.02f, 0.02f, 0.15f);
        auto* stuck = o->AddComponent<DetachableObject>();
        if (part) stuck->SetDestructibleElement(part);
        return stuck;
    }
    // A coin as the car sheds it (under the car), or as a spectator throws it (under `parent`).
    Coin* MakeCoin(const Vector3& where, Transform* parent = nullptr) {
        // The parent is chosen at creation because the coin's behaviour depends on it: under the
        // car it flies outwards, under a spectator it flies towards the platform.
        GameObject* o = Object::Instantiate(coinPrefab->root(), parent ? parent : car->transform());
        o->transform()->SetPosition(where);
        return o->GetComponent<Coin>();
    }
    // Length in the horizontal plane; height is dropped so that a coin's arc does not count as
    // distance.
    static float Flat(const Vector3& v) { return Vector3(v.x, 0, v.z).magnitude(); }

    static constexpr Vector3 GROUND_CENTRE = Vector3(30, 0, 0);

    Scene scene{"debris"};
    FrameLoop loop;
    DataManager* data = nullptr;
    Game* game = nullptr;
    Map* level = nullptr;
    ResourcesManager* catalogue = nullptr;
    // These keep the templates alive, because the catalogue and MakeCoin work from their roots.
    std::shared_ptr<Prefab> smokePrefab, coinPrefab;
    Camera* lens = nullptr;
    Transform* trash = nullptr;
    GameObject* platformObject = nullptr;
    BackGround* scenery = nullptr;
    DestructibleCar* car = nullptr;
    MenuCoin* menuCoin = nullptr;
    std::vector<std::string> errors;

private:
    int _logId = 0;
};

TEST_F(DebrisTest, DebrisSettlesOnTheGroundOrOnThePlatformWhenAskedAndMayShrinkAway) {
    struct Case {
        const char* name;
        bool onGround;  // dropped on the ground, else on the platform
        bool activateOnPlatform, destroyOnActivate;
        bool settles;  // comes to rest at all
        float freezeAfter;  // seconds after the first touch
        bool toTrash, vanishes;
    };
    // The two delays depend on the surface: 2 s on the platform and 5 s on the ground. The door on
    // the platform never settles, because it was not asked to.
    const Case cases[] = {
        {"glass piece on the platform", false, true, true, true, 2.0f, false, true},
        {"door on the ground", true, false, false, true, 5.0f, true, false},
        {"coin on the platform", false, true, false, true, 2.0f, false, false},
        {"door on the platform", false, false, false, false, 0.0f, false, false},
        {"glass piece on the ground", true, true, true, true, 5.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyedPart* part =
            Debris(c.name, c.onGround ? GROUND_CENTRE : Vector3::zero(), c.activateOnPlatform, c.destroyOnActivate);
        // The reference turns null when the piece shrinks away, which is how vanishing is detected
        // further down.
        Ref<GameObject> object = part->gameObject();
        Rigidbody* body = object->GetComponent<Rigidbody>();
        if (!c.settles) {
            // Longer than either settling delay, so a piece that was going to freeze would have
            // done so.
            Seconds(8.0f);
            ASSERT_TRUE(object);
            EXPECT_FALSE(part->onGround());
            EXPECT_FALSE(body->isKinematic) << "a free body while it lies on the platform";
            // Removed at once so that the next case does not land on this piece.
            Object::DestroyImmediate(object.get());
            continue;
        }
        // A fall of 0.45 takes about a third of a second, so two seconds is ample.
        ASSERT_TRUE(Until([&] { return part->onGround(); }, 2.0f)) << "it lands";
        // Pieces on the ground move to the trash; those on the platform keep their parent, as they
        // must go on turning with it.
        EXPECT_EQ(object->transform()->parent() == trash, c.toTrash);
        // Brackets the moment of freezing from both sides: for a delay of 2 s the body is looked
        // at after 1.9 s and again after 2.1 s.
        Seconds(c.freezeAfter - 0.1f);
        EXPECT_FALSE(body->isKinematic) << "not frozen yet";
        Seconds(0.2f);
        ASSERT_TRUE(object);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_FALSE(body->useGravity);
        // About 0.7 s after freezing, when a shrink of half a second has finished.
        Seconds(0.6f);
        EXPECT_EQ(!object, c.vanishes) << "shrinks away 0.5 s after freezing";
        if (object) {
            // Full scale shows that no shrink was begun on a piece meant to stay.
            EXPECT_EQ(object->transform()->localScale(), Vector3::one());
            Seconds(5.0f);
            EXPECT_TRUE(object) << "frozen debris stays";
            Object::DestroyImmediate(object.get());
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Notes when its object first touched something.
class FirstTouch : public Behaviour {
public:
    // Points at a variable of the test, which must outlive this component. A negative value there
    // means that nothing has been touched yet.
    float* at = nullptr;
    void OnCollisionEnter(const Collision&) override {
        // Writes on the first contact only; later bounces would move the start of the measured
        // second.
        if (at && *at < 0.0f) *at = Time::time();
    }
};

// Debris left in a continuous collision mode (a bounced projectile's) keeps it for a second after its
// first touch, then goes on in discrete mode at its next slow touch.
TEST_F(DebrisTest, DebrisInAContinuousModeTurnsDiscreteASecondAfterItFirstTouchedSomething) {
    // Neither flag is set, so on the platform this piece is not frozen by the settling delay and
    // its collision mode can be watched undisturbed.
    DestroyedPart* part = Debris("Screwdriver", Vector3::zero(), false, false);
    Rigidbody* body = part->GetComponent<Rigidbody>();
    body->collisionDetectionMode = CollisionDetectionMode::Continuous;
    float touched = -1.0f;
    part->gameObject()->AddComponent<FirstTouch>()->at = &touched;
    ASSERT_TRUE(Until([&] { return touched >= 0.0f; }, 2.0f)) << "it lands";
    // Together with the next step this looks 0.2 s before and 0.2 s after the switch is due.
    Seconds(DestroyedPart::DISCRETE_AFTER - 0.2f);
    EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::Continuous) << "not yet";
    Seconds(0.4f);
    EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::Discrete);
    // Half the box's thickness above the platform: the change of mode must not let the piece sink
    // in or jump.
    EXPECT_LT(std::fabs(part->transform()->position().y - 0.05f), 0.01f) << "still lying on the platform";
}

// Debris at rest on a part of the car (neither ground nor platform) is frozen there once it has held
// still for a second, turns with the car as it did lying on it, and falls again when the part
// leaves: however many pieces land on the car, none stays a free body for the rest of the level.
TEST_F(DebrisTest, DebrisAtRestOnTheCarFreezesThereTurnsWithItAndFallsWhenThePartLeaves) {
    DestructibleElement* roof = Part("Roof", T::Roof);  // a unit cube, its top 2 m up
    // The container that carries both the platform and the car; turning it stands in for the
    // game's own turntable.
    Transform* turning = platformObject->transform()->parent();
    auto spin = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0f + 0.5f); ++i) {
            // Half a degree a frame is 15 degrees a second, slow enough for loose pieces to stay
            // on the roof while they settle.
            turning->Rotate(Vector3(0, 0.5f, 0), Space::World);
            loop.Frame(1.0f / 30.0f);
        }
    };
    std::vector<DestroyedPart*> pieces;
    // Four pieces 0.3 wide at plus and minus 0.22 each reach from 0.07 to 0.37, so they neither
    // touch one another nor hang over the roof's edge at 0.5.
    for (float x : {-0.22f, 0.22f})
        for (float z : {-0.22f, 0.22f}) pieces.push_back(Debris("Piece", Vector3(x, 2.0f, z), false, false));
    // One second includes the fall, so no piece has yet been still for a whole second.
    spin(1.0f);
    for (DestroyedPart* piece : pieces) {
        EXPECT_FALSE(piece->GetComponent<Rigidbody>()->isKinematic) << "landed, not yet held still long enough";
        EXPECT_FALSE(piece->restingOnSupport());
    }
    spin(3.0f);
    std::vector<Vector3> onRoof;
    for (DestroyedPart* piece : pieces) {
        ASSERT_TRUE(piece->restingOnSupport());
        EXPECT_TRUE(piece->GetComponent<Rigidbody>()->isKinematic);
        EXPECT_EQ(piece->transform()->parent(), turning) << "not parked in the trash: it turns with the car";
        // Taken in the roof's own space, where the turn of the car cancels out; world positions
        // would differ even for a piece that never slid.
        onRoof.push_back(roof->transform()->InverseTransformPoint(piece->transform()->position()));
        EXPECT_NEAR(piece->transform()->position().y, 2.05f, 0.01f) << "on the roof's top";
    }
    // Another 30 degrees of turning, enough to expose a piece that is frozen in the world instead
    // of on the car.
    spin(2.0f);
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_LT(
            Vector3::Distance(roof->transform()->InverseTransformPoint(pieces[i]->transform()->position()), onRoof[i]), 1e-3f)
            << "stays where it lay on the turning roof";

    // The roof goes (it flew off): the pieces fall to the platform and stay free bodies there.
    roof->transform()->SetLocalPosition(Vector3(0, 6.0f, 0));
    // The frozen pieces have to notice that their support is gone, become free bodies again and
    // fall the two units to the platform.
    spin(2.0f);
    for (DestroyedPart* piece : pieces) {
        EXPECT_FALSE(piece->restingOnSupport());
        EXPECT_FALSE(piece->GetComponent<Rigidbody>()->isKinematic);
        // Lying flat gives 0.05; the looser bound allows for a piece resting on another or on its
        // edge.
        EXPECT_LT(piece->transform()->position().y, 0.2f) << "fell to the platform";
    }
    // Four pieces are few enough to stay free here: lying still on the platform is not by itself a
    // reason to freeze.
    spin(4.0f);
    for (DestroyedPart* piece : pieces) EXPECT_FALSE(piece->GetComponent<Rigidbody>()->isKinematic) << "free on the platform";
    EXPECT_TRUE(errors.empty());
}

// However many pieces a level sheds onto the platform, no more than MAX_FREE_DEBRIS stay free bodies:
// past that, pieces held still there are frozen where they lie, and turn with the platform.
TEST_F(DebrisTest, NoMoreThanSoManyPiecesStayFreeOnThePlatform) {
    Transform* turning = platformObject->transform()->parent();
    auto spin = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0f + 0.5f); ++i) {
            turning->Rotate(Vector3(0, 0.5f, 0), Space::World);
            loop.Frame(1.0f / 30.0f);
        }
    };
    std::vector<DestroyedPart*> pieces;
    // Six columns 0.5 apart by four rows 0.6 apart. With pieces 0.3 wide that leaves gaps of 0.2
    // and 0.3, so they land apart and all well inside the platform.
    for (int i = 0; i < 24; ++i)
        pieces.push_back(Debris("Piece",
            Vector3(-2.5f + 0.5f * static_cast<float>(i % 6), 0, -1.5f + 0.6f * static_cast<float>(i / 6)), false, false));
    // The count is shared by all debris, so the exact number also shows that none was left over
    // from an earlier test.
    EXPECT_EQ(DestroyedPart::FreeDebrisCount(), 24);
    spin(1.5f);
    EXPECT_EQ(DestroyedPart::FreeDebrisCount(), 24) << "landed, not yet held still long enough";
    spin(2.0f);
    // Freezing stops as soon as the limit is met. Every piece lies still by now, yet only the
    // surplus is frozen.
    EXPECT_EQ(DestroyedPart::FreeDebrisCount(), DestroyedPart::MAX_FREE_DEBRIS);
    int frozen = 0;
    for (DestroyedPart* piece : pieces) {
        if (!piece->GetComponent<Rigidbody>()->isKinematic) continue;
        ++frozen;
        EXPECT_NEAR(piece->transform()->position().y, 0.05f, 0.01f) << "frozen where it lies";
        // In the trash a piece would no longer turn with the platform it lies on.
        EXPECT_NE(piece->transform()->parent(), trash);
    }
    // Counted from the bodies themselves, so the shared counter is checked against what was really
    // frozen.
    EXPECT_EQ(frozen, 24 - DestroyedPart::MAX_FREE_DEBRIS);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DebrisTest, DestroyMeRemovesDebrisAtOnceAndItsSettleCallNeverRuns) {
    DestroyedPart* part = Debris("Shard", Vector3::zero(), true, true);
    Ref<GameObject> object = part->gameObject();
    ASSERT_TRUE(Until([&] { return part->onGround(); }, 2.0f));
    // Makes sure the delayed settling call is pending; without one, the rest of the test would
    // prove nothing.
    ASSERT_TRUE(part->IsInvoking("RemoveRb"));
    part->DestroyMe();
    EXPECT_FALSE(object) << "gone at once, not at the end of the frame";
    part->DestroyMe();  // a second call (a part found twice) does nothing
    // Runs past the 2 s at which the cancelled call would have come due.
    Seconds(3.0f);
    // Settling would have started the shrink of this vanishing piece, so a live tween here would
    // mean the call ran after all.
    EXPECT_EQ(TweenManager::ActiveCount(), 0) << "no shrink was started";
    EXPECT_TRUE(errors.empty());
}

TEST_F(DebrisTest, AStuckObjectFallsWhenItsPartIsWornDownToItsShareOrGone) {
    struct Case {
        const char* name;
        T type;
        int damage;  // taken by the part
        bool removePart;  // the part is destroyed
        bool bound;
        bool falls;
    };
    // With a share of 0.3 a door of 50 lets go at 15: damage of 34 leaves 16 and the dart holds,
    // damage of 35 leaves 15 and it falls. The limit itself counts as worn down, and damage of -1
    // takes all the health at once.
    const Case cases[] = {
        {"door at 16 of 50", T::Door, 34, false, true, false},
        {"door at 15 of 50", T::Door, 35, false, true, true},
        {"door at 0", T::Door, -1, false, true, true},
        {"door gone", T::Door, 0, true, true, true},
        {"never bound", T::Door, 0, false, false, true},
        {"part without health", T::Other, 30, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestructibleElement* part = Part("Part", c.type);
        Ref<GameObject> partObject = part->gameObject();
        DetachableObject* dart = Dart(c.bound ? part : nullptr);
        if (c.bound) {
            // The share is set when the dart is bound, and its value may differ between darts, so
            // only its range can be checked here.
            EXPECT_GE(dart->percentFall(), DetachableObject::PERCENT_LIFE_FALL_MIN);
            EXPECT_LE(dart->percentFall(), DetachableObject::PERCENT_LIFE_FALL_MAX);
        }
        // Replaces the dart's own share with a fixed one; otherwise the rows at 15 and 16 could go
        // either way.
        dart->SetPercentFall(0.3f);
        // Zero means that no hit is dealt at all, which leaves the part at full health.
        if (c.damage != 0) part->ImpactPoint(c.damage, Vector3::zero(), Vector3::forward(), true);
        // A sliced part loses its element and keeps its object (and what is stuck in it).
        if (c.removePart) Object::DestroyImmediate(part);
        // One frame is enough for the dart to look at its part and decide.
        loop.Frame(1.0f / 30.0f);
        EXPECT_EQ(dart->isFall(), c.falls);
        if (c.falls) {
            Rigidbody* body = dart->GetComponent<Rigidbody>();
            ASSERT_NE(body, nullptr);
            // It moves to the turning container, so it leaves the part but still turns with the
            // platform.
            EXPECT_EQ(dart->transform()->parent(), game->GetRotationContainer());
            EXPECT_FALSE(body->isKinematic);
            EXPECT_TRUE(body->useGravity);
            EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::ContinuousSpeculative);
            EXPECT_FALSE(dart->GetComponent<BoxCollider>()->enabled()) << "clears the part first";
            // Taken before more frames run, so that the velocity is compared with the direction
            // the dart had when it came loose.
            const Vector3 axis = dart->transform()->up();  // points out of the part (the platform turns it)
            // Not debris yet: the component is added when the collider comes back, a few frames
            // later.
            EXPECT_EQ(dart->GetComponent<DestroyedPart>(), nullptr);
            Seconds(0.1f);
            EXPECT_TRUE(dart->GetComponent<BoxCollider>()->enabled());
            EXPECT_NE(dart->GetComponent<DestroyedPart>(), nullptr) << "clear of the part, it is debris that settles";
            EXPECT_LT(Vector3::Dot(body->velocity(), axis), -0.9f) << "pushed back along its own axis, off the part";
            // Half a second after coming loose the costlier collision mode must have been given
            // up.
            Seconds(0.4f);
            EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::Discrete);
        } else {
            // The remaining cases get a further second, to show that time alone does not bring the
            // dart down.
            Seconds(1.0f);
            EXPECT_FALSE(dart->isFall()) << "the health decides, and a part without any never does";
            EXPECT_EQ(dart->GetComponent<DestroyedPart>(), nullptr);
        }
        // The dart goes first, because one still stuck is a child of the part and would be
        // destroyed along with it, leaving this pointer stale.
        Object::DestroyImmediate(dart->gameObject());
        if (partObject) Object::DestroyImmediate(partObject.get());
    }
}

TEST_F(DebrisTest, TheHoodSmokeTurnsBlackOnTheThirdExtraHitAndSparksOnAFourthThatChangedTheCount) {
    // Hits on the broken hood before each frame, and what the smoke shows after it.
    struct Step {
        int hitsBefore;
        bool black, sparking;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Black needs three extra hits. Sparks need the count to change again once the smoke is
    // already black: four hits in one frame turn it black without sparks, a frame with no hit
    // changes nothing, and the fifth hit starts them.
    const Case cases[] = {
        {"one hit at a time", {{1, false, false}, {1, false, false}, {1, true, false}, {1, true, true}}},
        {"four hits at once", {{4, true, false}, {0, true, false}, {1, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestructibleElement* hood = Part("Hood", T::Hood);
        // A damage of -1 breaks the hood in one blow, which is what releases the smoke.
        hood->ImpactPoint(-1);
        SmokeManager* smoke = car->GetComponentInChildren<SmokeManager>();
        ASSERT_NE(smoke, nullptr) << "the hood let its smoke out";
        EXPECT_EQ(smoke->destructibleElement.get(), hood);
        // The smoke's parts are checked after a frame has run, not straight after it is created.
        loop.Frame(1.0f / 30.0f);
        ASSERT_TRUE(smoke->greySmoke && smoke->spark && smoke->ps) << "the template carries both";
        EXPECT_EQ(smoke->greySmoke->transform()->localPosition(), SmokeManager::GREY_SMOKE_POSITION);
        EXPECT_TRUE(smoke->greySmoke->activeSelf());
        EXPECT_FALSE(smoke->spark->activeSelf());

        // The destroying hit may already count; count from what the hood says.
        int hits = hood->extraHit();
        // More than one counted hit here would already overshoot the first step's target of 1.
        ASSERT_LE(hits, 1);
        int target = 0;
        for (const Step& s : c.steps) {
            target += s.hitsBefore;
            // Tops the count up to the target instead of dealing a fixed number: if the breaking
            // blow counted as one, the first step deals no further hit.
            for (; hits < target; ++hits) hood->ImpactPoint(1);
            ASSERT_EQ(hood->extraHit(), target);
            // The smoke compares counts from frame to frame, so all hits of a step must land
            // before this single frame.
            loop.Frame(1.0f / 30.0f);
            EXPECT_EQ(smoke->isBlackSmoke(), s.black) << "at " << target;
            EXPECT_EQ(smoke->isSparking(), s.sparking) << "at " << target;
            EXPECT_EQ(smoke->spark->activeSelf(), s.sparking);
        }
        // Leaves time for the fade to black to finish before the colour is compared.
        Seconds(2.6f);
        EXPECT_FALSE(smoke->colorTransitionOngoing());
        const Color& start = smoke->ps->startColor.min;
        EXPECT_NEAR(start.r, SmokeManager::BLACK_SMOKE_COLOR.r, 1e-4f);
        EXPECT_NEAR(start.a, 1.0f, 1e-4f);
        // The smoke hangs under the car, not under the hood, so it is removed separately.
        // Otherwise the next case's search could find this one.
        Object::DestroyImmediate(smoke->gameObject());
        Object::DestroyImmediate(hood->gameObject());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DebrisTest, CoinsShedByTheCarFlyUpAndAwayAndLandNearbyAsDebris) {
    // Starting points on different sides of the car and at different heights, so "away from the
    // centre" is tried in several directions.
    const Vector3 starts[] = {{0.8f, 0.9f, 0.4f}, {-0.9f, 0.5f, 1.6f}, {0.2f, 1.3f, -1.8f}, {1.5f, 0.4f, -0.3f}};
    for (const Vector3& start : starts) {
        Coin* coin = MakeCoin(start);
        ASSERT_NE(coin, nullptr);
        ASSERT_TRUE(coin->rb);
        // Two frames pass before the velocity is read, so that the throw has been applied to the
        // body.
        loop.Frame(1.0f / 30.0f);
        loop.Frame(1.0f / 30.0f);
        Vector3 v = coin->rb->velocity();
        EXPECT_GT(v.y, 0.0f) << "thrown up";
        // A positive dot product in the horizontal plane means that the coin moves outwards,
        // within a quarter turn of its own direction from the centre.
        EXPECT_GT(Vector3::Dot(Vector3(v.x, 0, v.z), Vector3(start.x, 0, start.z)), 0.0f) << "away from the centre";
        auto* debris = coin->GetComponent<DestroyedPart>();
        ASSERT_NE(debris, nullptr);
        // Without this flag debris on the platform does not settle, and the coin would stay a free
        // body.
        EXPECT_TRUE(debris->activateOnPlatform);
        EXPECT_FALSE(debris->destroyOnActivate);
        ASSERT_TRUE(Until([&] { return debris->onGround(); }, 3.0f)) << "lands on the platform";
        EXPECT_LT(Flat(coin->transform()->position() - start), 3.0f) << "close to where it left the car";
        // Just past the platform's delay of 2 s.
        Seconds(2.1f);
        EXPECT_TRUE(coin->rb->isKinematic);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DebrisTest, ASpectatorsCoinFliesTowardsThePlatformAndFreezesAfterFiveSeconds) {
    level->isSpectators = true;
    // Outside the platform, whose edge is at 3.5, at about the height of a hand.
    const Vector3 start(5.8f, 1.4f, 2.0f);
    // A plain object under the level's spectators is enough for the coin to count as thrown from
    // the crowd.
    Transform* spectator = GameObject::Create("Spectator", level->spectators.get())->transform();
    Coin* coin = MakeCoin(start, spectator);
    loop.Frame(1.0f / 30.0f);
    loop.Frame(1.0f / 30.0f);
    Vector3 v = coin->rb->velocity();
    EXPECT_GT(v.y, 0.0f);
    EXPECT_LT(Vector3::Dot(Vector3(v.x, 0, v.z), Vector3(start.x, 0, start.z)), 0.0f) << "towards the centre";
    // Such a coin is not debris, so the freezing checked below has to come from the coin itself.
    EXPECT_EQ(coin->GetComponent<DestroyedPart>(), nullptr);
    Seconds(1.5f);
    EXPECT_LT(Flat(coin->transform()->position()), Flat(start)) << "it came nearer";
    // With the two frames and 1.5 s before it, this makes about 4.87 s, just short of the five;
    // the next 0.3 s goes past them.
    Seconds(3.3f);
    EXPECT_FALSE(coin->rb->isKinematic);
    Seconds(0.3f);
    EXPECT_TRUE(coin->rb->isKinematic);
    EXPECT_FALSE(coin->rb->useGravity);
    Vector3 frozen = coin->transform()->position();
    Seconds(1.0f);
    // Exact equality, since a kinematic body with gravity off has nothing left to move it.
    EXPECT_EQ(coin->transform()->position(), frozen);
}

TEST_F(DebrisTest, JumpingCoinsFlyToTheCounterAndCreditTheCarsValueEach) {
    Coin* coins[] = {MakeCoin({0.5f, 0.6f, 0.2f}), MakeCoin({-0.4f, 0.8f, 0.5f}), MakeCoin({0.1f, 0.5f, -0.6f})};
    // Lets the coins be thrown and come down first, so that Jump takes them over from where they
    // lie.
    Seconds(2.0f);
    Ref<GameObject> lost = coins[2]->gameObject();
    const int before = data->GetCoins();
    const Vector3 counter = menuCoin->GetCoinPosition();
    for (Coin* coin : coins) coin->Jump();
    coins[0]->Jump();  // a coin asked twice flies once
    for (Coin* coin : coins) {
        // The move to the trash happens inside Jump itself, before any frame has run.
        EXPECT_EQ(coin->transform()->parent(), trash);
        EXPECT_TRUE(coin->rb->isKinematic);
        EXPECT_FALSE(coin->rb->useGravity);
    }
    // The colliders are looked for only after a frame, by which time their removal must have taken
    // effect.
    loop.Frame(1.0f / 30.0f);
    EXPECT_EQ(coins[0]->GetComponentInChildren<Collider>(true), nullptr) << "nothing stops it on the way";
    // A coin lost in flight must neither be credited nor leave a tween working on a destroyed
    // object; the empty error list at the end covers the latter.
    Object::Destroy(lost.get());  // the trash was emptied under it: it never arrives
    Ref<GameObject> arriving = coins[0]->gameObject();
    const float away = (arriving->transform()->position() - counter).magnitude();
    // Caught in mid-flight: nearer to the counter, already shrinking and not yet paid out, since
    // the credit comes on arrival.
    Seconds(0.3f);
    ASSERT_TRUE(arriving) << "the flight takes at least half a second";
    EXPECT_LT((arriving->transform()->position() - counter).magnitude(), away * 0.8f);
    EXPECT_LT(arriving->transform()->localScale().x, 1.0f);
    EXPECT_EQ(data->GetCoins(), before);
    // Over a second after the jump, when the remaining coins have reached the counter.
    Seconds(0.8f);
    EXPECT_FALSE(arriving);
    // Two arrivals, each worth the car's price of 1200 divided by COINS_BY_CARS. The second Jump
    // on the first coin adds nothing, and neither does the lost coin.
    EXPECT_EQ(data->GetCoins(), before + 2 * (1200 / DestructibleCar::COINS_BY_CARS));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DebrisTest, TheCounterPointIsOneUnitInFrontOfTheCameraUnderTheIcon) {
    // The icon's local origin in screen pixels, to be compared with the world point once that has
    // been projected back through the camera.
    Vector2 icon = RectTransformUtility::LocalPointToScreenPoint(menuCoin->iCoin->GetComponent<RectTransform>(), Vector2::zero());
    Vector3 p = menuCoin->GetCoinPosition();
    Vector3 screen = lens->WorldToScreenPoint(p);
    // Half a pixel covers the rounding of going from screen to world and back.
    EXPECT_NEAR(screen.x, icon.x, 0.5f);
    EXPECT_NEAR(screen.y, icon.y, 0.5f);
    // The z of a projected point is its depth in front of the camera, so this checks the distance
    // of one unit.
    EXPECT_NEAR(screen.z, 1.0f, 1e-3f);
    EXPECT_GT(icon.y, Screen::height() / 2.0f) << "the icon sits at the top";

    menuCoin->iCoin = nullptr;  // no icon: the counter's own rectangle
    // Without an icon the target falls back to the counter's own origin, so coins still have
    // somewhere to fly.
    Vector2 own = RectTransformUtility::LocalPointToScreenPoint(menuCoin->GetComponent<RectTransform>(), Vector2::zero());
    screen = lens->WorldToScreenPoint(menuCoin->GetCoinPosition());
    EXPECT_NEAR(screen.x, own.x, 0.5f);
    EXPECT_NEAR(screen.y, own.y, 0.5f);
}

}  // namespace Tavrin
