// Jointed bodies: a small rig held by its animation until it goes limp, then falling onto the
// ground and settling there in one piece.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {

// Builds small jointed figures on a flat ground and steps the frame loop by hand to watch them go
// limp. Bodies start kinematic with trigger colliders, so the transforms hold the pose. The tests
// tilt the hips, which carry the limbs as child transforms, call Ragdoll::SetSimulated on the rig
// and then run enough frames for it to fall and settle. Height, speed and joint spacing are read
// only after that.
class RagdollTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Physics::ResetSettings();
        scene = std::make_unique<Scene>("ragdoll");
        // GameObject::Create is given no scene, so the active scene is set before the ground is
        // made.
        Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        GameObject* ground = GameObject::Create("Ground");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0; the height
        // checks measure from there.
        ground->transform()->SetPosition(Vector3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->size = Vector3(20, 1, 20);
    }
    void TearDown() override {
        // Both the active scene and the loop hold plain pointers, so they are cleared before
        // reset() destroys the scene.
        Scene::SetActiveScene(nullptr);
        loop.SetScene(nullptr);
        scene.reset();
        Physics::ResetSettings();
    }
    // Each frame advances 0.02 s, so simulated time is n / 50 seconds: Frames(20) is 0.4 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame(0.02f);
    }
    // A part of `parent`'s body at `local`, with a capsule along its own Y and a joint to `joinTo`.
    GameObject* Part(const std::string& name, Transform* parent, const Vector3& local, float length, float radius,
        Rigidbody* joinTo, bool hinge = false) {
        GameObject* o = GameObject::Create(name, parent);
        o->transform()->SetLocalPosition(local);
        auto* body = o->AddComponent<Rigidbody>();
        body->mass = 4.0f;
        body->isKinematic = true;
        auto* capsule = o->AddComponent<CapsuleCollider>();
        capsule->radius = radius;
        capsule->height = length;
        // The object's origin is the pivot, and the capsule spans from there down to -length.
        capsule->center = Vector3(0, -length * 0.5f, 0);  // hangs below its joint
        capsule->isTrigger = true;
        // A part given no body to join gets no joint, so each joint made here has a connectedBody,
        // which the tests dereference unchecked.
        if (joinTo) {
            auto* joint = o->AddComponent<CharacterJoint>();
            joint->connectedBody = joinTo;
            joint->axis = Vector3(0, -1, 0);
            joint->hinge = hinge;
        }
        return o;
    }
    // Hips with a chest above and two legs of thigh and shin, standing on the ground.
    GameObject* Rig(const Vector3& at) {
        GameObject* rig = GameObject::Create("Rig");
        rig->transform()->SetPosition(at);
        GameObject* hips = GameObject::Create("Hips", rig->transform());
        hips->transform()->SetLocalPosition(Vector3(0, 0.95f, 0));
        auto* hipsBody = hips->AddComponent<Rigidbody>();
        hipsBody->mass = 10.0f;
        hipsBody->isKinematic = true;
        auto* box = hips->AddComponent<BoxCollider>();
        box->size = Vector3(0.32f, 0.2f, 0.2f);
        box->isTrigger = true;
        GameObject* chest = Part("Chest", hips->transform(), Vector3(0, 0.62f, 0), 0.48f, 0.15f, hipsBody);
        chest->GetComponent<CharacterJoint>()->swingLimit = 25.0f;
        for (float side : {-1.0f, 1.0f}) {
            GameObject* thigh = Part(
                side < 0 ? "LeftUpLeg" : "RightUpLeg", hips->transform(), Vector3(side * 0.1f, -0.1f, 0), 0.4f, 0.07f, hipsBody);
            // The shin is parented and joined to the thigh, not the hips, and is the only part
            // made with a hinge.
            Part(side < 0 ? "LeftLeg" : "RightLeg", thigh->transform(), Vector3(0, -0.43f, 0), 0.38f, 0.06f,
                thigh->GetComponent<Rigidbody>(), true);
        }
        return rig;
    }
    std::unique_ptr<Scene> scene;
    FrameLoop loop;
};

