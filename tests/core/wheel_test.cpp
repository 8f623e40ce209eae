// Wheels and tyres: the halving health rule, a tyre going flat or bursting by weapon, a wheel
// knocked off and then flattened or burst, and the flat tyre's vertices climbing to their flat
// line (its timing, an upside-down tyre, the car's own flat line, the collider that follows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameStage.h"

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "destruction/CustomCarValue.h"
#include "destruction/DeflatedTire.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleWheel.h"
#include "platform/debug/Trace.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;
using States = DestructibleWheel::States;

namespace {

// The tests hang wheels or bare tyres on a car that stays still, strike the wheels directly and
// step the frame loop by this fixed frame to see what time does to them. SetUp builds the stage
// and listens to the trace, Wheel and Tyre make the parts, and Seconds moves the clock. Tests that
// strike a wheel call Hold first, because Hit passes no weapon: what the player holds decides how
// the wheel reacts. Clock, trace listeners, tweens and the active scene are global, so TearDown
// has to put them back. Loops over cases destroy their wheel or tyre before the next case.
constexpr float FRAME = 1.0f / 30.0f;

// A wheel that counts its tyre-blow sounds instead of playing them.
class RecordingWheel : public DestructibleWheel {
public:
    int blows = 0;

protected:
    // Does not call the base method, so no sound is needed, and the count goes up once for each
    // time the wheel asks for one.
    void PlayTireBlow() override { ++blows; }
};

// The tread of a tyre: a drum around the x axis, radius 0.5, 0.2 wide, 16 sides, one vertex of
// each edge straight down at y = -0.5 and one straight up.
std::shared_ptr<Mesh> Drum() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "drum";
    // Has to be even, so that side SIDES / 2 lies exactly opposite side 0. With 16 sides each step
    // is 22.5 degrees and index 8 points straight down.
    constexpr int SIDES = 16;
    // The edge at x = -0.1 fills indices 0 to 15 and the edge at x = 0.1 fills 16 to 31. The
    // triangles below and the tests that read vertex 8 rely on this order.
    for (float x : {-0.1f, 0.1f})
        for (int i = 0; i < SIDES; ++i) {
            float a = 2.0f * 3.14159265f * static_cast<float>(i) / SIDES;
            // The top and bottom heights are written out instead of computed, so they are exactly
            // 0.5 and -0.5 whatever the cosine rounds to.
            float y = i == SIDES / 2 ? -0.5f : (i == 0 ? 0.5f : 0.5f * std::cos(a));
            mesh->vertices.emplace_back(x, y, 0.5f * std::sin(a));
        }
    std::vector<int> t;
    for (int i = 0; i < SIDES; ++i) {
        // Wraps the last side, 15, back to vertex 0, which closes the drum.
        int j = (i + 1) % SIDES;
        // Two triangles for each side: for i = 0 they are (0, 1, 16) and (1, 17, 16). The cross
        // product of their edges points away from the axis, so the normals face outwards.
        t.insert(t.end(), {i, j, SIDES + i, j, SIDES + j, SIDES + i});
    }
    mesh->SetTriangles(std::move(t), 0);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

class WheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh(scene, loop, 11);
        Physics::SetAutoSimulation(true);
        traceId = Trace::AddListener([this](const nlohmann::json& e) { events.push_back(e); });

        // No state machine: the tests drive the wheels directly.
        GameStage stage = BuildGameStage(scene);
        GameObject* managers = stage.managers;
        data = stage.data;
        game = stage.game;
        level = stage.map;
        holder = stage.player;
        catalogue = stage.catalogue;
        for (auto [name, slot] : {std::pair{"WheelSmokeTemplate", &catalogue->wheelsSmoke},
                 std::pair{"WheelExplosionTemplate", &catalogue->wheelsExplosion}}) {
            GameObject* effect = GameObject::Create(name, managers->transform());
            // The templates stay inactive, as only copies of them are meant to show. Child later
            // looks for such a copy under the wheel by the start of its name.
            effect->SetActive(false);
            *slot = effect;
        }

