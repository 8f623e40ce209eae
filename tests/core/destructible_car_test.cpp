// The car as a whole: part discovery by name, the health and coin arithmetic, completion, the hit
// entry point, the highlight timer and the platform's turning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameStage.h"

#include "core/BackGround.h"
#include "core/Cam.h"
#include "core/CameraArrow.h"
#include "core/StopSleep.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Button.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Layers.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructibleMesh.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/MeshDeformer.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

// Fixture for driving a car by hand. A test registers weapons with Weapon, calls MakeCar, hangs
// parts under the car with Part and then calls Ready, in that order: Part uses the car as its
// default parent, and Ready works on the parts and weapons that exist by then. GoogleTest builds a
// new fixture for each test, so what could leak between tests is the static state that TearDown
// clears.
class DestructibleCarTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh(scene, loop, 3);
        Physics::SetAutoSimulation(true);

        // No state machine: the tests drive the car directly.
        GameStage stage = BuildGameStage(scene);
        data = stage.data;
        game = stage.game;
        level = stage.map;
        holder = stage.player;
        catalogue = stage.catalogue;
        GameObject* rig = GameObject::Create("Camera", stage.managers->transform());
        camera = rig->AddComponent<Cam>();
        // The lens is a child of the rig with a transform of its own. That transform is the one a
        // camera shake tweens, and the hit test looks for a running tween on it.
        camera->qxCamera = GameObject::Create("Lens", rig->transform())->AddComponent<Camera>();

        // The car goes under the container, while the rotation node carries the yaw that the
        // turning test reads.
        Turntable table = BuildTurntable(stage);
        scenery = table.scenery;
        container = table.container;
        rotationNode = table.rotation;
    }
    void TearDown() override {
        // The scene quits first, while the tween manager and the behaviour registry are still
        // there for its objects. The static state goes next, and the active scene pointer last:
        // the scene is a member of this fixture, so the pointer would dangle once the fixture is
        // destroyed.
        scene.Quit();
        TweenManager::Clear();
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
    }

    // A weapon record in the catalogue (never woken: its authored values stay).
    IWeapon* Weapon(const std::string& id, int unlockLevel, std::vector<T> targets, int damage = 10) {
        // Lifecycle calls are held back while the record is built, and the object is already
        // inactive when they resume. Fields that a creation step would fill, such as the
        // ammunition count, therefore have to be set by the test itself.
        scene.SuspendLifecycle();
        GameObject* o = GameObject::Create("Weapon" + id);
        o->SetActive(false);
        auto* w = o->AddComponent<IWeapon>();
        scene.ResumeLifecycle();
        w->fixID = id;
        w->unlockLevel = unlockLevel;
        w->target = std::move(targets);
        w->damage = damage;
        catalogue->weapons.emplace_back(w);
        return w;
    }
    // Creates the car under the turntable's container and registers it with the level. It has no
    // parts yet and its health is not totalled until Ready runs.
    DestructibleCar* MakeCar(int price) {
        GameObject* carObject = GameObject::Create("Car", container->transform());
        car = carObject->AddComponent<DestructibleCar>();
        car->price = price;
        level->car = car;
        return car;
    }
    // A part as a template carries it: part data (kind, optional health override), a mesh.
    GameObject* Part(const std::string& name, T type, int overrideHp = -1, Transform* parent = nullptr, bool mesh = true) {
        scene.SuspendLifecycle();
        GameObject* o = GameObject::Create(name, parent ? parent : car->transform());
        auto* partData = o->AddComponent<DestructiblePartData>();
        partData->type = type;
        // An override of 0 is a real value, so -1 stands for "keep the default health of this
        // type".
        if (overrideHp >= 0) {
            partData->overrideDefaultHP = true;
            partData->overrideHP = overrideHp;
        }
        if (mesh) o->AddComponent<MeshFilter>()->sharedMesh = PrimitiveMeshes::Cube();
        // Type, health and mesh are in place before the lifecycle resumes, so a creation step run
        // by the activation below sees a finished part and not an empty one.
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        return o;
    }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest whole frame, so a product that falls just short of an
        // integer does not lose one: 0.7 s gives 21 frames and 1.5 s gives 45.
        for (int i = 0; i < static_cast<int>(s * 30.0f + 0.5f); ++i) loop.Frame(1.0f / 30.0f);
    }
    void Ready() {
        // Discovery comes first because it puts the destructible components on the objects; the
        // health total is then taken over the parts it found.
        car->Destructible();
        car->SetHealthPoints();
    }
    // Searches below the car only, so a part moved elsewhere is not found. The result is null for
    // an unknown name or an object without an element, and the tests that dereference it directly
    // rely on Ready having run.
    DestructibleElement* ElementOf(const std::string& name) const {
        Transform* t = car->transform()->FindDeepChild(name);
        return t ? t->gameObject()->GetComponent<DestructibleElement>() : nullptr;
    }
    // Stands in for a raycast: the point is the part's pivot and the normal keeps its default. A
    // test that needs a real surface point or normal has to fill in its own hit.
    RaycastHit HitOn(const std::string& name) const {
        RaycastHit hit;
        Transform* t = car->transform()->FindDeepChild(name);
        hit.collider = t ? t->gameObject()->GetComponent<Collider>() : nullptr;
        hit.point = t ? t->position() : Vector3::zero();
        hit.transform = t;
        return hit;
    }

    Scene scene{"car"};
    FrameLoop loop;
    DataManager* data = nullptr;
    Game* game = nullptr;
    Map* level = nullptr;
    Player* holder = nullptr;
    Cam* camera = nullptr;
    ResourcesManager* catalogue = nullptr;
    BackGround* scenery = nullptr;
    GameObject* container = nullptr;
    Transform* rotationNode = nullptr;
    DestructibleCar* car = nullptr;
};

