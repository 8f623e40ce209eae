// Rigid bodies, colliders, queries and contact callbacks, driven through a real frame loop at the
// fixed step (one physics step per 0.02 s frame).
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletShapes.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/Screen.h"
#include "platform/resources/Prefab.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Counts every contact callback its object receives; with a journal, also writes each one there as
// "self.Kind(other)", which outlives the object.
class ContactLog : public Behaviour {
public:
    // The counters only go up and no method clears them, so a test that checks them twice must
    // allow for what the first stretch counted, as the contact test does when it expects 30 stays
    // both before and after the exit.
    int enters = 0, stays = 0, exits = 0;
    int triggerEnters = 0, triggerStays = 0, triggerExits = 0;
    // Holds a copy from the first Enter, so it can still be read after later contacts; a second
    // landing raises the count but leaves this as it was.
    Collision firstEnter;
    Collider* triggerOther = nullptr;
    // Borrowed, not owned. Null, the default, means contacts are counted but not written down.
    // Several logs may share one journal, which then shows the order of their callbacks.
    std::vector<std::string>* journal = nullptr;
    // Runs inside the physics callback itself, which lets a test destroy objects while contacts
    // are still being handed out.
    std::function<void(const Collision&)> onStay;
    void OnCollisionEnter(const Collision& c) override {
        // The postfix increment compares the old count, so the copy is made when it was 0 and
        // skipped from then on.
        if (enters++ == 0) firstEnter = c;
        Note("Enter", c.collider);
    }
    void OnCollisionStay(const Collision& c) override {
        ++stays;
        if (onStay) onStay(c);
    }
    void OnCollisionExit(const Collision& c) override {
        ++exits;
        Note("Exit", c.collider);
    }
    void OnTriggerEnter(Collider* other) override {
        ++triggerEnters;
        // Overwritten on every trigger Enter, so it names the latest partner, unlike the collision
        // record, which keeps the first.
        triggerOther = other;
    }
    void OnTriggerStay(Collider*) override { ++triggerStays; }
    void OnTriggerExit(Collider*) override { ++triggerExits; }

private:
    // Reads the other side: under ASan this catches a pointer to freed memory.
    void Note(const char* kind, const Collider* other) {
        // A null partner is written as "?" so that the entry still appears and a size check on the
        // journal notices it. Names are read at the moment of the call, so both objects must still
        // be alive then.
        if (journal) journal->push_back(gameObject()->name + "." + kind + "(" + (other ? other->gameObject()->name : "?") + ")");
    }
};

// Turns its object about the world's up axis, in Update or in FixedUpdate.
class Spinner : public Behaviour {
public:
    // In degrees, scaled by the time of the frame or the step, so the angle reached depends on
    // elapsed time: at 90, thirty frames of 0.02 s give 54 degrees.
    float degreesPerSecond = 90.0f;
    // Chooses which of the two callbacks turns the object; the other one then does nothing, so a
    // single Spinner does not turn twice. Fixed turning moves the object on each physics step,
    // while Update turning moves it once a frame however many steps that frame holds.
    bool fixed = false;
    void Update() override {
        if (!fixed) transform()->Rotate(Vector3(0, degreesPerSecond * Time::deltaTime(), 0), Space::World);
    }
    void FixedUpdate() override {
        if (fixed) transform()->Rotate(Vector3(0, degreesPerSecond * Time::fixedDeltaTime(), 0), Space::World);
    }
};

// A quad in the XY plane from (-1, -1) to (1, 1) whose uv is the position mapped to 0..1; its two
// triangles sit in two sub-meshes.
std::shared_ptr<Mesh> QuadMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "quad";
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The count is set before the triangles because the second list below goes into sub-mesh 1.
    mesh->SetSubMeshCount(2);
    // The diagonal runs from (-1, -1) to (1, 1). This triangle is the lower right half and the
    // next one the upper left, so a ray's side of the diagonal tells which sub-mesh it should
    // report.
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({0, 2, 3}, 1);
    mesh->RecalculateBounds();
    return mesh;
}

// A unit cube centred on the origin whose uv is (x + 0.5, y + 0.5).
std::shared_ptr<Mesh> CubeMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "cube";
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the sign of x, y and z. Corner 5 is binary 101, so it
        // lies at (0.5, -0.5, 0.5), and corners 0 to 3 form the -Z face.
        Vector3 v((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        mesh->vertices.push_back(v);
        mesh->uv.emplace_back(v.x + 0.5f, v.y + 0.5f);
    }
    // Two triangles a face, in the order -Z, +Z, -Y, +Y, -X, +X. The -Z face comes first, and the
    // ray test relies on that when it accepts triangle 0 or 1 for a hit from the front.
    mesh->SetTriangles(
        {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5}, 0);
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

// Gives each test a new scene driven by its own frame loop. The clock, the physics settings and
// the active scene are reached through static calls and are shared by the whole process, so they
// are reset around each test to keep one test's layer rules or switches out of the next.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Physics::ResetSettings();
        scene = std::make_unique<Scene>("physics");
        // GameObject::Create takes no scene argument, so the helpers below depend on an active
        // scene being set before they run.
        Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
    }
    void TearDown() override {
        // The active scene and the loop were both given a raw pointer to the scene, so both are
        // cleared before the scene is destroyed.
        Scene::SetActiveScene(nullptr);
        loop.SetScene(nullptr);
        scene.reset();
        Physics::ResetSettings();
    }
    // Fifty frames are one second of simulated time, so Frames(150) is three seconds of falling or
    // settling.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame(0.02f);
    }
    // The position is in world space even when a parent is given. With dynamic false the box has
    // no body of its own: it stands still in the world, or becomes part of the body on its parent,
    // as the car's panel and the cart's boxes do.
    GameObject* Box(
        const std::string& name, const Vector3& position, const Vector3& size, bool dynamic, Transform* parent = nullptr) {
        GameObject* o = GameObject::Create(name, parent);
        o->transform()->SetPosition(position);
        if (dynamic) o->AddComponent<Rigidbody>();
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
    // Unlike Box, this one has a Rigidbody in every case, so gravity acts on it unless the test
    // turns that off.
    GameObject* Ball(const std::string& name, const Vector3& position, float radius) {
        GameObject* o = GameObject::Create(name);
        o->transform()->SetPosition(position);
        o->AddComponent<Rigidbody>();
        o->AddComponent<SphereCollider>()->radius = radius;
        return o;
    }
    PhysicsWorld& world() { return scene->GetSystem<PhysicsWorld>(); }

    // Declared before the loop that points at it. Members are destroyed in reverse order, so the
    // loop goes first even if TearDown did not run.
    std::unique_ptr<Scene> scene;
    FrameLoop loop;
};