        // Stands above the car container. A wheel that is knocked off is expected to end up
        // directly under this object, no longer under the car.
        rotation = GameObject::Create("Rotation")->transform();
        GameObject* container = GameObject::Create("carContainer", rotation);
        game->carContainer = container;
        GameObject* carObject = GameObject::Create("Car", container->transform());
        carObject->transform()->SetPosition(Vector3(0, 0, 5));
        car = carObject->AddComponent<DestructibleCar>();
        car->SetEnabled(false);  // the platform stays still: rays and positions are checked in place
        level->car = car;
    }
    void TearDown() override {
        // The time scale is global: left at zero by a test, it would stop the clock for the next
        // one.
        Time::SetTimeScale(1.0f);
        // The listener captures this fixture and writes into its events, so it has to go before
        // the fixture does.
        Trace::RemoveListener(traceId);
        scene.Quit();
        // Tweens and the behaviour registry live outside the scene. Clearing them keeps the next
        // test from meeting entries that belong to objects of this one.
        TweenManager::Clear();
        QXBehaviour::ClearRegistry();
        // The scene is a member of this fixture, so the global pointer must not outlive it.
        Scene::SetActiveScene(nullptr);
    }

    // A wheel as a car template carries it: a mount, and under it the tyre with its mesh, renderer,
    // collider and wheel, fields set before it wakes.
    RecordingWheel* Wheel(float deflatedTire = -0.2f, float metalHeight = 0.3f, Transform* parent = nullptr) {
        scene.SuspendLifecycle();
        GameObject* mount = GameObject::Create("Wheel_FL", parent ? parent : car->transform());
        mount->transform()->SetLocalPosition(Vector3(-0.8f, 0.5f, 1.2f));
        GameObject* tire = GameObject::Create("Tire", mount->transform());
        // Each call to Drum makes a new mesh, so flattening one tyre cannot change the vertices
        // another test case starts from.
        tire->AddComponent<MeshFilter>()->sharedMesh = Drum();
        tire->AddComponent<MeshRenderer>();
        tire->AddComponent<MeshCollider>();
        auto* wheel = tire->AddComponent<RecordingWheel>();
        wheel->deflatedTire = deflatedTire;
        wheel->metalHeight = metalHeight;
        scene.ResumeLifecycle();
        // Waking comes last, once both fields hold their values. The smoke is checked before any
        // frame has run, so it has to be in place as soon as this returns.
        scene.ActivateHierarchy(mount);
        return wheel;
    }
    // A tyre without a wheel, under `parent` (the car when null), mounted with the given local pose.
    GameObject* Tyre(const Vector3& euler, const Vector3& scale, Transform* parent = nullptr) {
        // The pose is set here, before a test adds DeflatedTire, because that component reads the
        // mounting as soon as it is added: its reverse flag and the undone roll are checked
        // without a frame in between.
        GameObject* tire = GameObject::Create("Tire", parent ? parent : car->transform());
        tire->transform()->SetLocalEulerAngles(euler);
        tire->transform()->SetLocalScale(scale);
        tire->AddComponent<MeshFilter>()->sharedMesh = Drum();
        tire->AddComponent<MeshCollider>();
        return tire;
    }
    void Hold(const std::string& fixID, bool isDropWheel = false) {
        scene.SuspendLifecycle();
        GameObject* o = GameObject::Create("Weapon" + fixID);
        // An inactive object does not wake when the lifecycle resumes, so the weapon's fields can
        // still be set afterwards.
        o->SetActive(false);
        auto* weapon = o->AddComponent<IWeapon>();
        scene.ResumeLifecycle();
        weapon->fixID = fixID;
        weapon->isDropWheel = isDropWheel;
        holder->weapon = weapon;
    }
    // Returns the health taken. The damage of 10 is not what a wheel loses: a new wheel with 40
    // left loses 20.
    static int Hit(DestructibleWheel* wheel, bool dontAplyAction = false) {
        return wheel->ImpactPoint(10, wheel->transform()->position(), Vector3(0, 0, 1), dontAplyAction);
    }
    void Seconds(float s) {
        // The added half rounds to the nearest whole frame, so a product that lands just under a
        // whole number does not lose one: 1.7 s gives 51 frames, and FRAME itself gives 1.
        for (int i = 0; i < static_cast<int>(s * 30.0f + 0.5f); ++i) loop.Frame(FRAME);
    }
    std::vector<std::string> TyreEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e["event"] == "tyre") out.push_back(e["state"]);
        return out;
    }
    // Looks at direct children only and matches the start of the name, so a copy with something
    // added to its template's name is still found. Returns null when there is none.
    static GameObject* Child(GameObject* o, const std::string& prefix) {
        for (Transform* child : o->transform()->children())
            if (child->gameObject()->name.rfind(prefix, 0) == 0) return child->gameObject();
        return nullptr;
    }

    Scene scene{"wheels"};
    FrameLoop loop;
    DataManager* data = nullptr;
    Game* game = nullptr;
    Map* level = nullptr;
    Player* holder = nullptr;
    ResourcesManager* catalogue = nullptr;
    Transform* rotation = nullptr;
    DestructibleCar* car = nullptr;
    // A copy of each traced event in order of arrival. Tests that loop over cases clear it before
    // each one, or the counts would add up.
    std::vector<nlohmann::json> events;
    int traceId = 0;
};