TEST_F(DestructibleCarTest, DiscoveryDecidesEachObjectByItsName) {
    Weapon("0", 0, {T::All});
    MakeCar(600);
    struct Case {
        const char* name;
        bool hasMesh;
        const char* expect;  // "none", "collider", "off", "glass", "mesh"
    };
    // Several names differ in one detail that decides the outcome: "Seat_Interior_" gets nothing
    // while "Dash_Interior" keeps a plain collider. "Empty" matches no special name and is passed
    // over because it has no mesh.
    const Case cases[] = {
        {"Seat_Interior_", true, "none"},
        {"Dash_Interior", true, "collider"},
        {"Shadow_Tesselated_", true, "off"},
        {"Window_Front", true, "glass"},
        {"Mirror_Glass_L", true, "glass"},
        {"Bits_Break_", true, "none"},
        {"target", true, "none"},
        {"Wheel_FL", true, "none"},
        {"Metal", true, "none"},
        {"Disc_R", true, "none"},
        {"Tire", true, "none"},
        {"Door_FL", true, "mesh"},
        {"Empty", false, "none"},
    };
    for (const Case& c : cases) {
        GameObject* o = GameObject::Create(c.name, car->transform());
        if (c.hasMesh) o->AddComponent<MeshFilter>()->sharedMesh = PrimitiveMeshes::Cube();
    }
    // Children are classified by their own names, whatever their parent is.
    GameObject* ignoredParent = GameObject::Create("Trim_Interior_", car->transform());
    GameObject* nested = GameObject::Create("Panel", ignoredParent->transform());
    nested->AddComponent<MeshFilter>()->sharedMesh = PrimitiveMeshes::Cube();

    Ready();
    for (const Case& c : cases) {
        GameObject* o = car->transform()->Find(c.name)->gameObject();
        std::string got = "none";
        // The order of these checks matters. A switched-off object counts as "off" whatever it
        // carries, and the collider is asked for last because a destructible part can have one
        // too; asked earlier, it would hide the more specific answer.
        if (!o->activeSelf())
            got = "off";
        else if (o->GetComponent<DestructibleGlass>())
            got = "glass";
        else if (o->GetComponent<DestructibleMesh>())
            got = "mesh";
        else if (o->GetComponent<MeshCollider>())
            got = "collider";
        EXPECT_EQ(got, c.expect) << c.name;
    }
    EXPECT_NE(nested->GetComponent<DestructibleMesh>(), nullptr);
    EXPECT_EQ(ignoredParent->GetComponent<DestructibleElement>(), nullptr);
    // A discovered body object without part data of its own counts for nothing.
    DestructibleElement* door = ElementOf("Door_FL");
    // The object was made without part data, so it falls back to the type Other with no health. It
    // can be hit, but adds nothing to the car's total.
    EXPECT_EQ(door->GetElementType(), T::Other);
    EXPECT_EQ(door->GetMaxHp(), 0);
}