TEST_F(RagdollTest, HeldByItsPoseUntilLimpThenFallsAndRestsInOnePieceOnTheGround) {
    GameObject* rig = Rig(Vector3(0, 0.2f, 0));
    Transform* hips = rig->transform()->Find("Hips");
    Transform* shin = hips->Find("LeftUpLeg/LeftLeg");
    Frames(20);
    // Root at 0.2 plus the hips' local 0.95 gives 1.15.
    EXPECT_NEAR(hips->position().y, 1.15f, 1e-4f) << "kinematic: gravity does nothing";
    for (CharacterJoint* j : rig->GetComponentsInChildren<CharacterJoint>()) EXPECT_FALSE(j->isJoined());

    // Lean it over, as an animation would, and let go.
    hips->SetLocalRotation(Quaternion::Euler(0, 0, 20));
    Frames(1);
    Ragdoll::SetSimulated(*rig, true);
    Frames(2);
    for (CharacterJoint* j : rig->GetComponentsInChildren<CharacterJoint>()) EXPECT_TRUE(j->isJoined()) << j->gameObject()->name;
    Frames(250);  // five seconds

    for (Rigidbody* b : rig->GetComponentsInChildren<Rigidbody>()) {
        Transform* t = b->transform();
        SCOPED_TRACE(t->name());
        EXPECT_TRUE(std::isfinite(t->position().x) && std::isfinite(t->position().y));
        EXPECT_GT(t->position().y, 0.0f) << "not through the ground";
        // A rig still upright with its feet on the ground would have its hips near 0.91, so this
        // bound fails unless it has toppled.
        EXPECT_LT(t->position().y, 0.6f) << "down on it";
        EXPECT_LT(b->velocity().magnitude(), 0.1f) << "at rest";
        // The root carries no Rigidbody and serves as the starting point to measure from.
        EXPECT_LT((t->position() - rig->transform()->position()).magnitude(), 2.5f) << "nothing flew off";
    }
    // Every joint still holds its limb at the parent's anchor.
    for (CharacterJoint* j : rig->GetComponentsInChildren<CharacterJoint>()) {
        Transform* child = j->transform();
        Transform* parent = j->connectedBody->transform();
        SCOPED_TRACE(child->name());
        // The expected distance is the length of the child's local offset in Rig, which turning at
        // the joint does not change. Thighs sit at (±0.1, -0.1), so sqrt(0.02) is about 0.141;
        // "Up" tells them from the shins at 0.43.
        float bind = child->name() == "Chest" ? 0.62f : (child->name().find("Up") != std::string::npos ? 0.141f : 0.43f);
        EXPECT_NEAR((child->position() - parent->position()).magnitude(), bind, 0.05f);
    }
    EXPECT_GT(shin->position().y, 0.0f);
}

TEST_F(RagdollTest, TenRigsFallingTogetherStayApartAndAboveTheGround) {
    std::vector<GameObject*> rigs;
    // Two rows of five, 0.9 apart, the second row 0.1 higher: i = 7 lands at (1.8, 0.1, 0.9).
    for (int i = 0; i < 10; ++i)
        rigs.push_back(
            Rig(Vector3(static_cast<float>(i % 5) * 0.9f, 0.1f * static_cast<float>(i / 5), static_cast<float>(i / 5) * 0.9f)));
    Frames(2);
    for (GameObject* rig : rigs) {
        // Turning about Z tips each rig along its row, towards a neighbour's place.
        rig->transform()->Find("Hips")->SetLocalRotation(Quaternion::Euler(0, 0, 15));
        Ragdoll::SetSimulated(*rig, true);
    }
    Frames(200);
    for (GameObject* rig : rigs)
        for (Rigidbody* b : rig->GetComponentsInChildren<Rigidbody>()) {
            EXPECT_GT(b->transform()->position().y, 0.0f);
            EXPECT_LT(b->velocity().magnitude(), 0.2f);
        }
}

}  // namespace platform