// A full hit takes half of what is left, rounded down, so it can never finish a wheel: at 1 left
// it takes 0. The short form takes the given amount exactly and causes no burst, no sound and no
// knocking off.
TEST_F(WheelTest, EveryRealHitTakesHalfOfWhatIsLeftAndTheShortFormOnlyTakesHealth) {
    data->SetInt(DataManager::LEVEL, 2);
    Hold("0");
    RecordingWheel* wheel = Wheel();
    EXPECT_EQ(wheel->GetRemainingHp(), 40);  // not scaled by level
    EXPECT_EQ(wheel->GetMaxHp(), 60);
    EXPECT_EQ(wheel->GetElementType(), DestructiblePartData::Type::Wheel);
    // From 40 the halves are 20, 10 and 5; then 5 / 2 gives 2 and leaves 3, 3 / 2 gives 1 and
    // leaves 2, 2 / 2 gives 1 and leaves 1, and 1 / 2 gives 0 from there on.
    const int taken[] = {20, 10, 5, 2, 1, 1, 0, 0};
    const int left[] = {20, 10, 5, 3, 2, 1, 1, 1};
    for (size_t i = 0; i < std::size(taken); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i + 1));
        // Every second hit passes dontAplyAction, which must make no difference to the health
        // taken.
        EXPECT_EQ(Hit(wheel, i % 2 == 1), taken[i]);
        EXPECT_EQ(wheel->GetRemainingHp(), left[i]);
    }
    EXPECT_EQ(wheel->extraHit(), 0);
    EXPECT_EQ(wheel->blows, 1);  // only the burst played

    // A new wheel is needed here, as the first one has already burst and could not show that the
    // short form leaves the state alone.
    RecordingWheel* other = Wheel();
    EXPECT_EQ(other->ImpactPoint(7), 7);
    EXPECT_EQ(other->GetRemainingHp(), 33);
    // An amount of -1 means all that is left: 40 less the 7 above is 33.
    EXPECT_EQ(other->ImpactPoint(-1), 33);
    EXPECT_EQ(other->GetRemainingHp(), 0);
    EXPECT_EQ(other->state(), States::Normal);
    EXPECT_FALSE(other->isDroped);
    EXPECT_EQ(other->blows, 0);
    EXPECT_EQ(other->GetComponent<DeflatedTire>(), nullptr);
}

