// Per-part health of a car: the health table and overrides, hits and cuts, hits on a destroyed
// part, linked and mounted parts, the struck-part shake, and parts flying off the car.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameStage.h"

#include "core/BackGround.h"
#include "destruction/DestroyedPart.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Light.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "weapons/FlameThrower.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

// Each test gets a fresh scene with one car on a turntable, and a log listener that collects error
// lines so tests can count and read them. Parts are made with Part(), struck through ImpactPoint()
// or CutePoint(), and then judged by remaining health, running tweens, parentage and added
// components. Time moves only when a test calls Seconds(), so a check right after a hit sees the
// state before any frame has run.
class DestructibleElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh(scene, loop, 7);
        // The callback captures this fixture, so it must be removed in TearDown before the fixture
        // goes away. Lines below Error level are ignored.
        _logId = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        // This is a static value that outlives a single test, so it is set again each time to give
        // every test the same starting strength.
        DestructibleElement::CURRENT_WEAPON_STRENGTH = 0.05f;

        // No state machine: these tests drive the parts directly.
        GameStage stage = BuildGameStage(scene);
        GameObject* managers = stage.managers;
        data = stage.data;
        game = stage.game;
        level = stage.map;
        holder = stage.player;
        catalogue = stage.catalogue;
        // The template hangs under the managers, not the car, so Smokes() never counts the
        // template itself.
        smokeTemplate = GameObject::Create("SmokeTemplate", managers->transform());
        smokeTemplate->SetActive(false);
        catalogue->smokeManager = smokeTemplate;

        Turntable table = BuildTurntable(stage);
        platformNode = table.platform->transform();
        scenery = table.scenery;
        car = PlaceCar(stage, table.container);
        // Anything logged while the stage and car were being built is dropped, so tests that
        // expect an exact number of errors start from zero.
        errors.clear();
    }
    void TearDown() override {
        // The scene is shut down while the listener is still attached. The active scene pointer is
        // cleared last because the scene is a member of this fixture and is destroyed with it.
        scene.Quit();
        TweenManager::Clear();
        Debug::RemoveListener(_logId);
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
    }

    // Part data as a template carries it: the fields are set before the component wakes.
    DestructiblePartData* Data(GameObject* o, T type, int overrideHp) {
        auto* partData = o->AddComponent<DestructiblePartData>();
        partData->type = type;
        if (overrideHp != NO_OVERRIDE) {
            partData->overrideDefaultHP = true;
            partData->overrideHP = overrideHp;
        }
        return partData;
    }
    // A set-up part of the given kind under `parent` (the car when null).
    DestructibleElement* Part(const std::string& name, T type, Transform* parent = nullptr, int overrideHp = NO_OVERRIDE) {
        // The lifecycle is held back so the type, override and mesh are in place before any
        // component wakes. Init() runs last, after the hierarchy is active. Tests that build an
        // object by hand skip this order and must call Init() themselves.
        scene.SuspendLifecycle();
        GameObject* o = GameObject::Create(name, parent ? parent : car->transform());
        Data(o, type, overrideHp);
        o->AddComponent<MeshCollider>()->sharedMesh = PrimitiveMeshes::Cube();
        auto* element = o->AddComponent<DestructibleElement>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        element->Init();
        return element;
    }
    // Marks "use the table". It lies far from the overrides under test because 0 and -20 are real
    // override values that must reach the part data.
    static constexpr int NO_OVERRIDE = -1000;
    void SetLevel(int value) { data->SetInt(DataManager::LEVEL, value); }
    // Runs whole frames of 1/30 s, rounded to the nearest count: 0.4 s gives 12 frames, and 0.05 s
    // gives 2.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 30.0f + 0.5f); ++i) loop.Frame(1.0f / 30.0f);
    }
    static bool Shaking(const Transform* node) { return TweenManager::IsTweening(node); }
    // Both signs are needed: the part now sits directly under the turntable platform instead of
    // the car, and it has a rigid body. This is true as soon as the part is thrown, before it
    // counts as debris.
    bool FlewOff(const DestructibleElement* e) const {
        return e->transform()->parent() == platformNode && e->GetComponent<Rigidbody>() != nullptr;
    }

    Scene scene{"destructible"};
    FrameLoop loop;
    DataManager* data = nullptr;
    Game* game = nullptr;
    Map* level = nullptr;
    Player* holder = nullptr;
    ResourcesManager* catalogue = nullptr;
    GameObject* smokeTemplate = nullptr;
    Transform* platformNode = nullptr;
    BackGround* scenery = nullptr;
    DestructibleCar* car = nullptr;
    std::vector<std::string> errors;
    // Hood smokes made under the car.
    std::vector<GameObject*> Smokes() const {
        // Only direct children of the car are looked at, and the name is matched by its beginning,
        // so a copy with a suffix still counts.
        std::vector<GameObject*> out;
        for (Transform* child : car->transform()->children())
            if (child->gameObject()->name.rfind("SmokeTemplate", 0) == 0) out.push_back(child->gameObject());
        return out;
    }
    // The parts that have become debris, in the order given.
    static std::vector<std::string> Debris(const std::vector<DestructibleElement*>& parts) {
        std::vector<std::string> out;
        for (DestructibleElement* e : parts)
            if (e->GetComponent<DestroyedPart>()) out.push_back(e->gameObject()->name);
        return out;
    }