TEST_F(DestructibleCarTest, HealthCoinsAndCompletionFollowTheCountableParts) {
    data->SetInt(DataManager::LEVEL, 1);
    Weapon("0", 0, {T::Door, T::Hood});
    // The comparison is strict: with the level at 1, a weapon unlocked at 0 counts and one
    // unlocked at 1 does not. The roof's 300 health is therefore left out of the total of 500 +
    // 500.
    Weapon("late", 1, {T::Roof});  // unlocked at this very level: its parts do not count
    GameObject* coinTemplate = GameObject::Create("Coin");
    coinTemplate->SetActive(false);
    catalogue->coin = coinTemplate;
    MakeCar(600);
    Part("Door_A", T::Door, 500);
    Part("Hood", T::Hood, 500);
    Part("Roof", T::Roof, 300);
    Ready();

    EXPECT_EQ(car->maxHealthPoints(), 1000) << "the roof only a weapon of this level damages is not counted";
    // The price of 600 is 60 coins of 10, which spreads 1000 health at 1000 / 60 = 16.67 per coin.
    EXPECT_EQ(car->GetValueByCoins(), 10);
    EXPECT_FLOAT_EQ(car->GetCompletion(), 0.0f);

    // 16.67 health per coin; fractions carry over between payouts.
    struct Step {
        const char* part;
        int damage;
        int coinsSoFar;
    };
    // Running totals of countable loss: 10 is 0.6 coins, 20 is 1.2, 60 is 3.6, the roof adds
    // nothing, and 76 is 4.56. Rounding down gives 0, 1, 3, 3 and 4. If the fraction were dropped
    // at each payout, the second step would still show 0.
    const Step steps[] = {{"Door_A", 10, 0}, {"Door_A", 10, 1}, {"Door_A", 40, 3}, {"Roof", 300, 3}, {"Hood", 16, 4}};
    for (const Step& s : steps) {
        ElementOf(s.part)->ImpactPoint(s.damage);
        car->AddCoins(Vector3::zero());
        EXPECT_EQ(car->coinsShed(), s.coinsSoFar) << s.part << " " << s.damage;
    }
    // A payout counts at most 100 lost health, however much went.
    const int before = car->coinsShed();
    // After 76 lost health the carried fraction is 0.56 of a coin. The capped 100 adds 6.0, which
    // makes 6.56 and pays 6; uncapped, 400 would have paid 24. The hood still has 484 left, so the
    // whole 400 really is lost.
    ElementOf("Hood")->ImpactPoint(400);
    car->AddCoins(Vector3::zero());
    EXPECT_EQ(car->coinsShed() - before, 6) << "100 of the 400 count: 6 coins, the fraction carries";
    EXPECT_EQ(static_cast<int>(coinTemplate->transform()->childCount()), 0) << "coins are made under the car";
    // The 3 taken off are the door, hood and roof; the remaining children of the car are the
    // coins.
    EXPECT_EQ(static_cast<int>(car->transform()->childCount()) - 3, car->coinsShed());

    // 60 + 416 gone of 1000: completion is linear until 80 % is gone.
    EXPECT_NEAR(car->GetCompletion(), 1.0f - (0.524f - 0.2f) / 0.8f, 1e-4);
    // A damage of -1 takes all the health a part has left. The door goes from 440 to 0, so 84 of
    // 1000 remain, which is below the 20 % where completion is already full.
    ElementOf("Door_A")->ImpactPoint(-1);
    EXPECT_FLOAT_EQ(car->GetCompletion(), 1.0f) << "916 of 1000 gone";
}

TEST_F(DestructibleCarTest, CarsWithNothingCountableOrWorthLessThanACoinStaySafe) {
    // The car has a part, but no unlocked weapon can damage it, so the total is 0. Both the
    // completion and the health per coin are ratios involving that total and need a defined answer
    // instead of a division by zero.
    Weapon("0", 5, {T::All});  // nothing unlocked before level 1
    MakeCar(30);
    Part("Door_A", T::Door);
    Ready();
    EXPECT_EQ(car->maxHealthPoints(), 0);
    EXPECT_FLOAT_EQ(car->GetCompletion(), 1.0f) << "nothing can be destroyed any further";
    ElementOf("Door_A")->ImpactPoint(10);
    car->AddCoins(Vector3::zero());
    EXPECT_EQ(car->coinsShed(), 0);
}