// Weapon "11" flattens and any other bursts, with or without dontAplyAction. The first hit settles
// the state for good: the second takes 10 of the remaining 20 and neither plays a sound nor
// changes anything else.
TEST_F(WheelTest, TheFirstHitFlattensWithTheDeflatingWeaponAndBurstsWithAnyOther) {
    struct Case {
        const char* weapon;
        bool dontAplyAction;
        States state;
    };
    const Case cases[] = {
        {"11", false, States::Deflate}, {"11", true, States::Deflate}, {"0", false, States::Explode},
        {"0", true, States::Explode},  // a gun with deflateTire: the wheel reacts all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("weapon ") + c.weapon + (c.dontAplyAction ? ", dontAplyAction" : ""));
        events.clear();
        Hold(c.weapon);
        RecordingWheel* wheel = Wheel(-0.22f, 0.3f);
        // The smoke exists from the moment the wheel wakes, but hidden. Only a flattening hit
        // switches it on.
        GameObject* smoke = wheel->smoke();
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->transform()->parent(), wheel->transform());
        EXPECT_FALSE(smoke->activeSelf());
        EXPECT_TRUE(smoke->transform()->localPosition() == Vector3(0.12f, -0.24f, 0.0f));
        EXPECT_LT(Quaternion::Angle(smoke->transform()->rotation(), Quaternion::Euler(-40, 0, 0)), 0.01f);

        EXPECT_EQ(Hit(wheel, c.dontAplyAction), 20);
        EXPECT_EQ(wheel->state(), c.state);
        EXPECT_EQ(wheel->blows, 1);
        // Later hits only take health.
        EXPECT_EQ(Hit(wheel, c.dontAplyAction), 10);
        EXPECT_EQ(wheel->state(), c.state);
        EXPECT_EQ(wheel->blows, 1);

        auto* tire = wheel->GetComponent<DeflatedTire>();
        auto* renderer = wheel->GetComponent<MeshRenderer>();
        if (c.state == States::Deflate) {
            ASSERT_NE(tire, nullptr);
            // The wheel hands its own deflatedTire to the component, in place of the default flat
            // line.
            EXPECT_FLOAT_EQ(tire->deflateValue(), -0.22f);
            EXPECT_TRUE(smoke->activeSelf());
            EXPECT_FALSE(wheel->asBeenSpecialyDestroy());
            EXPECT_EQ(TyreEvents(), std::vector<std::string>{"flat"});
        } else {
            EXPECT_EQ(tire, nullptr);
            EXPECT_FALSE(smoke->activeSelf());
            EXPECT_TRUE(wheel->asBeenSpecialyDestroy());
            EXPECT_EQ(TyreEvents(), std::vector<std::string>{"burst"});
            // The swell runs on unscaled time: a stopped game clock does not hold it.
            Time::SetTimeScale(0.0f);
            // Nine frames in, the swell is still under way: already larger than 1.1, still drawn
            // and with no explosion yet. Six more frames bring it to 0.5 s, where the scale has
            // settled at 1.2, the tyre is hidden and the explosion has appeared.
            Seconds(0.3f);
            EXPECT_TRUE(renderer->enabled());
            EXPECT_GT(wheel->transform()->localScale().x, 1.1f);
            EXPECT_EQ(Child(wheel->gameObject(), "WheelExplosionTemplate"), nullptr);
            Seconds(0.2f);
            Time::SetTimeScale(1.0f);
            EXPECT_TRUE(wheel->transform()->localScale() == Vector3(1.2f, 1.2f, 1.2f));
            EXPECT_FALSE(renderer->enabled());
            EXPECT_NE(Child(wheel->gameObject(), "WheelExplosionTemplate"), nullptr);
        }
        Object::DestroyImmediate(wheel->transform()->parent()->gameObject());
    }
}