private:
    // Kept from SetUp so that TearDown can detach exactly this listener.
    int _logId = 0;
};

// Level 1 gives the plain value and level 2 gives one and a half times that, rounded down: an
// override of 37 becomes 55, 25 becomes 37 and 3 becomes 4.
TEST_F(DestructibleElementTest, HealthComesFromTheTableOrTheOverrideAndScalesFromLevelTwo) {
    struct Case {
        T type;
        int overrideHp;  // -1: no override
        int level1, level2;
    };
    const Case cases[] = {
        {T::Body, -1, 80, 120},
        {T::Door, -1, 50, 75},
        {T::FrontGlass, -1, 50, 75},
        {T::BackGlass, -1, 40, 60},
        {T::SideGlass, -1, 40, 60},
        {T::SmallGlass, -1, 10, 15},
        {T::Hood, -1, 70, 105},
        {T::Roof, -1, 60, 90},
        {T::Trunk, -1, 60, 90},
        {T::Wheel, -1, 40, 60},
        {T::BumperFront, -1, 40, 60},
        {T::BumperBack, -1, 40, 60},
        {T::SidePanel, -1, 10, 15},
        {T::Other, -1, 0, 0},
        {T::Mirror, -1, 10, 15},
        {T::Wing, -1, 40, 60},
        {T::Door, 37, 37, 55},
        {T::Body, 0, 0, 0},
        {T::Glass, 25, 25, 37},
        {T::All, 3, 3, 4},
    };
    for (int lvl : {1, 2}) {
        // The level is set before the parts are made, since Part() runs Init() and the starting
        // health must already reflect it.
        SetLevel(lvl);
        for (const Case& c : cases) {
            DestructibleElement* e =
                Part(DestructiblePartData::TypeName(c.type), c.type, nullptr, c.overrideHp >= 0 ? c.overrideHp : NO_OVERRIDE);
            int expected = lvl == 1 ? c.level1 : c.level2;
            // HealthPoints() is the unscaled value, so a door with override 37 reports 37 at level
            // 2 while its maximum is 55. The table lookup is reached only by rows without an
            // override, which keeps Glass and All away from at().
            int table = c.overrideHp >= 0 ? c.overrideHp : DestructiblePartData::PV_BY_TYPE.at(c.type);
            SCOPED_TRACE(std::string(DestructiblePartData::TypeName(c.type)) + " level " + std::to_string(lvl));
            EXPECT_EQ(e->destructiblePartData()->HealthPoints(), table);
            EXPECT_EQ(e->GetRemainingHp(), expected);
            EXPECT_EQ(e->GetMaxHp(), expected);
        }
    }
    // A health of 0 is legitimate when it comes from the table or from an explicit override, so
    // those rows must log nothing.
    EXPECT_TRUE(errors.empty());
}