TEST_F(DestructibleCarTest, HitCarDamagesOnlyWhatTheWeaponAcceptsAndShakesTheCameraEitherWay) {
    IWeapon* weapon = Weapon("0", 0, {T::Door}, 30);
    weapon->camShake = 0.07f;
    MakeCar(600);
    Part("Door_A", T::Door);
    Part("Roof", T::Roof);
    // A collider without a mesh filter or part data: it can be struck but has no element to
    // damage, which is a different refusal from the roof's wrong type.
    GameObject* bare = GameObject::Create("Bare", car->transform());
    bare->AddComponent<MeshCollider>()->sharedMesh = PrimitiveMeshes::Cube();
    Ready();

    EXPECT_TRUE(car->HitCar(HitOn("Door_A"), 0.2f, weapon, false));
    // A door has 50 health by default, and 50 - 30 leaves 20.
    EXPECT_EQ(ElementOf("Door_A")->GetRemainingHp(), 20);
    EXPECT_FLOAT_EQ(DestructibleElement::CURRENT_WEAPON_STRENGTH, 0.2f);
    EXPECT_TRUE(TweenManager::IsTweening(camera->qxCamera->transform()));

    // Drops the shake left by the accepted hit, so a tween found further down must come from one
    // of the two refused hits.
    TweenManager::Clear();
    EXPECT_FALSE(car->HitCar(HitOn("Roof"), 0.2f, weapon, false));
    EXPECT_EQ(ElementOf("Roof")->GetRemainingHp(), 60);
    EXPECT_FALSE(car->HitCar(HitOn("Bare"), 0.2f, weapon, false));
    EXPECT_TRUE(TweenManager::IsTweening(camera->qxCamera->transform())) << "a bad hit still shakes the camera";
    // The counter moves for accepted hits only: three calls, one of them on a target the weapon
    // takes.
    EXPECT_EQ(car->hits(), 1);
}

TEST_F(DestructibleCarTest, APanelThatCameOffDentsIntoItselfWithinTheFallOff) {
    // Power 2, range 0.5: a reach of 0.5 around the hit, no vertex moved further than 0.3 (the
    // part's limit) nor than the reach left at its distance.
    IWeapon* weapon = Weapon("0", 0, {T::All}, 5);
    weapon->deformationPower = 2.0f;
    weapon->deformationRange = 0.5f;
    holder->weapon = weapon;
    MakeCar(600);
    // 17 x 17 vertices 0.125 apart in the door's xy plane.
    auto grid = std::make_shared<Mesh>();
    for (int j = 0; j < 17; ++j)
        for (int i = 0; i < 17; ++i) grid->vertices.emplace_back(i * 0.125f - 1.0f, j * 0.125f - 1.0f, 0.0f);
    std::vector<int> triangles;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            // Corners of one grid cell: a, b to its right, c above a, and d opposite a. For the
            // first cell these are 0, 1, 17 and 18, giving the triangles 0-17-1 and 1-17-18.
            int a = j * 17 + i, b = a + 1, c = a + 17, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    grid->SetTriangles(std::move(triangles), 0);
    // Made without the helper's cube, whose few vertices could not show a fall-off. The grid is
    // added before Ready because discovery passes over an object that has no mesh.
    GameObject* door = Part("Door_FL", T::Door, -1, nullptr, false);
    scene.SuspendLifecycle();
    door->AddComponent<MeshFilter>()->sharedMesh = grid;
    scene.ResumeLifecycle();
    Ready();
    Seconds(0.5f);  // the deformer's warm-up

    // Off the car, lying on the platform beside it, face up (its local +z points down).
    door->transform()->SetParent(rotationNode->transform(), true);
    door->transform()->SetPositionAndRotation(
        car->transform()->position() + Vector3(2.2f, 0.05f, 0.4f), Quaternion::Euler(90.0f, 30.0f, 0.0f));
    auto* deformer = door->GetComponent<MeshDeformer>();
    ASSERT_NE(deformer, nullptr);
    // This is a copy, so it keeps the positions from before the hit for comparison with the
    // deformed ones.
    const std::vector<Vector3> before = deformer->currentVertices();
    const Vector3 struck(0.25f, 0.0f, 0.0f);  // a vertex, in the door's space
    // Built by hand because HitOn searches below the car and the door now hangs under the rotation
    // node. The hit still goes through the car, which has to accept a part that is no longer its
    // child.
    RaycastHit hit;
    hit.collider = door->GetComponent<Collider>();
    hit.transform = door->transform();
    hit.point = door->transform()->TransformPoint(struck);
    hit.normal = Vector3::up();
    ASSERT_TRUE(car->HitCar(hit, 0.2f, weapon, false));

    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const Vector3 offset = deformer->currentVertices()[i] - before[i];
        // The tighter of two limits applies. At a distance of 0.125 the reach left is 0.375, so
        // the part's 0.3 decides; at 0.25 only 0.25 is left and that decides; from 0.5 on nothing
        // may move.
        const float reachLeft = std::max(0.0f, 0.5f - Vector3::Distance(before[i], struck));
        EXPECT_LE(offset.magnitude(), std::min(0.3f, reachLeft) + 1e-4f) << before[i].ToString();
        // Into the panel (down, its local +z), never sideways out of it.
        EXPECT_NEAR(offset.x, 0.0f, 1e-5f) << before[i].ToString();
        EXPECT_NEAR(offset.y, 0.0f, 1e-5f) << before[i].ToString();
        EXPECT_GE(offset.z, 0.0f) << before[i].ToString();
        moved += offset.magnitude() > 1e-4f;
    }
    // Of the grid's 289 vertices, 45 lie closer than 0.5 to the struck one, so the threshold of 10
    // leaves room for small changes in the fall-off's shape.
    EXPECT_GT(moved, 10) << "a dent, not a single vertex";
    // Row 8, column 10 is the struck vertex: 10 × 0.125 - 1 = 0.25 and 8 × 0.125 - 1 = 0.
    EXPECT_NEAR((deformer->currentVertices()[static_cast<size_t>(8 * 17 + 10)] - before[8 * 17 + 10]).z, 0.3f, 1e-4f)
        << "the struck vertex sinks by the part's limit";
}

TEST_F(DestructibleCarTest, ZoneHitsReachTheNeighboursButNotWheelsOrTheFirstPart) {
    IWeapon* weapon = Weapon("0", 0, {T::All}, 10);
    weapon->zoneDestruction = true;
    // Wide enough to take in both neighbours, which sit 1.2 to either side. The wheel's survival
    // is then due to its type and not to distance.
    weapon->deformationRange = 4.0f;
    MakeCar(600);
    GameObject* door = Part("Door_A", T::Door);
    GameObject* next = Part("Door_B", T::Door);
    next->transform()->SetLocalPosition(Vector3(1.2f, 0, 0));
    GameObject* wheel = Part("Wheel_X", T::Wheel, -1, nullptr, false);
    wheel->transform()->SetLocalPosition(Vector3(-1.2f, 0, 0));
    // Discovery leaves wheel names alone, so the collider and the element are added and
    // initialised here. Without the collider a zone query could not find the wheel, and the test
    // would pass for the wrong reason.
    wheel->AddComponent<MeshCollider>()->sharedMesh = PrimitiveMeshes::Cube();
    wheel->AddComponent<DestructibleElement>()->Init();
    Ready();
    // The parts were moved through their transforms and no frame has run since, so the physics
    // world is brought up to date before the zone is queried.
    Physics::SyncTransforms();
    (void)door;

    EXPECT_TRUE(car->HitCar(HitOn("Door_A"), 0.0f, weapon, true));
    // The struck door also lies inside its own zone. Counting it again there would leave 50 - 10 -
    // 10 = 30 instead of 40.
    EXPECT_EQ(ElementOf("Door_A")->GetRemainingHp(), 40) << "the struck part takes the hit once";
    EXPECT_EQ(ElementOf("Door_B")->GetRemainingHp(), 40);
    // The same 40 means something else here: it is the wheel's full health, whereas each door came
    // down to it from 50.
    EXPECT_EQ(wheel->GetComponent<DestructibleElement>()->GetRemainingHp(), 40) << "wheels are spared";
}

TEST_F(DestructibleCarTest, HighlightLastsTwoSecondsAfterTheLastCall) {
    Weapon("0", 0, {T::All});
    MakeCar(600);
    GameObject* door = Part("Door_A", T::Door);
    GameObject* roof = Part("Roof", T::Roof);
    Ready();
    auto doors = [](T type) { return type == T::Door; };
    car->HighLight(doors);
    EXPECT_EQ(door->layer, Layers::HighLight);
    EXPECT_EQ(roof->layer, Layers::Default);
    Seconds(1.5f);
    car->HighLight(doors);
    // By now 3 s have passed since the first call but 1.5 s since the second. The next 0.7 s
    // brings that to 2.2 s, past the limit.
    Seconds(1.5f);
    EXPECT_EQ(door->layer, Layers::HighLight) << "the second call restarts the two seconds";
    Seconds(0.7f);
    EXPECT_EQ(door->layer, Layers::Default);
}