TEST_F(PhysicsTest, RaysRespectMasksAndTriggersAndReturnTheNearestHit) {
    // The boxes are 1 m cubes, so their front faces are half a metre nearer than their centres:
    // 4.5 for this one, 9.5 for the far one and 1.5 for the trigger zone.
    GameObject* nearBox = Box("near", {0, 0, 5}, Vector3::one(), false);
    // A layer is a bit number and a mask is a set of bits, so layer 3 is picked by the mask 1 <<
    // 3, which is 8.
    nearBox->layer = 3;
    GameObject* farBox = Box("far", {0, 0, 10}, Vector3::one(), false);
    farBox->layer = 5;
    GameObject* zone = Box("zone", {0, 0, 2}, Vector3::one(), false);
    zone->layer = 7;
    zone->GetComponent<BoxCollider>()->isTrigger = true;

    // A null expected object means the ray should miss, and the distance of such a case is not
    // looked at. A reach of 4 misses the near box because its face is at 4.5, and the mask 1 << 3
    // skips the zone even when triggers are asked for, because the zone is on layer 7.
    struct Case {
        int mask;
        float maxDistance;
        QueryTriggers triggers;
        const GameObject* expected;
        float distance;
    } cases[] = {
        {Physics::ALL_LAYERS, Mathf::Infinity, QueryTriggers::Ignore, nearBox, 4.5f},
        {1 << 5, Mathf::Infinity, QueryTriggers::Ignore, farBox, 9.5f},
        {1 << 3, 100.0f, QueryTriggers::Ignore, nearBox, 4.5f},
        {0, Mathf::Infinity, QueryTriggers::Ignore, nullptr, 0},
        {Physics::ALL_LAYERS, 4.0f, QueryTriggers::Ignore, nullptr, 0},
        {Physics::ALL_LAYERS, Mathf::Infinity, QueryTriggers::Collide, zone, 1.5f},
        {1 << 3, Mathf::Infinity, QueryTriggers::Collide, nearBox, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + ", max " + std::to_string(c.maxDistance));
        RaycastHit hit;
        bool found = Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject(), c.expected);
        EXPECT_EQ(hit.transform, c.expected->transform());
        // None of the three boxes has a Rigidbody, so a hit on them carries the collider and
        // transform but no body.
        EXPECT_EQ(hit.rigidbody, nullptr);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at the origin and runs along +Z, so the z of the hit point and the
        // distance are the same number.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
        // A box is not made of mesh triangles, and -1 stands for no triangle.
        EXPECT_EQ(hit.triangleIndex, -1);
    }

    auto all = Physics::RaycastAll(Ray(Vector3::zero(), Vector3::forward()));
    // Triggers are left out by default, so the zone is missing here although it lies on the ray.
    // The two results come nearest first.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject(), nearBox);
    EXPECT_EQ(all[1].collider->gameObject(), farBox);
    EXPECT_EQ(Physics::RaycastAll(
                  Ray(Vector3::zero(), Vector3::forward()), Mathf::Infinity, Physics::ALL_LAYERS, QueryTriggers::Collide)
                  .size(),
        3u);
    RaycastHit miss;
    EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::back(), miss));

    // The finger: a ray from the camera through a screen point.
    GameObject* eye = GameObject::Create("eye");
    // The camera sits on the line through the boxes, so the ray through the middle of the screen
    // runs along that line. It passes the trigger zone and meets the near box at z = 4.5.
    eye->transform()->SetPosition({0, 0, -10});
    auto* camera = eye->AddComponent<Camera>();
    RaycastHit tapped;
    Vector2 middle(Screen::width() * 0.5f, Screen::height() * 0.5f);
    ASSERT_TRUE(Physics::RaycastFromScreen(*camera, middle, tapped));
    EXPECT_EQ(tapped.collider->gameObject(), nearBox);
    EXPECT_NEAR(tapped.point.z, 4.5f, 1e-3f);
    // A ray through the screen's corner leaves the axis and has moved past the sides of the 1 m
    // boxes by the time it reaches their depth.
    EXPECT_FALSE(Physics::RaycastFromScreen(*camera, Vector2(0, 0), tapped));
}

TEST_F(PhysicsTest, MeshHitsReportTheTriangleAndItsTextureCoordinate) {
    GameObject* quad = GameObject::Create("quad");
    quad->transform()->SetPosition({0, 0, 3});
    // Doubling the quad makes it span -2 to 2, so a hit must be taken back to mesh space before
    // the uv is read. A ray at (1, -1) meets mesh point (0.5, -0.5), whose uv is (0.75, 0.25).
    quad->transform()->SetLocalScale({2, 2, 1});
    quad->AddComponent<MeshCollider>()->sharedMesh = QuadMesh();
    GameObject* cube = GameObject::Create("cube");
    cube->transform()->SetPosition({10, 0, 3});
    // A convex collider is a hull, yet its hits must still report the source mesh's triangle and
    // uv. The ray at x = 10.1, y = 0.2 meets the cube at (0.1, 0.2), which gives uv (0.6, 0.7), on
    // the face at z = 3 - 0.5 = 2.5.
    auto* convex = cube->AddComponent<MeshCollider>();
    convex->sharedMesh = CubeMesh();
    convex->convex = true;

    struct Case {
        Vector3 origin;
        int triangle;  // -1: either triangle of the cube's -Z face (0 or 1)
        Vector2 uv;
        float distance;
    } cases[] = {
        {{1, -1, 0}, 0, {0.75f, 0.25f}, 3.0f},  // lower right half: the first sub-mesh
        {{-1, 1, 0}, 1, {0.25f, 0.75f}, 3.0f},  // upper left half: the second sub-mesh
        {{10.1f, 0.2f, 0}, -1, {0.6f, 0.7f}, 2.5f},  // the convex cube's front face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin.ToString());
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, Vector3::forward(), hit));
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        if (c.triangle >= 0) {
            // The quad's two triangles are numbered straight through its sub-meshes, so triangle 1
            // is the first and sole triangle of the second sub-mesh.
            EXPECT_EQ(hit.triangleIndex, c.triangle);
        } else {
            EXPECT_TRUE(hit.triangleIndex == 0 || hit.triangleIndex == 1) << hit.triangleIndex;
        }
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 2e-3f);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 2e-3f);
    }
}

TEST_F(PhysicsTest, MeshCollidersRebuildWhenTheMeshChangesAndWarnOnceWhenForcedConvex) {
    // No mesh of its own: the collider takes the MeshFilter's.
    auto mesh = QuadMesh();
    GameObject* wall = GameObject::Create("wall");
    wall->transform()->SetPosition({0, 0, 3});
    wall->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* collider = wall->AddComponent<MeshCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);

    // The vertices are edited inside the same Mesh object, so the collider's pointer does not
    // change. MarkModified is what tells the two states apart, and the frame that follows gives
    // the collider a chance to take it up before the ray is cast.
    for (Vector3& v : mesh->vertices) v.z += 1.0f;
    mesh->MarkModified();
    Frames(1);
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f) << "the edited mesh is the one hit";

    auto other = QuadMesh();
    // This mesh lies 1 m nearer than a plain quad, so a hit at 3 - 1 = 2 can come from it alone;
    // the filter's edited mesh would answer at 4.
    for (Vector3& v : other->vertices) v.z -= 1.0f;
    collider->sharedMesh = other;
    Frames(1);
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f) << "the assigned mesh replaces the filter's";

    std::vector<std::string> warnings;
    // The listener writes into a local vector by reference, so it must be removed before this
    // function returns. It is removed before the asserts, which could leave the function early.
    int listener = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    GameObject* rock = GameObject::Create("rock");
    rock->transform()->SetPosition({0, 5, 0});
    rock->AddComponent<Rigidbody>();
    // The mesh is not marked convex but sits on a moving body, which forces it to be treated as a
    // hull. That is what raises the warning.
    rock->AddComponent<MeshCollider>()->sharedMesh = CubeMesh();
    // Several frames are run so that a warning repeated on each step or rebuild would show as a
    // count above one.
    Frames(3);
    Debug::RemoveListener(listener);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"rock\""), std::string::npos) << warnings[0];
    EXPECT_LT(rock->transform()->position().y, 5.0f) << "it still falls, as its hull";
}

TEST_F(PhysicsTest, TriggerReportsEnterOnceAndExitOnceAndBlocksNothing) {
    GameObject* zone = Box("zone", Vector3::zero(), {2, 2, 2}, false);
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    // The top of the ground is at y = -6, so a ball of radius 0.25 comes to rest at -5.75, well
    // below the zone, which ends at y = -1.
    Box("ground", {0, -6.5f, 0}, {10, 1, 10}, false);
    GameObject* ball = Ball("ball", {0, 3, 0}, 0.25f);
    auto* ballLog = ball->AddComponent<ContactLog>();

    // Three seconds are enough for the ball to pass the zone and fall the 8.75 m to the ground.
    Frames(150);
    for (ContactLog* log : {zoneLog, ballLog}) {
        EXPECT_EQ(log->triggerEnters, 1);
        EXPECT_EQ(log->triggerExits, 1);
        // The number of Stay calls depends on how fast the ball crosses the zone, so the test asks
        // for some rather than an exact count.
        EXPECT_GT(log->triggerStays, 0);
    }
    EXPECT_EQ(zoneLog->triggerOther, ball->GetComponent<Collider>());
    EXPECT_EQ(ballLog->triggerOther, zone->GetComponent<Collider>());
    EXPECT_EQ(zoneLog->enters, 0) << "a trigger is no collision";
    EXPECT_EQ(ballLog->enters, 1) << "the ground is";
    EXPECT_NEAR(ball->transform()->position().y, -5.75f, 0.02f) << "it fell through the trigger onto the ground";
}