// A dropping weapon's first hit only knocks the wheel off, even when it is the flattening one. The
// wheel keeps its Normal state, so the next hit can still flatten or burst it as usual.
TEST_F(WheelTest, ADroppingWeaponKnocksTheWheelOffOnceAndItsNextHitFlattensOrBurstsIt) {
    struct Case {
        const char* weapon;
        States second;
    };
    for (const Case& c : {Case{"11", States::Deflate}, Case{"7", States::Explode}}) {
        SCOPED_TRACE(std::string("weapon ") + c.weapon);
        events.clear();
        Hold(c.weapon, true);
        RecordingWheel* wheel = Wheel();
        GameObject* mount = wheel->transform()->parent()->gameObject();
        // Taken before the hit, to show that moving the mount to a new parent keeps its place in
        // the world.
        const Vector3 before = mount->transform()->position();
        auto* collider = wheel->GetComponent<MeshCollider>();

        EXPECT_EQ(Hit(wheel), 20);
        EXPECT_TRUE(wheel->isDroped);
        EXPECT_EQ(wheel->state(), States::Normal);
        EXPECT_EQ(wheel->blows, 0);
        EXPECT_EQ(mount->transform()->parent(), rotation);
        EXPECT_TRUE(mount->transform()->position() == before);
        EXPECT_FALSE(TweenManager::IsTweening(mount->transform()));  // the struck shake ended at once
        ASSERT_NE(mount->GetComponent<Rigidbody>(), nullptr);
        EXPECT_EQ(mount->GetComponents<DestroyedPart>().size(), 1u);
        EXPECT_TRUE(collider->convex);
        EXPECT_TRUE(collider->isTrigger);
        EXPECT_EQ(TyreEvents(), std::vector<std::string>{"dropped"});
        // Six frames after the hit the collider is still a trigger, and five frames later it is
        // solid, so the change falls between 0.2 s and about 0.37 s.
        Seconds(0.2f);
        EXPECT_TRUE(collider->isTrigger);
        Seconds(0.15f);
        EXPECT_FALSE(collider->isTrigger);
        EXPECT_LT(mount->transform()->position().y, before.y);  // falling

        EXPECT_EQ(Hit(wheel), 10);
        EXPECT_EQ(wheel->state(), c.second);
        EXPECT_EQ(wheel->blows, 1);
        // The second hit must find the wheel already off and not add another part or another body
        // to the same mount.
        EXPECT_EQ(mount->GetComponents<DestroyedPart>().size(), 1u);
        EXPECT_EQ(mount->GetComponents<Rigidbody>().size(), 1u);
        // One event for the knocking off and one for the flattening or burst.
        EXPECT_EQ(TyreEvents().size(), 2u);
        Object::DestroyImmediate(mount);
    }
}

// Vertices below the flat line climb to it and stop, after which the mesh is no longer rewritten.
// The collider has to use the same private mesh, or shots would still meet the round tyre.
TEST_F(WheelTest, AFlatTyreClimbsToItsFlatLineInOneAndThreeQuarterSecondsAndItsColliderFollows) {
    // The tyre's collider either takes the drawn mesh (as the car templates have it) or names the
    // same mesh itself.
    for (bool colliderNamesMesh : {false, true}) {
        SCOPED_TRACE(colliderNamesMesh ? "collider names the mesh" : "collider takes the drawn mesh");
        GameObject* tire = Tyre(Vector3::zero(), Vector3::one());
        tire->transform()->SetPosition(Vector3(0, 1, 5));
        auto* collider = tire->GetComponent<MeshCollider>();
        if (colliderNamesMesh) collider->sharedMesh = tire->GetComponent<MeshFilter>()->sharedMesh;
        RaycastHit hit;
        // No frame has run since the tyre was moved, so the physics has to be told of its new
        // place before the ray is cast.
        Physics::SyncTransforms();
        // The ray goes slightly beside the lowest vertex row, to meet a face and not an edge. The
        // face there is about 0.002 higher than the vertex at 0.5, which the tolerance allows for.
        ASSERT_TRUE(Physics::Raycast(Vector3(0, -2, 5.01f), Vector3::up(), hit));
        EXPECT_NEAR(hit.point.y, 0.5f, 5e-3f);

        auto* deflated = tire->AddComponent<DeflatedTire>();
        deflated->SetDeflateValue(-0.15f);
        // Read only after DeflatedTire was added, because the filter then holds the tyre's private
        // mesh and no longer the one it was given.
        Mesh* mesh = tire->GetComponent<MeshFilter>()->sharedMesh.get();
        EXPECT_TRUE(tire->GetComponent<MeshFilter>()->hasPrivateMesh());
        EXPECT_EQ(collider->mesh().get(), mesh);
        // A copy, not a reference: the vertices themselves are about to move and are compared with
        // these at the end.
        const std::vector<Vector3> round = mesh->vertices;
        const int lowest = 8;  // straight down on the first edge
        ASSERT_FLOAT_EQ(round[lowest].y, -0.5f);

        // A stopped game clock holds the tyre where it is, without rewriting its mesh.
        const uint64_t created = mesh->version();
        Time::SetTimeScale(0.0f);
        Seconds(0.2f);
        Time::SetTimeScale(1.0f);
        EXPECT_EQ(mesh->version(), created);
        EXPECT_TRUE(deflated->changing());

        // The next checks close in on the end of the climb: a gap of more than 0.005 after 51
        // frames, more than 0.001 after 52, and none after 53. The arrival therefore lies between
        // 1.733 s and 1.767 s.
        Seconds(1.7f);  // 51 frames
        EXPECT_GT(-0.15f - mesh->vertices[lowest].y, 5e-3f);
        EXPECT_TRUE(deflated->changing());
        Seconds(FRAME);
        EXPECT_GT(-0.15f - mesh->vertices[lowest].y, 1e-3f);  // 1.733 s
        Seconds(FRAME);
        EXPECT_NEAR(mesh->vertices[lowest].y, -0.15f, 1e-5f);  // 1.767 s

        Seconds(0.1f);
        EXPECT_FALSE(deflated->changing());
        const uint64_t version = mesh->version();
        Seconds(0.5f);
        EXPECT_EQ(mesh->version(), version);  // a flat tyre costs nothing more
        for (size_t i = 0; i < round.size(); ++i) {
            const Vector3& v = mesh->vertices[i];
            // Only the height changes, and only below the line. On each edge these are vertices 5
            // to 11, as vertex 5 starts at about -0.19 and vertex 4 at about 0.
            if (round[i].y < -0.15f)
                EXPECT_TRUE(v == Vector3(round[i].x, -0.15f, round[i].z)) << "vertex " << i;
            else
                EXPECT_TRUE(v == round[i]) << "vertex " << i;
        }
        // The flat side faces down, and a shot from below meets it where it is drawn.
        EXPECT_TRUE(mesh->normals[lowest - 1] == Vector3::down());  // pointed out of the round side before
        EXPECT_NEAR(mesh->bounds().min().y, -0.15f, 1e-4f);
        ASSERT_TRUE(Physics::Raycast(Vector3(0, -2, 5.01f), Vector3::up(), hit));
        EXPECT_EQ(hit.collider, collider);
        EXPECT_NEAR(hit.point.y, 0.85f, 1e-3f);
        Object::DestroyImmediate(tire);
    }
}