TEST_F(DestructibleCarTest, ThePlatformTurnsAtTheCarsSpeedAndIsSteeredWhileFiring) {
    IWeapon* weapon = Weapon("0", 0, {T::All});
    weapon->nbMaxMunition = 10;
    // Set by hand because the record is never woken; steering needs a weapon that still has
    // ammunition.
    weapon->ammunition = 10;
    holder->weapon = weapon;
    MakeCar(600);
    Part("Door_A", T::Door);
    Ready();
    auto yaw = [this] { return rotationNode->localEulerAngles().y; };

    // The game is not in play yet, so the platform turns at its own 22.5 degrees per second.
    Seconds(1.0f);
    EXPECT_NEAR(yaw(), 22.5f, 0.05f);

    game->noWeapon = false;  // playing without the entry timers
    game->state = Game::States::Playing;
    car->rotate = true;
    // The direction scales the car's speed as well as choosing the side: -0.5 × 22.5 is -11.25
    // degrees in one second.
    car->rotateDirection = -0.5f;
    float start = yaw();
    Seconds(1.0f);
    EXPECT_NEAR(Mathf::DeltaAngle(start, yaw()), -11.25f, 0.05f);

    // The rotate flag and the direction stay set, so the return to 22.5 comes from the ammunition
    // alone.
    weapon->ammunition = 0;  // an empty weapon no longer steers
    start = yaw();
    Seconds(1.0f);
    EXPECT_NEAR(Mathf::DeltaAngle(start, yaw()), 22.5f, 0.05f);
}

TEST_F(DestructibleCarTest, TheArrowsTurnThePlatformEitherWayAndPauseIt) {
    Weapon("0", 0, {T::All});
    MakeCar(600);
    GameObject* ui = GameObject::Create("Arrows");
    auto* arrows = ui->AddComponent<CameraArrow>();
    arrows->btLeftArrow = GameObject::Create("Left", ui->transform())->AddComponent<Button>();
    arrows->btRightArrow = GameObject::Create("Right", ui->transform())->AddComponent<Button>();
    arrows->btPausePlay = GameObject::Create("Pause", ui->transform())->AddComponent<Button>();
    loop.Frame(1.0f / 30.0f);  // the buttons are bound before the first frame

    arrows->btRightArrow->Click();
    EXPECT_FLOAT_EQ(car->CAR_ROTATION_SPEED, -22.5f) << "before any pause the arrows keep the speed";
    // Turns the speed back to +22.5 before the pause, so that the saved value and the right
    // arrow's direction differ in sign. The -22.5 after resuming then shows that the arrow decides
    // the direction.
    arrows->btLeftArrow->Click();
    arrows->btPausePlay->Click();
    EXPECT_FLOAT_EQ(car->CAR_ROTATION_SPEED, 0.0f);
    EXPECT_FALSE(arrows->play);
    // While paused both arrows must stay usable, since either may resume. Once turning, the arrow
    // for the current direction is disabled and the opposite one stays enabled.
    EXPECT_TRUE(arrows->btLeftArrow->interactable && arrows->btRightArrow->interactable);
    // An arrow pressed while paused resumes turning, in the arrow's direction.
    arrows->btRightArrow->Click();
    EXPECT_FLOAT_EQ(car->CAR_ROTATION_SPEED, -22.5f);
    EXPECT_TRUE(arrows->play);
    EXPECT_FALSE(arrows->btRightArrow->interactable);
    EXPECT_TRUE(arrows->btLeftArrow->interactable);
    arrows->btLeftArrow->Click();
    EXPECT_FLOAT_EQ(car->CAR_ROTATION_SPEED, 22.5f);
    // The first click saves 22.5 and stops; the second, with no arrow in between, restores it.
    arrows->btPausePlay->Click();
    arrows->btPausePlay->Click();
    EXPECT_FLOAT_EQ(car->CAR_ROTATION_SPEED, 22.5f) << "play again at the saved speed";
}

TEST_F(DestructibleCarTest, StopSleepKeepsItsBodyAwake) {
    GameObject* o = GameObject::Create("Crate");
    o->AddComponent<BoxCollider>();
    auto* body = o->AddComponent<Rigidbody>();
    o->AddComponent<StopSleep>();
    // Put to sleep explicitly, because a freshly created body would be awake anyway and the check
    // would prove nothing. One frame has to be enough to wake it.
    body->Sleep();
    loop.Frame(1.0f / 30.0f);
    EXPECT_FALSE(body->IsSleeping());
}

}  // namespace Tavrin
