#pragma once
// A rigid body: puts its object (with the colliders on it and on its children) under the physics
// simulation. Dynamic bodies are moved by gravity, forces and contacts, and the world writes their
// pose to the transform after every step; setting the transform teleports them, and a moving parent
// does not drag them. Kinematic bodies follow their transform (or MovePosition / MoveRotation) and
// push dynamic bodies out of the way. Angles are degrees at this API; torques are N·m.
#include <cstdint>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Pose.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class Collider;
class PhysicsWorld;
struct BackendActor;

enum class ForceMode {
    Force,  // N, over the step (mass matters)
    Acceleration,  // m/s², over the step (mass does not)
    Impulse,  // N·s, at once (mass matters)
    VelocityChange,  // m/s, at once (mass does not)
};

// Continuous modes sweep a sphere fitted inside the body's shape along each step's motion; they apply
// to bodies made of one collider (projectiles, coins, debris), which is what moves fast enough to
// need them.
enum class CollisionDetectionMode {
    Discrete,  // positions checked once per step: fast, and thin walls can be tunnelled
    Continuous,  // motion swept each step, so fast small bodies stop at what they meet
    ContinuousSpeculative,  // the same sweep, for bodies that also turn fast
};

// Axes a body may not move along or turn about (world axes).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

class Rigidbody : public Behaviour {
    WY_COMPONENT(Rigidbody, Behaviour)
public:
    static void Reflect(TypeBuilder<Rigidbody>& t);
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass = 1.0f;  // kg
    float drag = 0.0f;  // linear damping, per second
    float angularDrag = 0.05f;  // angular damping, per second
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    // A small swept body whose exact resting place on detailed meshes does not matter (a coin) meets
    // their coarse twins, as discrete hulls and boxes do, in its sweep too: a sweep against every
    // triangle of a car's meshes costs far more than the twin's few hundred.
    bool coarseContacts = false;

    Vector3 velocity() const;  // m/s
    void SetVelocity(const Vector3& value);
    Vector3 angularVelocity() const;  // degrees per second about each world axis
    void SetAngularVelocity(const Vector3& degreesPerSecond);

    // The body's pose as the simulation has it (a pending MovePosition included).
    Vector3 position() const;
    Quaternion rotation() const;
    // Centre of mass from the colliders (uniform density), in the transform's frame and in the world.
    Vector3 centerOfMass() const { return _centerOfMass; }
    Vector3 worldCenterOfMass() const;

    // Forces act on the next physics step; a kinematic body ignores them. AddTorque takes N·m and
    // N·m·s; its Acceleration and VelocityChange modes take degrees per second (squared).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // A push away from `explosionPosition`: `explosionForce` there, falling linearly to nothing at
    // `explosionRadius`, measured to the nearest point of the body's colliders (its centre of mass
    // when it has none). The direction is taken from a centre moved down by `upwardsModifier`, which
    // lifts what it throws.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
        float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // Kinematic bodies move there over the next step (pushing what is in the way); a dynamic body
    // is teleported.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class BulletWorld;
    friend class CharacterJoint;
    struct Applied {
        float mass = -1.0f, drag = -1.0f, angularDrag = -1.0f, dt = -1.0f;
        bool useGravity = true;
        int constraints = -1;
        CollisionDetectionMode mode = CollisionDetectionMode::Discrete;
        float ccdRadius = -1.0f;
        bool coarseContacts = false;
    };

    PhysicsWorld* _world = nullptr;
    uint32_t _physicsId = 0;
    size_t _worldIndex = 0;
    BackendActor* _actor = nullptr;  // dynamic bodies only
    std::vector<Collider*> _children;  // the solid colliders it is built from
    bool _compoundDirty = true;
    bool _wasKinematic = false;
    Applied _applied;

    Vector3 _velocity;
    Vector3 _stepStartVelocity;  // for contact reports
    Vector3 _angularVelocity;  // rad/s
    bool _velocityDirty = false;
    bool _angularVelocityDirty = false;
    Vector3 _force, _acceleration, _impulse, _velocityChange;
    Vector3 _torque, _angularAcceleration, _angularImpulse, _angularVelocityChange;  // the last two rad-based
    bool _forcesPending = false;
    bool _hasMovePosition = false;
    bool _hasMoveRotation = false;
    Vector3 _movePosition;
    Quaternion _moveRotation = Quaternion::identity();
    bool _sleepRequested = false;
    bool _wakeRequested = false;

    Pose _frame;  // the transform's pose as the simulation has it
    Vector3 _centerOfMass;
    uint64_t _writtenVersion = UINT64_MAX;
    Vector3 _writtenLocalPosition;
    Quaternion _writtenLocalRotation;
    const void* _writtenParent = nullptr;
    bool _kinematicPoseKnown = false;
    int _layer = 0;
};

}  // namespace platform