TEST_F(PhysicsTest, ExplosionFallsOffLinearlyToNothingAtItsRadius) {
    // The speed is the impulse divided by a mass of 1, scaled by 1 - distance / radius, with the
    // distance taken to the ball's surface. A ball of radius 0.1 centred at 2.6 is 2.5 away from a
    // blast of radius 5, so it gets 10 * (1 - 2.5 / 5) = 5.
    struct Case {
        Vector3 position;
        float upwardsModifier;
        // In the lifted case the push is aimed as if the blast were 2.5 lower. From there to the
        // nearest surface point is 2.5 across and 2.5 up, hence the diagonal direction, while the
        // strength still comes from the unshifted distance.
        float speed;
        Vector3 direction;
    } cases[] = {
        {{0, 0, 0}, 0.0f, 10.0f, Vector3::up()},  // dead centre: straight up, full force
        {{2.6f, 0, 0}, 0.0f, 5.0f, Vector3::right()},  // surface 2.5 away: half
        {{2.6f, 0, 0}, 2.5f, 5.0f, Vector3(1, 1, 0).normalized()},  // lifted, same strength
        {{5.1f, 0, 0}, 0.0f, 0.0f, Vector3::zero()},  // surface at the radius: nothing
        {{0, 0, 8}, 0.0f, 0.0f, Vector3::zero()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.ToString() + " up " + std::to_string(c.upwardsModifier));
        GameObject* o = Ball("debris", c.position, 0.1f);
        auto* body = o->GetComponent<Rigidbody>();
        // Without gravity the measured speed is the blast's alone.
        body->useGravity = false;
        Frames(1);
        body->AddExplosionForce(10.0f, Vector3::zero(), 5.0f, c.upwardsModifier, ForceMode::Impulse);
        Frames(1);
        EXPECT_NEAR(body->velocity().magnitude(), c.speed, 1e-3f);
        // A body that was not pushed has no direction to compare, so the direction is checked for
        // the moving cases.
        if (c.speed > 0) { EXPECT_NEAR(Vector3::Distance(body->velocity().normalized(), c.direction), 0.0f, 1e-3f); }
        // Removed at once because the next case may put its ball in the same place, as the second
        // and third do, and two overlapping balls would push each other.
        Object::DestroyImmediate(o);
    }
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndCarriesWhatRestsOnIt) {
    GameObject* lift = Box("lift", Vector3::zero(), {4, 0.2f, 4}, true);
    auto* liftBody = lift->GetComponent<Rigidbody>();
    // A kinematic body is moved by its user and not by gravity or contacts, so the lift neither
    // falls nor sinks under the crate.
    liftBody->isKinematic = true;
    // The lift's top is at 0.1 and the crate is 0.25 from centre to base, so the crate starts just
    // touching at 0.35.
    GameObject* crate = Box("crate", {0, 0.35f, 0}, {0.5f, 0.5f, 0.5f}, true);
    Frames(20);
    for (int i = 0; i < 50; ++i) {
        // The target is built from the body's current position, so the steps add up: 50 moves of
        // 0.01 make 0.5 m. Each takes 0.02 s, which is why the body is expected to report 0.5 m/s
        // although no velocity was set.
        liftBody->MovePosition(liftBody->position() + Vector3(0, 0.01f, 0));
        Frames(1);
    }
    EXPECT_NEAR(lift->transform()->position().y, 0.5f, 1e-4f);
    EXPECT_NEAR(liftBody->velocity().y, 0.5f, 1e-3f);
    // The crate's starting height of 0.35 plus the 0.5 m of travel. The tolerance allows for the
    // small settling of a body held by contacts.
    EXPECT_NEAR(crate->transform()->position().y, 0.85f, 0.03f) << "lifted with the platform";

    // The transform is moved directly and no frame is run before the ray, so the query itself has
    // to see the new place.
    lift->transform()->SetPosition({10, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({10, 5, 0}, Vector3::down(), hit)) << "queries see the moved transform at once";
    EXPECT_EQ(hit.collider->gameObject(), lift);
    EXPECT_EQ(hit.rigidbody, liftBody);
}

TEST_F(PhysicsTest, ContinuousDetectionStopsAFastSmallBodyThatDiscreteLetsThrough) {
    struct Case {
        CollisionDetectionMode mode;
        bool passes;
    } cases[] = {
        {CollisionDetectionMode::Discrete, true},
        {CollisionDetectionMode::Continuous, false},
        {CollisionDetectionMode::ContinuousSpeculative, false},
    };
    // At 100 m/s a shot covers 2 m in one 0.02 s step, while the plate is 0.1 m thick. Starting at
    // y = 1, a discrete shot is at about -1 after the first step and has not been tested anywhere
    // near the plate.
    Box("plate", Vector3::zero(), {4, 0.1f, 4}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject* shot = Box("shot", {0, 1, 0}, {0.05f, 0.05f, 0.05f}, true);
        auto* body = shot->GetComponent<Rigidbody>();
        body->collisionDetectionMode = c.mode;
        body->SetVelocity({0, -100, 0});
        Frames(10);
        float y = shot->transform()->position().y;
        if (c.passes) {
            // Below the plate's underside. The other branch asks for y above 0, the plate's
            // middle, so a shot stopped at the top surface passes with some room for penetration.
            EXPECT_LT(y, -0.05f);
        } else {
            EXPECT_GT(y, 0.0f);
        }
        // A stopped shot lies on the plate right below the next one's path, so it is removed
        // before the next case.
        Object::DestroyImmediate(shot);
    }
}

TEST_F(PhysicsTest, ContactsEnterOnceThenStayEveryStepThenExitOnBothSidesAndTheBodyObject) {
    GameObject* ground = Box("ground", {0, -0.5f, 0}, {10, 1, 10}, false);
    // The car holds the body but has no collider; its child panel has the collider and no body.
    // Contacts must therefore reach both objects, and each of them carries its own log.
    GameObject* car = GameObject::Create("car");
    car->transform()->SetPosition({0, 1, 0});
    auto* body = car->AddComponent<Rigidbody>();
    GameObject* panel = Box("panel", {0, 1, 0}, Vector3::one(), false, car->transform());
    auto* groundLog = ground->AddComponent<ContactLog>();
    auto* carLog = car->AddComponent<ContactLog>();
    auto* panelLog = panel->AddComponent<ContactLog>();

    // Stepping one frame at a time stops right after the first Enter, which is why no Stay is
    // expected yet. The limit of 100 frames turns a contact that does not come into a failure and
    // not an endless loop.
    int frames = 0;
    while (panelLog->enters == 0 && frames++ < 100) Frames(1);
    ASSERT_EQ(panelLog->enters, 1);
    for (ContactLog* log : {groundLog, carLog, panelLog}) {
        EXPECT_EQ(log->enters, 1);
        EXPECT_EQ(log->stays, 0);
    }
    // A reference is enough here, since the log does not overwrite its first Enter when the car
    // lands a second time.
    const Collision& seenByPanel = panelLog->firstEnter;
    // The record describes the other side: the receiver's own collider is found in the contact
    // point. The ground has no body, so the body is null and the object named is the ground's own.
    EXPECT_EQ(seenByPanel.collider, ground->GetComponent<Collider>());
    EXPECT_EQ(seenByPanel.rigidbody, nullptr);
    EXPECT_EQ(seenByPanel.gameObject, ground);
    ASSERT_GT(seenByPanel.contactCount(), 0);
    EXPECT_EQ(seenByPanel.GetContact(0).thisCollider, panel->GetComponent<Collider>());
    EXPECT_GT(seenByPanel.GetContact(0).normal.y, 0.9f) << "pushes the panel up";
    EXPECT_GT(seenByPanel.impulse.y, 0.0f);
    EXPECT_GT(seenByPanel.relativeVelocity.y, 1.0f) << "the ground comes up at the falling car";
    const Collision& seenByGround = groundLog->firstEnter;
    EXPECT_EQ(seenByGround.collider, panel->GetComponent<Collider>());
    EXPECT_EQ(seenByGround.rigidbody, body);
    EXPECT_EQ(seenByGround.gameObject, car) << "the body's object";
    // The two sides get the same contact with opposite normals: up for the panel, down for the
    // ground.
    EXPECT_LT(seenByGround.GetContact(0).normal.y, -0.9f);

    // One step a frame, so 30 frames must bring exactly 30 Stay calls to each log, with no
    // repeated Enter while the car rests.
    Frames(30);
    for (ContactLog* log : {groundLog, carLog, panelLog}) {
        EXPECT_EQ(log->stays, 30);
        EXPECT_EQ(log->exits, 0);
    }
    // The move alone sends nothing; the Exit comes from the next step, which finds the pair apart.
    // That step adds no Stay, so the count remains at 30.
    car->transform()->SetPosition({0, 5, 0});
    Frames(1);
    for (ContactLog* log : {groundLog, carLog, panelLog}) {
        EXPECT_EQ(log->exits, 1);
        EXPECT_EQ(log->stays, 30);
    }
    // Two seconds, enough to fall the 4.5 m back to the ground.
    Frames(100);
    EXPECT_EQ(panelLog->enters, 2) << "landing again is a new contact";
}

TEST_F(PhysicsTest, DestroyingAndDisablingMidContactSendsExitsAndNothingToFreedMemory) {
    std::vector<std::string> journal;
    GameObject* ground = Box("ground", {0, -0.5f, 0}, {10, 1, 10}, false);
    // The three boxes stand well apart, so each touches the ground and none of the others. That
    // gives three pairs, and with an entry from both sides of each, six entries.
    GameObject* a = Box("a", {-2, 0.5f, 0}, Vector3::one(), true);
    GameObject* b = Box("b", {2, 0.5f, 0}, Vector3::one(), true);
    GameObject* c = Box("c", {0, 0.5f, 3}, Vector3::one(), true);
    for (GameObject* o : {ground, a, b, c}) o->AddComponent<ContactLog>()->journal = &journal;
    auto* aLog = a->GetComponent<ContactLog>();
    Frames(5);
    ASSERT_EQ(journal.size(), 6u) << "a, b and c each landed: two Enters apiece";

    // On its next Stay, a destroys b at once and the ground at the end of the frame.
    journal.clear();
    // Stay comes again on later steps, and b must be destroyed just once, so the flag lets the
    // first call through alone.
    bool fired = false;
    aLog->onStay = [&](const Collision&) {
        if (fired) return;
        fired = true;
        // Destroys an object while the step's contacts are still being delivered, when b may be
        // waiting for its own callback. The delivery must send b's Exits while both sides can
        // still be read, and then send b nothing more.
        Object::DestroyImmediate(b);
        Object::Destroy(ground);
    };
    Frames(1);
    // Reads the journal by reference, so the same helper also works after the journal is cleared
    // and filled again.
    auto has = [&](const std::string& entry) { return std::count(journal.begin(), journal.end(), entry); };
    EXPECT_EQ(has("ground.Exit(b)"), 1);
    EXPECT_EQ(has("b.Exit(ground)"), 1);
    EXPECT_EQ(has("a.Exit(ground)"), 1);
    EXPECT_EQ(has("ground.Exit(a)"), 1);
    EXPECT_EQ(has("c.Exit(ground)"), 1);
    // The three pairs with the ground end once on each side: two entries for b and, when the
    // ground goes, two for a and two for c. The sixth, not named above, is the ground's Exit from
    // c.
    EXPECT_EQ(journal.size(), 6u);
    Frames(5);
    EXPECT_EQ(journal.size(), 6u) << "nothing more from the gone";

    // Disabling a collider ends its contacts too; the body then falls through.
    Box("floor", {0, -20.5f, 0}, {10, 1, 10}, false)->AddComponent<ContactLog>()->journal = &journal;
    // The new floor's top is at -20, so a and c come to rest with their centres at -19.5. The
    // journal is then cleared, so that the entries counted next come from disabling the collider.
    Frames(150);
    journal.clear();
    c->GetComponent<BoxCollider>()->SetEnabled(false);
    // No frame runs between the call and this check, so disabling has to send the Exits itself
    // rather than leave them to the next step.
    EXPECT_EQ(has("c.Exit(floor)"), 1);
    EXPECT_EQ(has("floor.Exit(c)"), 1);
    Frames(20);
    // A box lying on the floor would be at -19.5, so a centre below -20 means it has begun to fall
    // through.
    EXPECT_LT(c->transform()->position().y, -20.0f);
}

TEST_F(PhysicsTest, BodyReparentedUnderATurningNodeKeepsItsPoseAndKeepsWorking) {
    GameObject* ground = Box("ground", {0, -0.5f, 0}, {10, 1, 10}, false);
    GameObject* crate = Box("crate", {1, 0.5f, 1}, Vector3::one(), true);
    // The crate is given time to settle, so that the later comparison measures the effect of the
    // new parent and not the landing.
    Frames(40);
    Vector3 before = crate->transform()->position();
    Quaternion turnBefore = crate->transform()->rotation();

    GameObject* turntable = GameObject::Create("turntable");
    turntable->transform()->SetPosition({3, 0, 0});
    turntable->AddComponent<Spinner>();
    // Passing true keeps the world pose, so the local pose is worked out from the new parent. The
    // check right after it is exact, before any physics step has run.
    crate->transform()->SetParent(turntable->transform(), true);
    EXPECT_EQ(crate->transform()->position(), before);
    Frames(30);
    // In 30 frames the turntable turns 54 degrees. A crate carried along by it, about 2.2 m from
    // the axis, would move some 2 m; the simulated body must stay put and keep its own world pose
    // instead.
    EXPECT_LT(Vector3::Distance(crate->transform()->position(), before), 0.02f);
    EXPECT_LT(Quaternion::Angle(crate->transform()->rotation(), turnBefore), 1.0f);

    // Taking the ground away shows that the body is still simulated under a parent, since a body
    // merely pinned in place would pass the checks above.
    ground->SetActive(false);
    Frames(20);
    EXPECT_LT(crate->transform()->position().y, before.y - 0.5f) << "still simulated: it falls";
    crate->transform()->SetParent(nullptr, true);
    Vector3 free = crate->transform()->position();
    Frames(1);
    // One frame is enough, because the crate is already falling when it is detached and should go
    // on without a pause.
    EXPECT_LT(crate->transform()->position().y, free.y);
}

TEST_F(PhysicsTest, BoxOnATurningStaticPlatformTurnsWithIt) {
    // The platform has no Rigidbody and is turned through its transform. For the crate to go
    // round, the physics must take the surface's speed from how the transform moved between steps.
    GameObject* platform = Box("platform", {0, -0.25f, 0}, {8, 0.5f, 8}, false);
    GameObject* crate = Box("crate", {2, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, true);
    Frames(10);
    auto* spinner = platform->AddComponent<Spinner>();
    // Turning in FixedUpdate moves the platform by the same 0.6 degrees on each step.
    spinner->fixed = true;
    spinner->degreesPerSecond = 30.0f;
    Frames(150);  // 90 degrees
    // A quarter turn about the up axis takes (2, 0.25, 0) to (0, 0.25, -2). The path there is
    // about 3.1 m long, and the crate may end up 0.2 m off, since friction lets it lag a little.
    Vector3 expected = Quaternion::AngleAxis(90, Vector3::up()) * Vector3(2, 0.25f, 0);
    EXPECT_LT(Vector3::Distance(crate->transform()->position(), expected), 0.2f)
        << crate->transform()->position().ToString() << " vs " << expected.ToString();
    EXPECT_LT(Quaternion::Angle(crate->transform()->rotation(), Quaternion::AngleAxis(90, Vector3::up())), 8.0f);
}

namespace {
// The values index the name table in RestCaseName, so a new kind must be added in both places and
// in the same order.
enum class PlatformKind { TriangleMesh, ConvexMesh, Box };
// Indexes the second name table in RestCaseName, and the order must match there too.
enum class BodyKind { Coin, SmallBox, LargeBox, SmallHull };
using RestCase = std::tuple<PlatformKind, bool, BodyKind>;  // platform, turning, body

// Builds names such as CoinOnTurningTriangleMesh. They contain letters alone because GoogleTest
// does not accept spaces or punctuation in the name of a parameterized test.
std::string RestCaseName(const ::testing::TestParamInfo<RestCase>& info) {
    static const char* platforms[] = {"TriangleMesh", "ConvexMesh", "Box"};
    static const char* bodies[] = {"Coin", "SmallBox", "LargeBox", "SmallHull"};
    const auto& [platform, turning, body] = info.param;
    return std::string(bodies[static_cast<int>(body)]) + "On" + (turning ? "Turning" : "Still") +
        platforms[static_cast<int>(platform)];
}
}  // namespace

// Joins the scene and loop of PhysicsTest with the parameter of the current combination.
class RestingOnAPlatformTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

// A disc platform 7 m across and 0.3 m thick, its top at y = 0, under a node that turns a quarter turn
// in four seconds. The node turns in Update, as the game turns its car's platform, and frames run at
// 30 a second: the platform moves on some 0.02 s steps and stands still on others, so whatever rests
// on it slides on it a little every step. A body set down on it stays at its resting height, and on a
// turning platform goes round with it.
TEST_P(RestingOnAPlatformTest, StaysAtItsRestingHeightAndTurnsWithThePlatform) {
    const auto [platformKind, turning, bodyKind] = GetParam();
    GameObject* turntable = GameObject::Create("turntable");
    // At 22.5 degrees a second, the four seconds of this test make 90 degrees.
    if (turning) turntable->AddComponent<Spinner>()->degreesPerSecond = 22.5f;
    GameObject* platform = GameObject::Create("platform", turntable->transform());
    // With a thickness of 0.3, a centre at -0.15 puts the top face at y = 0, so a resting body's
    // height is just half its own.
    platform->transform()->SetLocalPosition({0, -0.15f, 0});
    platform->transform()->SetLocalScale({7, 0.3f, 7});
    if (platformKind == PlatformKind::Box) {
        // The default box takes its dimensions from the scale, so in this case the platform is a 7
        // m square plate with the same top as the disc.
        platform->AddComponent<BoxCollider>();
    } else {
        auto* collider = platform->AddComponent<MeshCollider>();
        collider->sharedMesh = PrimitiveMeshes::Cylinder();
        collider->convex = platformKind == PlatformKind::ConvexMesh;
    }

    // Flat bodies lie on their broad face; the coin is a thin one with continuous detection.
    Vector3 size = bodyKind == BodyKind::Coin ? Vector3(0.14f, 0.012f, 0.14f)
        : bodyKind == BodyKind::LargeBox      ? Vector3(0.3f, 0.3f, 0.3f)
                                              : Vector3(0.14f, 0.04f, 0.14f);
    // Half the body's height, since the platform's top is at y = 0: 6 mm for the coin, 2 cm for
    // the small box and hull, 15 cm for the large box.
    float rest = size.y * 0.5f;
    const Vector3 start(1.5f, rest, 0.5f);
    GameObject* body = GameObject::Create("body");
    // The body starts 5 mm above its resting height, so it lands gently instead of starting in
    // overlap.
    body->transform()->SetPosition(start + Vector3(0, 0.005f, 0));
    auto* rigidbody = body->AddComponent<Rigidbody>();
    if (bodyKind == BodyKind::Coin) rigidbody->collisionDetectionMode = CollisionDetectionMode::Continuous;
    if (bodyKind == BodyKind::SmallHull) {
        // The hull's mesh is a unit cube, so its size comes from the transform's scale. The boxes
        // keep a scale of 1 and put the size in the collider.
        body->transform()->SetLocalScale(size);
        auto* collider = body->AddComponent<MeshCollider>();
        collider->sharedMesh = CubeMesh();
        collider->convex = true;
    } else {
        body->AddComponent<BoxCollider>()->size = size;
    }

    // A second to land and settle; then three more, a quarter turn where it turns.
    auto onPlatform = [&] { return turntable->transform()->InverseTransformPoint(body->transform()->position()); };
    for (int frame = 0; frame < 30; ++frame) loop.Frame(1.0f / 30.0f);
    // Measured in the turntable's own space. A body that goes round with the platform keeps the
    // same coordinates there, so one check serves for both still and turning platforms.
    Vector3 settled = onPlatform();
    EXPECT_LT(Vector3::Distance(settled, start), 0.1f) << "landed at " << settled.ToString();
    float lowest = Mathf::Infinity, highest = -Mathf::Infinity;
    for (int frame = 0; frame < 90; ++frame) {
        // A frame of 1/30 s holds one or two steps of 0.02 s, so the platform's turn for a whole
        // frame falls between two steps while another step may see it standing still.
        loop.Frame(1.0f / 30.0f);
        float y = body->transform()->position().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    // The lowest and the highest point over three seconds both lie within 2 mm of rest, so a brief
    // dip or hop is caught even if the body ends at the right height.
    EXPECT_NEAR(lowest, rest, 0.002f) << "sank into the platform";
    EXPECT_NEAR(highest, rest, 0.002f) << "rocked or bounced";
    Vector3 end = onPlatform();
    EXPECT_LT(Vector3::Distance(end, settled), 0.02f)
        << "slid on the platform from " << settled.ToString() << " to " << end.ToString();
    // Shows that the platform really turned; if it had stood still, the sliding check would prove
    // nothing for the turning cases.
    EXPECT_NEAR(turntable->transform()->eulerAngles().y, turning ? 90.0f : 0.0f, 1.0f);
}

// Three platforms, still or turning, with four bodies: 24 tests.
INSTANTIATE_TEST_SUITE_P(PlatformKindsAndBodies, RestingOnAPlatformTest,
    ::testing::Combine(::testing::Values(PlatformKind::TriangleMesh, PlatformKind::ConvexMesh, PlatformKind::Box),
        ::testing::Bool(), ::testing::Values(BodyKind::Coin, BodyKind::SmallBox, BodyKind::LargeBox, BodyKind::SmallHull)),
    RestCaseName);

TEST_F(PhysicsTest, AutoSimulationOffFreezesBodies) {
    GameObject* ball = Ball("ball", {0, 10, 0}, 0.5f);
    auto* body = ball->GetComponent<Rigidbody>();
    Frames(10);
    Vector3 position = ball->transform()->position();
    Vector3 velocity = body->velocity();
    // The ball must already be moving, otherwise a frozen velocity could not be told from one that
    // was never there.
    ASSERT_LT(velocity.y, 0.0f);
    Physics::SetAutoSimulation(false);
    Frames(20);
    // Exact comparison is meant: with no step run, nothing should write to the pose or the
    // velocity.
    EXPECT_EQ(ball->transform()->position(), position);
    EXPECT_EQ(body->velocity(), velocity);
    Physics::SetAutoSimulation(true);
    Frames(1);
    // A single frame is enough, since the ball resumes with the velocity it had when it was
    // frozen.
    EXPECT_LT(ball->transform()->position().y, position.y);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhatCollidesAndLayersAreReadWhenTheyChange) {
    Physics::IgnoreLayerCollision(8, 9);
    // The rule is symmetric: it was set for 8 with 9 and is asked for as 9 with 8.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    GameObject* ground = Box("ground", {0, -0.5f, 0}, {10, 1, 10}, false);
    ground->layer = 8;
    GameObject* ghost = Box("ghost", {-2, 0.5f, 0}, Vector3::one(), true);
    ghost->layer = 9;
    GameObject* solid = Box("solid", {2, 0.5f, 0}, Vector3::one(), true);
    Frames(40);
    EXPECT_LT(ghost->transform()->position().y, -1.0f) << "layer 9 passes through layer 8";
    EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.02f);

    // The layer is changed while the box is resting on the ground, so a contact that already
    // exists must be dropped as well as new ones refused.
    solid->layer = 9;
    Frames(40);
    EXPECT_LT(solid->transform()->position().y, -1.0f) << "the new layer counts from the next step";

    // Passing false lifts the rule again, so a new box on layer 9 is held up by layer 8.
    Physics::IgnoreLayerCollision(8, 9, false);
    GameObject* late = Box("late", {0, 0.5f, 3}, Vector3::one(), true);
    late->layer = 9;
    Frames(25);
    EXPECT_NEAR(late->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ClosestPointsOverlapsAndCentreOfMassComeFromTheShapes) {
    // The shapes stand 10 m apart along x, so each expected point can be read relative to its own
    // object.
    GameObject* box = Box("box", {0, 0, 0}, {2, 2, 2}, false);
    GameObject* ball = GameObject::Create("ball");
    ball->transform()->SetPosition({10, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 1.0f;
    GameObject* pill = GameObject::Create("pill");
    pill->transform()->SetPosition({20, 0, 0});
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->height = 4.0f;
    // Lays the capsule along z. Its height of 4 includes the round ends, so the tips are at z = 2
    // and -2, and with a radius of 0.5 the straight part runs from -1.5 to 1.5.
    capsule->direction = 2;
    GameObject* wall = GameObject::Create("wall");
    wall->transform()->SetPosition({30, 0, 0});
    wall->AddComponent<MeshCollider>()->sharedMesh = QuadMesh();
    GameObject* hull = GameObject::Create("hull");
    hull->transform()->SetPosition({40, 0, 0});
    // Turned by 45 degrees, so the answer depends on the point being taken into the hull's own
    // space.
    hull->transform()->SetEulerAngles({0, 45, 0});
    auto* hullCollider = hull->AddComponent<MeshCollider>();
    hullCollider->sharedMesh = CubeMesh();
    hullCollider->convex = true;

    struct Case {
        const GameObject* object;
        Vector3 point;
        Vector3 expected;
    } cases[] = {
        {box, {5, 0.5f, 0}, {1, 0.5f, 0}},
        {box, {0.2f, 0.3f, -0.4f}, {0.2f, 0.3f, -0.4f}},  // inside: the point itself
        {ball, {10, 5, 0}, {10, 1, 0}},
        {ball, {10.5f, 0, 0}, {10.5f, 0, 0}},
        {pill, {20, 3, 1.5f}, {20, 0.5f, 1.5f}},  // beside the cylinder part
        {pill, {20, 0, 5}, {20, 0, 2}},  // past a cap
        {wall, {30.5f, 0.5f, -2}, {30.5f, 0.5f, 0}},
        {wall, {33, 0, 0}, {31, 0, 0}},
        {hull, {40.1f, 0.1f, 0}, {40.1f, 0.1f, 0}},  // inside the turned cube
        {hull, {40, 3, 0}, {40, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->name + " " + c.point.ToString());
        Vector3 q = Physics::ClosestPoint(c.point, c.object->GetComponent<Collider>());
        // A point inside a solid is returned unchanged, so its distance is zero. For the flat
        // wall, the point (33, 0, 0) is clamped to the sheet's edge at x = 31.
        EXPECT_LT(Vector3::Distance(q, c.expected), 1e-4f) << q.ToString();
    }
    EXPECT_EQ(box->GetComponent<Collider>()->bounds().size(), Vector3(2, 2, 2));

    ball->GetComponent<Collider>()->isTrigger = true;
    Frames(1);
    // Overlaps count triggers unless told otherwise, unlike rays. The sphere reaches from x = 0.5
    // to 9.5, which takes in the box, ending at 1, and the ball, starting at 9. With a radius of
    // 3.9 it spans 1.1 to 8.9 and touches neither.
    auto near = Physics::OverlapSphere({5, 0, 0}, 4.5f);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0]->gameObject(), box);
    EXPECT_EQ(near[1]->gameObject(), ball);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 4.5f, Physics::ALL_LAYERS, QueryTriggers::Ignore).size(), 1u);
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 3.9f).size(), 0u);
    box->layer = 4;
    // The mask is every layer but 4. The box has just been moved to that layer and no frame has
    // run, so the query must read the new layer at once.
    EXPECT_EQ(Physics::OverlapSphere({5, 0, 0}, 4.5f, ~(1 << 4)).size(), 1u);

    // A body of two equal boxes and one twice as long: the mass sits towards the long one.
    GameObject* cart = GameObject::Create("cart");
    cart->transform()->SetPosition({0, 10, 0});
    auto* cartBody = cart->AddComponent<Rigidbody>();
    cartBody->useGravity = false;
    Box("front", {1, 10, 0}, {2, 1, 1}, false, cart->transform());
    // The front box has twice the volume of this one, so their centres at 1 and -1 average to (2 *
    // 1 - 1 * 1) / 3 = 1/3. The result is in the cart's own space, so its height of 10 m does not
    // appear.
    Box("back", {-1, 10, 0}, {1, 1, 1}, false, cart->transform());
    Frames(1);
    EXPECT_LT(Vector3::Distance(cartBody->centerOfMass(), Vector3(1.0f / 3.0f, 0, 0)), 1e-3f)
        << cartBody->centerOfMass().ToString();
}

TEST_F(PhysicsTest, TemplatesAuthorBodiesAndCollidersAndOnlyTheirCopiesEnterTheWorld) {
    std::string error;
    auto prefab = Prefab::FromText(R"({"name": "Crate", "components": [
        {"type": "Rigidbody", "mass": 3, "collisionDetectionMode": 1, "constraints": 112, "useGravity": false},
        {"type": "BoxCollider", "size": [0.5, 0.5, 0.5], "center": [0, 0.25, 0]}],
      "children": [{"name": "Sensor", "components": [{"type": "SphereCollider", "radius": 2, "isTrigger": true}]}]})",
        "Crate.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    auto* authored = prefab->root()->GetComponent<Rigidbody>();
    EXPECT_EQ(authored->mass, 3.0f);
    // The text gives the mode as the number 1 and the constraints as 112, which must load as the
    // enum values named here.
    EXPECT_EQ(authored->collisionDetectionMode, CollisionDetectionMode::Continuous);
    EXPECT_EQ(authored->constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(world().colliderCount(), 0) << "a template never enters a world";

    GameObject* copy = Object::Instantiate(prefab->root());
    ASSERT_EQ(copy->scene(), scene.get());
    // The box and the sensor's sphere make two colliders, but one body: the sensor is a child
    // without a Rigidbody and belongs to the crate's.
    EXPECT_EQ(world().colliderCount(), 2);
    EXPECT_EQ(world().bodyCount(), 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit)) << "the trigger is passed, the box is hit";
    // The box is 0.5 high and centred at 0.25, so its top is at 0.5. A ray that stopped at the
    // trigger sphere would report y = 2.
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, copy->GetComponent<Rigidbody>());
    // This sphere reaches down to 1.7, which is inside the sensor's radius of 2 and well above the
    // box's top, so the sensor is the one collider found.
    auto sensed = Physics::OverlapSphere({0, 2.2f, 0}, 0.5f);
    ASSERT_EQ(sensed.size(), 1u);
    EXPECT_EQ(sensed[0]->gameObject()->name, "Sensor");
}

namespace {
// A few boxes dropped onto a platform; the final poses, exactly.
std::vector<Vector3> DropBoxes(PhysicsTest* test, FrameLoop& loop, std::vector<GameObject*>& boxes) {
    (void)test;
    for (int i = 0; i < 3; ++i) {
        GameObject* o = GameObject::Create("box" + std::to_string(i));
        // Box i starts at x = 0.1 * i and y = 1 + 1.5 * i, turned by 10 degrees times i. The boxes
        // land one after another, slightly offset and twisted, so the stack is not a perfectly
        // symmetric case.
        o->transform()->SetPosition({0.1f * static_cast<float>(i), 1.0f + 1.5f * static_cast<float>(i), 0});
        o->transform()->SetEulerAngles({0, 10.0f * static_cast<float>(i), 0});
        o->AddComponent<Rigidbody>();
        o->AddComponent<BoxCollider>();
        boxes.push_back(o);
    }
    // Four seconds: time for the stack to land and then lie still long enough for the sleep check.
    for (int i = 0; i < 200; ++i) loop.Frame(0.02f);
    std::vector<Vector3> out;
    for (GameObject* o : boxes) out.push_back(o->transform()->position());
    return out;
}
}  // namespace

TEST_F(PhysicsTest, DemoBoxesDroppedOnAPlatformComeToRestAndARayFindsTheTopOne) {
    // Shared by both runs, so that the objects are created in the same order with the same values,
    // which the bit-for-bit comparison needs.
    auto makePlatform = [] {
        GameObject* platform = GameObject::Create("platform");
        platform->transform()->SetPosition({0, -0.25f, 0});
        platform->AddComponent<BoxCollider>()->size = Vector3(6, 0.5f, 6);
    };
    makePlatform();
    std::vector<GameObject*> boxes;
    std::vector<Vector3> first = DropBoxes(this, loop, boxes);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(boxes[i]->name);
        // The platform's top is at y = 0 and the boxes are 1 m high, so their centres settle at
        // 0.5, 1.5 and 2.5.
        EXPECT_NEAR(first[i].y, 0.5f + static_cast<float>(i), 0.05f) << "stacked on the platform";
        EXPECT_LT(boxes[i]->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f) << "at rest";
    }
    RaycastHit hit;
    // Comes down inside the top box, whose centre is near x = 0.2, and should meet its upper face
    // at y = 3.
    ASSERT_TRUE(Physics::Raycast({0.1f, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->gameObject(), boxes.back());
    EXPECT_NEAR(hit.point.y, 3.0f, 0.05f);
    auto* top = boxes.back()->GetComponent<Rigidbody>();
    EXPECT_TRUE(top->IsSleeping()) << "two seconds at rest put it to sleep";
    top->WakeUp();
    EXPECT_FALSE(top->IsSleeping());
    top->Sleep();
    EXPECT_TRUE(top->IsSleeping());

    // The same again, in a fresh scene: the same result to the last bit.
    TearDown();
    // Called by hand to pair with the TearDown just before it; GoogleTest's own TearDown then
    // cleans up this second scene. The first run's object pointers are dead from here on, so the
    // comparison uses the positions copied into first.
    SetUp();
    makePlatform();
    std::vector<GameObject*> again;
    std::vector<Vector3> second = DropBoxes(this, loop, again);
    for (size_t i = 0; i < first.size(); ++i) {
        // Compared without a tolerance, since the same start and the same steps must give the same
        // floats.
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_EQ(first[i].z, second[i].z);
    }
}

namespace {
// A mesh of many corners: the sphere's or cylinder's, or a curved panel like a wing (a bent sheet
// 3 cm thick, 40 x 20 vertices a side).
std::shared_ptr<Mesh> CurvedPanel() {
    auto mesh = std::make_shared<Mesh>();
    std::vector<int> triangles;
    const int nx = 40, ny = 20;
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Dividing by the count minus one makes u and v reach exactly 1 at the last
                // vertex, so the sheet has its full width.
                float u = static_cast<float>(i) / (nx - 1), v = static_cast<float>(j) / (ny - 1);
                float bend = 0.15f * std::sin(3.1416f * u);
                // The bend is a half sine: zero at both ends and 0.15 in the middle. The u * v
                // term makes one end taller, so the top edge runs from y = 0.25 at u = 0 to 0.35
                // at u = 1. The second side is the same sheet moved by 0.03.
                mesh->vertices.emplace_back(u - 0.5f, 0.5f * v - 0.25f + 0.1f * u * v, bend + 0.03f * static_cast<float>(side));
            }
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                // A side has 800 vertices and a row 40. For side 1, row 2, column 3 this gives a =
                // 800 + 80 + 3 = 883, b = 884, c = 923 and d = 924, the four corners of one cell.
                int a = side * nx * ny + j * nx + i, b = a + 1, c = a + nx, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->RecalculateBounds();
    return mesh;
}

// A flat grid of n x n vertices 2 m across in the XY plane, facing -Z.
std::shared_ptr<Mesh> GridMesh(int n) {
    // Needs n of at least 2, since the spacing divides by n - 1. For n = 60 it makes 3600 vertices
    // about 3.4 cm apart and 6962 triangles.
    auto mesh = std::make_shared<Mesh>();
    std::vector<int> triangles;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mesh->vertices.emplace_back(
                2.0f * static_cast<float>(i) / (n - 1) - 1.0f, 2.0f * static_cast<float>(j) / (n - 1) - 1.0f, 0.0f);
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // The corners of one cell: a and b in this row, c and d in the next. The loops stop
            // one short in both directions because the last row and column have no neighbour
            // beyond them.
            int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            triangles.insert(triangles.end(), {a, b, c, b, d, c});
        }
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->RecalculateBounds();
    return mesh;
}
}  // namespace

// A loose part's hull keeps at most 64 corners however many its mesh has, margin included, stays
// close to the mesh's outline, and still lands and rests where its surface is.
TEST_F(PhysicsTest, HullsOfMovingBodiesKeepAtMost64CornersAndRestOnTheirSurface) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        float restingY;  // of the object's origin on a floor at y = 0
        // Zero means that the resting height is not checked, as for the wing, which may settle on
        // any side.
        float tolerance;
    };
    const std::vector<Case> cases = {
        {"sphere", PrimitiveMeshes::Sphere(24, 48), 0.5f, 0.02f}, {"cylinder", PrimitiveMeshes::Cylinder(200), 0.5f, 0.01f},
        {"wing", CurvedPanel(), 0.0f, 0.0f},  // lands somehow; only its outline is checked
    };
    Box("floor", {0, -0.5f, 0}, {40, 1, 40}, false);
    std::vector<GameObject*> parts;
    for (size_t i = 0; i < cases.size(); ++i) {
        GameObject* o = GameObject::Create(cases[i].name);
        // Four metres apart so that the parts do not touch each other as they land and roll.
        o->transform()->SetPosition({4.0f * static_cast<float>(i), 1.2f, 0});
        o->AddComponent<Rigidbody>();
        auto* collider = o->AddComponent<MeshCollider>();
        collider->sharedMesh = cases[i].mesh;
        collider->convex = true;
        parts.push_back(o);
    }
    Frames(150);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ColliderShape& shape = parts[i]->GetComponent<MeshCollider>()->shape();
        // A mesh with 64 corners or fewer would meet the limit without being simplified, and the
        // check below would then prove nothing.
        ASSERT_GT(cases[i].mesh->vertexCount(), 64);
        EXPECT_LE(shape.points.size(), BulletShapes::MAX_HULL_CORNERS);
        EXPECT_GE(shape.points.size(), 16u) << "simplified, not crushed";
        // The shape built here belongs to the test, which must hand it back to Destroy. It is
        // built separately because the corner count of the collider's data and that of the
        // finished Bullet hull can differ.
        btCollisionShape* built = BulletShapes::Create(shape);
        ASSERT_NE(built, nullptr);
        // The type is asserted first because the cast to btConvexHullShape that follows is
        // unchecked.
        ASSERT_EQ(built->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
        EXPECT_LE(static_cast<size_t>(static_cast<btConvexHullShape*>(built)->getNumPoints()), BulletShapes::MAX_HULL_CORNERS)
            << "the margin's shrink added corners";
        BulletShapes::Destroy(built);
        // Corners of the mesh itself, so the hull lies inside the mesh's box and spans nearly all of it.
        const Vector3 meshSize = cases[i].mesh->bounds().size(), hullSize = shape.localMax - shape.localMin;
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(hullSize[k], meshSize[k] + 1e-4f) << "axis " << k;
            // Guards against a hull that meets the corner limit by cutting off the outline: for an
            // extent of 1 m it may lose at most 5 cm.
            EXPECT_GE(hullSize[k], 0.95f * meshSize[k]) << "axis " << k;
        }
        if (cases[i].tolerance > 0.0f) {
            EXPECT_NEAR(parts[i]->transform()->position().y, cases[i].restingY, cases[i].tolerance);
        }
        EXPECT_LT(parts[i]->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f) << "at rest";
    }
}

// A dented triangle mesh is refitted in place: rays then meet it where they meet the same dented mesh
// built afresh, for a small dent and for one that moves vertices far outside the mesh's first box.
TEST_F(PhysicsTest, ADentedMeshColliderAnswersRaysLikeOneBuiltAfresh) {
    struct Dent {
        const char* name;
        Vector3 centre;
        float radius;
        float depth;  // along +Z, away from the rays' origin
    };
    const std::vector<Dent> dents = {{"small", {0.3f, -0.2f, 0}, 0.4f, 0.15f}, {"deep", {-0.5f, 0.5f, 0}, 0.6f, 2.5f}};
    for (const Dent& dent : dents) {
        SCOPED_TRACE(dent.name);
        auto mesh = GridMesh(60);
        GameObject* panel = GameObject::Create("panel");
        panel->transform()->SetPosition({0, 0, 3});
        panel->AddComponent<MeshCollider>()->sharedMesh = mesh;
        // Gives the collider a frame with the flat mesh, so that the dent arrives as a change to
        // an existing shape and not as part of the first one.
        Frames(1);
        for (Vector3& v : mesh->vertices) {
            float d = Vector3::Distance(v, dent.centre);
            // A cone: full depth at the centre, falling linearly to zero at the radius. For the
            // small dent, a vertex 0.2 from the centre moves 0.15 * (1 - 0.2 / 0.4) = 0.075.
            if (d < dent.radius) v.z += dent.depth * (1.0f - d / dent.radius);
        }
        mesh->MarkModified();
        Frames(1);

        // The same dented mesh, built as a new collider, further along x.
        auto copy = mesh->Clone();
        GameObject* fresh = GameObject::Create("fresh");
        fresh->transform()->SetPosition({10, 0, 3});
        fresh->AddComponent<MeshCollider>()->sharedMesh = copy;
        Frames(1);

        int compared = 0;
        // The uneven starting values keep the rays off the grid's regular lines. The two loops
        // cast 20 x 20 = 400 rays, and the count below asks that more than 300 of them really
        // compared a hit.
        for (float y = -0.9807f; y < 1.0f; y += 0.1f)
            for (float x = -0.9929f; x < 1.0f; x += 0.1f) {
                RaycastHit dented, built;
                bool a = Physics::Raycast(Vector3(x, y, 0), Vector3::forward(), dented, 20.0f);
                bool b = Physics::Raycast(Vector3(x + 10, y, 0), Vector3::forward(), built, 20.0f);
                // Both must hit or both must miss, before the details of the hits are worth
                // comparing.
                ASSERT_EQ(a, b) << x << ", " << y;
                if (!a) continue;
                EXPECT_EQ(dented.collider->gameObject(), panel);
                EXPECT_NEAR(dented.distance, built.distance, 1e-4f) << x << ", " << y;
                // The smallest weight is close to zero when the hit lies near an edge of its
                // triangle. There two neighbours are equally near and may have different normals,
                // so the triangle and normal are compared for hits further inside.
                const Vector3& w = built.barycentricCoordinate;
                if (std::min({w.x, w.y, w.z}) > 1e-3f) {  // on an edge either triangle is right
                    EXPECT_EQ(dented.triangleIndex, built.triangleIndex) << x << ", " << y;
                    EXPECT_LT(Vector3::Distance(dented.normal, built.normal), 1e-3f) << x << ", " << y;
                }
                ++compared;
            }
        EXPECT_GT(compared, 300);
        RaycastHit deepest;
        ASSERT_TRUE(Physics::Raycast(dent.centre, Vector3::forward(), deepest, 20.0f));
        // The ray aims at the dent's centre, where the flat panel would answer at 3. A vertex need
        // not lie exactly there, so nine tenths of the depth is asked for: 3.135 for the small
        // dent and 5.25 for the deep one.
        EXPECT_GT(deepest.distance, 3.0f + 0.9f * dent.depth) << "the dent is where the ray meets it";
        Object::DestroyImmediate(panel);
        Object::DestroyImmediate(fresh);
    }
}