TEST_F(DestructibleElementTest, KindsWithoutATableEntryOrANegativeOverrideGetNoHealthAndAnError) {
    for (T type : {T::All, T::None, T::Glass}) {
        // Cleared for each kind, because exactly one error per part is expected below.
        errors.clear();
        DestructibleElement* e = Part("Odd", type);
        EXPECT_EQ(e->GetRemainingHp(), 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Odd"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(DestructiblePartData::TypeName(type)), std::string::npos) << errors[0];
    }
    errors.clear();
    // -20 differs from NO_OVERRIDE, so it is stored as a real override. It is read back as 0, not
    // as a negative number.
    DestructibleElement* negative = Part("Negative", T::Door, nullptr, -20);
    EXPECT_EQ(negative->destructiblePartData()->HealthPoints(), 0);
    EXPECT_EQ(negative->GetMaxHp(), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Negative"), std::string::npos) << errors[0];
}

TEST_F(DestructibleElementTest, APartWithoutPartDataGetsAnOtherOneAndCountsEveryHitAsExtra) {
    // Built by hand because Part() always attaches part data, and here Init() has to supply it.
    GameObject* o = GameObject::Create("Body_Panel", car->transform());
    auto* e = o->AddComponent<DestructibleElement>();
    e->Init();
    ASSERT_NE(o->GetComponent<DestructiblePartData>(), nullptr);
    EXPECT_EQ(e->GetElementType(), T::Other);
    EXPECT_EQ(e->GetMaxHp(), 0);
    EXPECT_EQ(e->ImpactPoint(30), 0);
    EXPECT_EQ(e->ImpactPoint(-1), 0);
    // With 0 health there is nothing to take, so both the hit for 30 and the take-all hit return 0
    // and each adds one to the extra count.
    EXPECT_EQ(e->extraHit(), 2);
}

TEST_F(DestructibleElementTest, HitsTakeWhatIsLeftAndNeverMore) {
    struct Case {
        int health, damage, taken, left;
    };
    // A damage of exactly -1 means "take all that is left", so 37 health yields 37. Other negative
    // values, such as -5 and -2, take nothing, just like 0.
    const Case cases[] = {
        {37, -1, 37, 0},
        {50, 30, 30, 20},
        {20, 30, 20, 0},
        {50, 0, 0, 50},
        {50, -5, 0, 50},
        {50, -2, 0, 50},
    };
    for (const Case& c : cases) {
        DestructibleElement* e = Part("Roof", T::Roof, nullptr, c.health);
        SCOPED_TRACE(std::to_string(c.health) + " hit for " + std::to_string(c.damage));
        EXPECT_EQ(e->ImpactPoint(c.damage), c.taken);
        EXPECT_EQ(e->GetRemainingHp(), c.left);
        EXPECT_EQ(e->extraHit(), c.left == 0 ? 1 : 0) << "its own mounted-parts pass counts once";
    }
}

// The door has 50 health, the mirror 10 and the pane 40. A hit that leaves the door standing must
// not reach what is mounted on it.
TEST_F(DestructibleElementTest, ADoorsSecondHitTakesTheRestAndEverythingMountedOnIt) {
    DestructibleElement* door = Part("Door_L", T::Door);
    DestructibleElement* mirror = Part("Mirror_L", T::Mirror, door->transform());
    DestructibleElement* pane = Part("Window_L", T::SideGlass, door->transform());

    EXPECT_EQ(door->ImpactPoint(30), 30);
    EXPECT_EQ(mirror->GetRemainingHp(), 10);
    EXPECT_FALSE(door->asBeenSpecialyDestroy());

    // The door has 20 left, so only 20 of the 30 is taken from it. Its fall then takes the full 10
    // and 40 of the mounted parts, and the return value is the sum, 70.
    EXPECT_EQ(door->ImpactPoint(30), 20 + 10 + 40);
    EXPECT_EQ(door->GetRemainingHp(), 0);
    EXPECT_EQ(mirror->GetRemainingHp(), 0);
    EXPECT_EQ(pane->GetRemainingHp(), 0);
    EXPECT_TRUE(mirror->asBeenSpecialyDestroy());

    // Destroyed: further hits count, take nothing and do not shake.
    TweenManager::Clear();
    EXPECT_EQ(door->ImpactPoint(30), 0);
    EXPECT_EQ(door->ImpactPoint(-1), 0);
    // One comes from the mounted-parts pass that ran when the door fell, and two from the hits
    // just above.
    EXPECT_EQ(door->extraHit(), 3);
    EXPECT_FALSE(Shaking(door->transform()));
}

TEST_F(DestructibleElementTest, LinkedPartsBreakTogetherEvenWhenEachLinksTheOther) {
    DestructibleElement* front = Part("Bumper_Front", T::Roof);
    DestructibleElement* grille = Part("Grille", T::Roof, nullptr, 25);
    // The links form a loop, so breaking one part leads back to itself. The hit must still end and
    // count each part's health once.
    for (auto [from, to] : {std::pair{front, grille}, std::pair{grille, front}}) {
        from->destructiblePartData()->asLinkedObjectToBreak = true;
        from->destructiblePartData()->linkedObjectToBreak = to->gameObject();
    }
    EXPECT_EQ(front->ImpactPoint(-1), 60 + 25);
    EXPECT_EQ(grille->GetRemainingHp(), 0);
    EXPECT_TRUE(grille->asBeenSpecialyDestroy());

    // A link to an object without an element is reported, and the hit still counts.
    DestructibleElement* lone = Part("Lone", T::Roof);
    GameObject* bare = GameObject::Create("Bare", car->transform());
    lone->destructiblePartData()->asLinkedObjectToBreak = true;
    lone->destructiblePartData()->linkedObjectToBreak = bare;
    // The result is the roof's own 60 alone, since the linked object has no health to add.
    EXPECT_EQ(lone->ImpactPoint(-1), 60);
    // Reading the back of an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Bare do not have object DestructibleElement");
}

TEST_F(DestructibleElementTest, OnlyStruckPanelsShakeAndNeverUnderAFlameThrower) {
    struct Case {
        T type;
        // These are the nodes expected to move: the struck part itself or the node it is mounted
        // on. A wheel moves its mount and stays still within it.
        bool part, parent;
    };
    const Case cases[] = {
        {T::Door, true, false},
        {T::Roof, true, false},
        {T::Hood, true, false},
        {T::Other, true, false},
        {T::Body, false, false},
        {T::FrontGlass, false, false},
        {T::SmallGlass, false, false},
        {T::Wheel, false, true},
    };
    for (const Case& c : cases) {
        TweenManager::Clear();
        // Each part gets its own mount, so a shaking parent can be traced to this hit. With 100
        // health and a hit of 10, the part survives; a destroyed part would not shake.
        Transform* mount = GameObject::Create("Mount", car->transform())->transform();
        DestructibleElement* e = Part(DestructiblePartData::TypeName(c.type), c.type, mount, 100);
        e->ImpactPoint(10);
        SCOPED_TRACE(DestructiblePartData::TypeName(c.type));
        EXPECT_EQ(Shaking(e->transform()), c.part);
        EXPECT_EQ(Shaking(mount), c.parent);
    }

    // The shake ends where it started, and a new hit restarts it from the rest position.
    TweenManager::Clear();
    DestructibleElement* roof = Part("Roof", T::Roof, nullptr, 100);
    Vector3 rest = roof->transform()->localPosition();
    roof->ImpactPoint(10);
    // Two frames in, the first shake is still under way when the next hit lands. If that hit took
    // the displaced position as its rest position, the roof would end up out of place.
    Seconds(0.05f);
    roof->ImpactPoint(10);
    Seconds(0.5f);
    EXPECT_FALSE(Shaking(roof->transform()));
    EXPECT_EQ(roof->transform()->localPosition(), rest);

    // A part brought to 0 does not shake.
    TweenManager::Clear();
    DestructibleElement* last = Part("Last", T::Roof, nullptr, 10);
    last->ImpactPoint(10);
    EXPECT_FALSE(Shaking(last->transform()));

    GameObject* flameObject = GameObject::Create("Flame");
    flameObject->SetActive(false);
    auto* flame = flameObject->AddComponent<FlameThrower>();
    flame->fixID = "flame";
    catalogue->weapons = {flame};
    // The weapon is both listed in the catalogue and held by the player. The door below has the
    // same kind, health and damage as the shaking door in the table, leaving the weapon as the
    // difference that matters.
    holder->weapon = flame;
    TweenManager::Clear();
    DestructibleElement* door = Part("Door", T::Door, nullptr, 100);
    door->ImpactPoint(10);
    door->CheckCheck();
    EXPECT_FALSE(Shaking(door->transform()));
}

TEST_F(DestructibleElementTest, LoosePanelsFlyOffTheCarAndBecomeDebris) {
    struct Case {
        T type;
        bool fliesOff;
    };
    const Case cases[] = {
        {T::Door, true},
        {T::Hood, true},
        {T::Trunk, true},
        {T::BumperFront, true},
        {T::BumperBack, true},
        {T::SidePanel, true},
        {T::Mirror, true},
        {T::Wing, true},
        {T::Roof, false},
        {T::Body, false},
        {T::Other, false},
    };
    std::vector<DestructibleElement*> parts;
    for (const Case& c : cases) {
        // The override of 5 gives even Other some health to lose, so the take-all hit really
        // destroys every kind in the table.
        DestructibleElement* e = Part(DestructiblePartData::TypeName(c.type), c.type, nullptr, 5);
        e->ImpactPoint(-1);
        parts.push_back(e);
        SCOPED_TRACE(DestructiblePartData::TypeName(c.type));
        EXPECT_EQ(FlewOff(e), c.fliesOff);
        EXPECT_EQ(e->transform()->IsChildOf(car->transform()), !c.fliesOff);
        if (c.fliesOff) {
            EXPECT_TRUE(e->GetComponent<MeshCollider>()->convex);
            EXPECT_TRUE(e->GetComponent<MeshCollider>()->isTrigger) << "passes through the car at first";
        }
    }
    ASSERT_EQ(Smokes().size(), 1u) << "only the hood lets out smoke";
    // Being thrown and being debris are separate stages: right after the hits, no part carries the
    // debris component yet.
    EXPECT_TRUE(Debris(parts).empty());

    Seconds(0.4f);
    std::vector<std::string> expected;
    // The expected names follow the same order as the parts, so the comparison also proves that
    // the roof, body and other part never turned into debris.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!cases[i].fliesOff) continue;
        expected.push_back(parts[i]->gameObject()->name);
        EXPECT_FALSE(parts[i]->GetComponent<MeshCollider>()->isTrigger) << parts[i]->gameObject()->name;
    }
    EXPECT_EQ(Debris(parts), expected);
}

TEST_F(DestructibleElementTest, ADestructionWithoutActionKeepsThePartOnForGood) {
    DestructibleElement* door = Part("Door", T::Door);
    DestructibleElement* pane = Part("Window", T::SideGlass, door->transform());
    // The last argument asks for destruction without action. Health is still taken in full, 50
    // from the door and 40 from the pane, but the door stays where it is.
    EXPECT_EQ(door->ImpactPoint(-1, Vector3::zero(), Vector3::forward(), true), 50 + 40);
    EXPECT_EQ(pane->GetRemainingHp(), 0);
    EXPECT_FALSE(FlewOff(door));
    EXPECT_EQ(door->ImpactPoint(10), 0);
    EXPECT_FALSE(FlewOff(door)) << "the special destruction runs once";
}

// A cut follows different rules from a hit: it does not raise the extra count, does not shake the
// part and leaves mounted panes alone, yet it still passes on to a linked part.
TEST_F(DestructibleElementTest, ACutTakesEverythingOnceShattersPanesAndNeverThrowsThePart) {
    DestructibleElement* hood = Part("Hood", T::Hood);
    DestructibleElement* pane = Part("Window", T::SmallGlass, hood->transform());
    DestructibleElement* trunk = Part("Trunk", T::Trunk);
    hood->destructiblePartData()->asLinkedObjectToBreak = true;
    hood->destructiblePartData()->linkedObjectToBreak = trunk->gameObject();
    hood->ImpactPoint(20);
    // The hit for 20 started a shake. It is cleared so that the later check speaks only for the
    // cut.
    TweenManager::Clear();

    // The plain element is no pane; the pane keeps its health until the glass kind joins in.
    EXPECT_EQ(hood->CutePoint(), 50 + 60);
    EXPECT_EQ(hood->GetRemainingHp(), 0);
    EXPECT_EQ(pane->GetRemainingHp(), 10);
    EXPECT_EQ(hood->extraHit(), 0);
    EXPECT_FALSE(Shaking(hood->transform()));
    EXPECT_EQ(Smokes().size(), 1u) << "the cut hood smokes";
    EXPECT_FALSE(FlewOff(hood)) << "a cut part is sliced, not thrown";
    EXPECT_TRUE(FlewOff(trunk)) << "the linked part takes an ordinary hit";

    EXPECT_EQ(hood->CutePoint(), 0);
    EXPECT_EQ(hood->ImpactPoint(10), 0);
    // The count is 1 and not 2: the second cut added nothing, and only the ordinary hit after it
    // was counted.
    EXPECT_EQ(hood->extraHit(), 1);
    EXPECT_FALSE(FlewOff(hood));
    // Neither the repeated cut nor the late hit makes a second smoke.
    EXPECT_EQ(Smokes().size(), 1u);
}

TEST_F(DestructibleElementTest, SetUpSwitchesHeadlightsOffAndAMissingPartDataIsLogged) {
    DestructibleElement* light = Part("Bumper", T::BumperFront);
    auto* lamp = GameObject::Create("Lamp", light->transform())->AddComponent<Light>();
    // The lamp was added after Part() had already run Init(), so set-up has to run again to find
    // it.
    light->Init();
    EXPECT_FALSE(lamp->enabled());

    // Removed at once rather than at the end of a frame, so the calls below already run without
    // part data.
    Object::DestroyImmediate(light->destructiblePartData());
    EXPECT_EQ(light->GetMaxHp(), 0);
    // The return value is dropped; what matters is the last error line, which must name the
    // object.
    light->GetElementType();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "[DestructiblElement] Bumper: No data part");
}

}  // namespace Tavrin