// No value is set here, so the default line of -0.15 applies. Mounted upside down, the tyre needs
// the line on the other side of its mesh, at 0.15, and at scale 2 the line is multiplied as well,
// to -0.3.
TEST_F(WheelTest, TheFlatLineFollowsTheTyresMountingScaleAndRoll) {
    struct Case {
        const char* what;
        Vector3 euler, scale;
        bool reverse;
        float target;  // in mesh units
    };
    const Case cases[] = {
        {"upright", Vector3(0, 0, 0), Vector3::one(), false, -0.15f},
        {"rolled", Vector3(35, 0, 0), Vector3::one(), false, -0.15f},
        {"turned outwards", Vector3(0, 180, 0), Vector3::one(), false, -0.15f},
        {"upside down", Vector3(0, 0, 180), Vector3::one(), true, 0.15f},
        {"rolled upside down", Vector3(35, 90, 180), Vector3::one(), true, 0.15f},
        {"scaled", Vector3(0, 0, 0), Vector3(2, 2, 2), false, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* tire = Tyre(c.euler, c.scale);
        tire->transform()->SetPosition(Vector3(0, 1, 5));
        auto* deflated = tire->AddComponent<DeflatedTire>();
        EXPECT_EQ(deflated->reverse(), c.reverse);
        const Vector3 euler = tire->transform()->localEulerAngles();
        // DeltaAngle compares around the full circle, so an angle read back as 360 still counts as
        // 0. Only x is reset: (35, 90, 180) becomes (0, 90, 180).
        EXPECT_NEAR(Mathf::DeltaAngle(euler.x, 0.0f), 0.0f, 1e-3f);  // the roll is undone
        EXPECT_NEAR(Mathf::DeltaAngle(euler.y, c.euler.y), 0.0f, 1e-3f);
        EXPECT_NEAR(Mathf::DeltaAngle(euler.z, c.euler.z), 0.0f, 1e-3f);
        Mesh* mesh = tire->GetComponent<MeshFilter>()->sharedMesh.get();
        const std::vector<Vector3> round = mesh->vertices;
        Seconds(2.5f);
        ASSERT_FALSE(deflated->changing());
        for (size_t i = 0; i < round.size(); ++i) {
            const Vector3& v = mesh->vertices[i];
            // Upside down, the vertices above the line are the ones nearest the ground, so the
            // comparison turns round.
            bool squashed = c.reverse ? round[i].y > c.target : round[i].y < c.target;
            EXPECT_TRUE(squashed ? v == Vector3(round[i].x, c.target, round[i].z) : v == round[i]) << "vertex " << i;
        }
        // The scaled tyre is left out: its line at -0.3 in mesh units lies 0.6 below the centre in
        // the world, not 0.15.
        if (c.scale == Vector3::one()) {
            // Whichever way it is mounted, the flat side is at the bottom in the world.
            float lowestWorld = 1e9f;
            for (const Vector3& v : mesh->vertices) lowestWorld = std::min(lowestWorld, tire->transform()->TransformPoint(v).y);
            EXPECT_NEAR(lowestWorld, 1.0f - 0.15f, 1e-4f);
        }
        Object::DestroyImmediate(tire);
    }
}

// A wheel's own value wins over the car's setting, and the car's setting wins over the default,
// but only while its switch is on.
TEST_F(WheelTest, TheCarMayOverrideTheDefaultFlatLineAndAWheelSetsItsOwn) {
    struct Case {
        const char* what;
        bool custom, useOverride, throughWheel;
        float expected;
    };
    const Case cases[] = {
        {"no car setting", false, false, false, DeflatedTire::DEFLATE_LIMITE},
        {"car setting on", true, true, false, -0.3f},
        {"car setting off", true, false, false, DeflatedTire::DEFLATE_LIMITE},
        {"car setting on, wheel", true, true, true, -0.22f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CustomCarValue* custom = nullptr;
        // The setting goes onto the car before the tyre exists, as the tyre's flat line is checked
        // right after its component is added.
        if (c.custom) {
            custom = car->gameObject()->AddComponent<CustomCarValue>();
            custom->useOverWriteUnflateTireValue = c.useOverride;
            custom->overWriteUnflateTireValue = -0.3f;
        }
        // Puts one more level between car and tyre, so the car's setting has to be found further
        // up than the direct parent. Destroying it also removes the whole case at once.
        Transform* body = GameObject::Create("Wheels", car->transform())->transform();
        DeflatedTire* deflated = nullptr;
        if (c.throughWheel) {
            Hold("11");
            RecordingWheel* wheel = Wheel(-0.22f, 0.3f, body);
            // The hit with weapon "11" is what adds the DeflatedTire that is read next.
            Hit(wheel);
            deflated = wheel->GetComponent<DeflatedTire>();
        } else {
            deflated = Tyre(Vector3::zero(), Vector3::one(), body)->AddComponent<DeflatedTire>();
        }
        ASSERT_NE(deflated, nullptr);
        EXPECT_FLOAT_EQ(deflated->deflateValue(), c.expected);
        Object::DestroyImmediate(body->gameObject());
        // The setting sits on the car, which outlives the case. Left there, it would still be
        // present for the next one.
        if (custom) Object::DestroyImmediate(custom);
    }
}

}  // namespace Tavrin