// A triangle mesh scaled a little each frame (a tyre swelling as it bursts) takes its vertices in
// place: rays then meet it where they meet the same mesh built afresh at the last scale.
TEST_F(PhysicsTest, AMeshColliderScaledFrameByFrameAnswersRaysLikeOneBuiltAtItsScale) {
    const std::vector<Vector3> scales = {{1.2f, 1.2f, 1.2f}, {1.3f, 0.8f, 1.5f}};
    for (const Vector3& last : scales) {
        SCOPED_TRACE(last.x);
        auto mesh = GridMesh(60);
        // A cone 0.3 high in the middle and flat from 1 m outwards. On a flat sheet at z = 0, a
        // change of the z scale would make no difference to the rays.
        for (Vector3& v : mesh->vertices) v.z += 0.3f * std::max(0.0f, 1.0f - v.magnitude());  // a bump to scale
        mesh->MarkModified();
        GameObject* panel = GameObject::Create("panel");
        panel->transform()->SetPosition({0, 0, 3});
        panel->AddComponent<MeshCollider>()->sharedMesh = mesh;
        Frames(1);
        for (int frame = 1; frame <= 6; ++frame) {
            // Goes from one sixth of the way to exactly the last scale on the sixth frame, with a
            // frame run after each change so that the collider follows in small steps.
            panel->transform()->SetLocalScale(Vector3::Lerp(Vector3::one(), last, static_cast<float>(frame) / 6.0f));
            Frames(1);
        }
        GameObject* fresh = GameObject::Create("fresh");
        fresh->transform()->SetPosition({10, 0, 3});
        fresh->transform()->SetLocalScale(last);
        fresh->AddComponent<MeshCollider>()->sharedMesh = mesh->Clone();
        Frames(1);

        int compared = 0;
        // The sweep reaches 1.5 m each way, past the largest scaled half-width of 1.3, so rays
        // beside the mesh are tested too. A shape that kept an old outline would hit or miss
        // differently there.
        for (float y = -1.4807f; y < 1.5f; y += 0.1f)
            for (float x = -1.4929f; x < 1.5f; x += 0.1f) {
                RaycastHit scaled, built;
                bool a = Physics::Raycast(Vector3(x, y, 0), Vector3::forward(), scaled, 20.0f);
                bool b = Physics::Raycast(Vector3(x + 10, y, 0), Vector3::forward(), built, 20.0f);
                ASSERT_EQ(a, b) << x << ", " << y;
                if (!a) continue;
                EXPECT_EQ(scaled.collider->gameObject(), panel);
                EXPECT_NEAR(scaled.distance, built.distance, 1e-4f) << x << ", " << y;
                ++compared;
            }
        EXPECT_GT(compared, 300);
        Object::DestroyImmediate(panel);
        Object::DestroyImmediate(fresh);
    }
}

// A part thrown off with its collider a trigger for a moment senses a dense mesh through the mesh's
// coarse twin: it enters and leaves it on the same steps as against the mesh's every triangle.
TEST_F(PhysicsTest, AHullTriggerRidingABodySensesADenseMeshLikeItsTriangles) {
    // Flies the same part through the same panel and returns the frames on which it entered and
    // left. Detail is set before the colliders are created and switched back at the end, since the
    // setting is shared by everything in the process.
    auto pass = [&](bool fullDetail) {
        Physics::SetFullDetail(fullDetail);
        GameObject* panel = GameObject::Create("panel");
        panel->AddComponent<MeshCollider>()->sharedMesh = GridMesh(60);
        GameObject* part = GameObject::Create("part");
        part->transform()->SetPosition({0.2f, -0.1f, -1.0f});
        auto* body = part->AddComponent<Rigidbody>();
        body->useGravity = false;
        // At 2 m/s the part moves 4 cm a frame. It starts 1 m before the panel and is 1.4 m beyond
        // it after 60 frames, so the whole crossing falls within the loop.
        body->SetVelocity({0, 0, 2.0f});
        auto* collider = part->AddComponent<MeshCollider>();
        collider->sharedMesh = PrimitiveMeshes::Sphere(8, 16);
        collider->convex = true;
        collider->isTrigger = true;
        auto* log = part->AddComponent<ContactLog>();
        // A value of -1 means not seen yet, so later frames do not overwrite the first one. A
        // crossing that is not noticed leaves -1, which the checks after both passes would reject.
        int entered = -1, left = -1;
        for (int frame = 0; frame < 60; ++frame) {
            Frames(1);
            if (entered < 0 && log->triggerEnters > 0) entered = frame;
            if (left < 0 && log->triggerExits > 0) left = frame;
        }
        EXPECT_EQ(log->triggerEnters, 1);
        EXPECT_EQ(log->triggerExits, 1);
        // Both objects go before the next pass, which places its own in the same spots.
        Object::DestroyImmediate(part);
        Object::DestroyImmediate(panel);
        Physics::SetFullDetail(false);
        return std::make_pair(entered, left);
    };
    const auto plain = pass(true);
    const auto lean = pass(false);
    // Above zero means that the part started clear of the panel and did enter it, so two passes
    // that both saw nothing cannot count as equal.
    EXPECT_GT(plain.first, 0);
    EXPECT_GT(plain.second, plain.first);
    EXPECT_EQ(lean, plain);
}

// A thin swept box flung at a dense mesh stops at it, whether it meets the mesh's triangles or, asking
// for coarse contacts, the mesh's coarse twin: the twin is met in the sweep too, never neither side.
// (In discrete mode it would pass between two steps.)
TEST_F(PhysicsTest, AThinSweptBoxStopsAtADenseMeshThroughItsTrianglesOrItsTwin) {
    for (bool coarse : {false, true}) {
        SCOPED_TRACE(coarse ? "coarse contacts" : "triangles");
        GameObject* panel = GameObject::Create("panel");
        panel->AddComponent<MeshCollider>()->sharedMesh = GridMesh(60);
        // The box is 12 mm thick along its flight and moves 0.8 m a step. From -1.2 its steps
        // would end at -0.4 and then 0.4, on either side of the panel at z = 0, so the sweep has
        // to find the contact.
        GameObject* coin = Box("coin", {0.1f, 0.2f, -1.2f}, {0.14f, 0.14f, 0.012f}, true);
        auto* body = coin->GetComponent<Rigidbody>();
        body->useGravity = false;
        body->collisionDetectionMode = CollisionDetectionMode::Continuous;
        body->coarseContacts = coarse;
        body->SetVelocity({0, 0, 40.0f});
        auto* log = coin->AddComponent<ContactLog>();
        // Starts below any position the box can have here. The maximum is kept because the box may
        // bounce back, and its last position would then hide that it had passed the panel.
        float furthest = -10.0f;
        for (int frame = 0; frame < 20; ++frame) {
            Frames(1);
            furthest = std::max(furthest, body->position().z);
        }
        // Shows that the box was stopped by a contact with the panel, and not by failing to move.
        EXPECT_GT(log->enters, 0);
        EXPECT_LT(furthest, 0.02f) << "it went through the panel";
        Object::DestroyImmediate(coin);
        Object::DestroyImmediate(panel);
    }
}

}  // namespace platform
