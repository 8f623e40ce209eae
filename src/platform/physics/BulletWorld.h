#pragma once
// The Bullet backend of one PhysicsWorld: a Bullet dynamics world and one Bullet object per actor.
// An actor is either a collider on its own (static, kinematic, or a trigger) or a dynamic body built
// from its solid colliders. The interface speaks the engine's types; Bullet stays in the .cpp.
#include <memory>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/physics/Pose.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace platform {

class Collider;
class Rigidbody;
struct ColliderShape;
struct BackendActor;

class BulletWorld {
public:
    // What the pair filter needs to know about an actor.
    struct Filter {
        int layer = 0;
        bool trigger = false;
        bool hasBody = false;  // a dynamic or kinematic body's (triggers need one on either side)
        bool dynamic = false;  // a dynamic body (solid pairs need one on either side)
        bool solid = true;  // false for a body without colliders: it touches nothing
        const void* group = nullptr;  // actors of the same body never touch each other
    };
    struct BodySettings {
        float mass = 1.0f;
        bool useGravity = true;
        float linearDamping = 0.0f;  // Bullet's damping (fraction lost per second)
        float angularDamping = 0.0f;
        Vector3 linearFactor = Vector3::one();
        Vector3 angularFactor = Vector3::one();
        float ccdRadius = 0.0f;  // swept sphere radius; 0 = discrete
        bool coarseContacts = false;  // meets meshes' coarse twins even when swept
    };
    // One collider of a dynamic body: its geometry and where its origin sits in the body's frame.
    struct Child {
        Collider* collider = nullptr;
        const ColliderShape* shape = nullptr;
        Pose local;
    };
    struct Contact {
        Collider* a = nullptr;
        Collider* b = nullptr;
        Vector3 point;
        Vector3 normalOnB;  // from b towards a
        float distance = 0.0f;
        float impulse = 0.0f;
        bool asleep = false;  // neither side is awake
    };
    struct Hit {
        Collider* collider = nullptr;
        float fraction = 0.0f;
        Vector3 normal;
        int triangle = -1;  // triangle meshes only
    };

    BulletWorld();
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    void SetGravity(const Vector3& gravity);
    // The layer matrix changed: every pair is filtered again.
    void RefreshAllFilters();

    // A collider on its own at `pose` (its shape origin). A `moving` one is kinematic from the start;
    // a static one becomes kinematic the first time it is moved.
    BackendActor* CreateSolo(Collider* collider, const ColliderShape& shape, const Pose& pose, bool moving, const Filter& filter);
    // A moved solo actor carries what rests on it at the rate it went: how far it went since the last
    // step over how long that took (one step, unless EndFrame said the frame moved it), kept for as
    // long as that took.
    void MoveSolo(BackendActor* actor, const Pose& pose);
    // The end of a frame of `frameSeconds`: a solo actor that moved since the last step (or whose
    // collider has `movedSinceSync`, to be moved at the next one) took the frame to do it.
    void EndFrame(BackendActor* actor, float frameSeconds, bool movedSinceSync);
    // A solo triangle mesh whose vertices moved in place (`shape` has them now, same triangles): its
    // tree is refitted over the box from lo to hi (shape-relative) instead of built again.
    void RefitSolo(BackendActor* actor, const ColliderShape& shape, const Vector3& lo, const Vector3& hi);
    // A dynamic body whose transform sits at `frame`; `centerOfMass` comes back in that frame.
    BackendActor* CreateBody(Rigidbody* body, const std::vector<Child>& children, const Pose& frame, const BodySettings& settings,
        const Filter& filter, Vector3& centerOfMass);
    void DestroyActor(BackendActor* actor);
    // A body's collider is going away before the body is rebuilt: nothing may reach it meanwhile.
    void ForgetCollider(BackendActor* body, const Collider* collider);
    void SetFilter(BackendActor* actor, const Filter& filter);

    void ApplySettings(BackendActor* body, const BodySettings& settings);
    Pose BodyFrame(const BackendActor* body) const;
    void TeleportBody(BackendActor* body, const Pose& frame);
    Vector3 LinearVelocity(const BackendActor* body) const;
    Vector3 AngularVelocity(const BackendActor* body) const;  // rad/s
    void SetVelocities(BackendActor* body, const Vector3& linear, const Vector3& angular);
    // Impulses (N·s, N·m·s) and velocity changes (m/s, rad/s), through the centre of mass.
    void Push(BackendActor* body, const Vector3& impulse, const Vector3& velocityChange, const Vector3& angularImpulse,
        const Vector3& angularVelocityChange);
    bool IsActive(const BackendActor* body) const;
    bool IsSleeping(const BackendActor* body) const;
    void Sleep(BackendActor* body);
    void WakeUp(BackendActor* body);

    // A contact point farther apart than this at a step's start, that the solver still pushed on,
    // is a swept one: a fast body reached the surface within the step.
    static constexpr float SWEPT_GAP = 0.01f;

    // One step of exactly `dt`; swept bodies end it stopped at the surface they reached.
    void Step(float dt);
    // Every contact point of the last step closer than `touch` (triggers: overlapping).
    void CollectContacts(float touch, std::vector<Contact>& out) const;

    bool RaycastClosest(const Vector3& from, const Vector3& to, int layerMask, bool triggers, Hit& hit) const;
    void RaycastAll(const Vector3& from, const Vector3& to, int layerMask, bool triggers, std::vector<Hit>& hits) const;
    // Colliders whose actor's box touches the box from lo to hi.
    void CollidersInBox(const Vector3& lo, const Vector3& hi, std::vector<Collider*>& out) const;
    // The box around everything in the world; false when the world is empty.
    bool WorldBounds(Vector3& lo, Vector3& hi) const;
    int actorCount() const;
    // For joints between bodies (CharacterJoint): the Bullet body of a dynamic body (null for a solo
    // actor), and the Bullet world. A body's joints leave the world with it.
    btRigidBody* NativeBody(BackendActor* body) const;
    btDiscreteDynamicsWorld* NativeWorld();

private:
    void FinishSweptContacts();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform
