/*
 * Buffers what callers ask of a body until the physics world picks it up. Velocity and move
 * setters store a value and raise a flag, while forces and torques add up in one accumulator per
 * mode. Sleep and wake requests go straight to the backend when an actor exists and are otherwise
 * held as flags. Angular velocity is kept in radians and converted to and from degrees at the
 * accessors.
 */
#include "platform/physics/Rigidbody.h"

#include <limits>

#include "platform/math/Mathf.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace platform {

WY_REGISTER(Rigidbody)

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Field("collisionDetectionMode", &Rigidbody::collisionDetectionMode);
}

Rigidbody::~Rigidbody() {
    // The world holds raw pointers to its bodies, so one destroyed while registered has to be
    // taken out first.
    if (_world) _world->RemoveBody(this);
}

void Rigidbody::OnEnable() {
    GameObject* go = gameObject();
    if (go && go->scene()) go->scene()->GetSystem<PhysicsWorld>().AddBody(this);
}

void Rigidbody::OnDisable() {
    if (_world) _world->RemoveBody(this);
}

Vector3 Rigidbody::velocity() const { return _velocity; }

void Rigidbody::SetVelocity(const Vector3& value) {
    _velocity = value;
    // velocity() already returns the new value; the flag marks it as set by code.
    _velocityDirty = true;
}

Vector3 Rigidbody::angularVelocity() const { return _angularVelocity * Mathf::Rad2Deg; }

void Rigidbody::SetAngularVelocity(const Vector3& degreesPerSecond) {
    _angularVelocity = degreesPerSecond * Mathf::Deg2Rad;
    _angularVelocityDirty = true;
}

Vector3 Rigidbody::position() const {
    // A pending move wins over the simulated pose, so a read straight after MovePosition returns
    // the target. Without an actor the transform decides.
    if (_hasMovePosition) return _movePosition;
    if (_actor) return _frame.position;
    return transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (_hasMoveRotation) return _moveRotation;
    if (_actor) return _frame.rotation;
    return transform()->rotation();
}

Vector3 Rigidbody::worldCenterOfMass() const { return Pose{position(), rotation()}.TransformPoint(_centerOfMass); }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // Forces given while the body has no world or is kinematic are dropped, not saved for later.
    if (!_world || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: _force += force; break;
        case ForceMode::Acceleration: _acceleration += force; break;
        case ForceMode::Impulse: _impulse += force; break;
        case ForceMode::VelocityChange: _velocityChange += force; break;
    }
    _forcesPending = true;
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!_world || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: _torque += torque; break;
        // Only the mass-free modes are angles: 180 degrees per second squared is stored as about
        // 3.14.
        case ForceMode::Acceleration: _angularAcceleration += torque * Mathf::Deg2Rad; break;
        case ForceMode::Impulse: _angularImpulse += torque; break;
        case ForceMode::VelocityChange: _angularVelocityChange += torque * Mathf::Deg2Rad; break;
    }
    _forcesPending = true;
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (!_world || isKinematic) return;
    AddForce(force, mode);
    // The lever arm starts at the centre of mass, so a force applied exactly there adds no torque.
    Vector3 arm = position - worldCenterOfMass();
    switch (mode) {
        case ForceMode::Force: _torque += Vector3::Cross(arm, force); break;
        case ForceMode::Impulse: _angularImpulse += Vector3::Cross(arm, force); break;
        // The mass-free modes act as the force that would give that change to this mass.
        case ForceMode::Acceleration: _torque += Vector3::Cross(arm, force * mass); break;
        // With mass 2, a velocity change of 3 becomes an impulse of 6 before the cross product.
        case ForceMode::VelocityChange: _angularImpulse += Vector3::Cross(arm, force * mass); break;
    }
}

void Rigidbody::AddExplosionForce(
    float explosionForce, const Vector3& explosionPosition, float explosionRadius, float upwardsModifier, ForceMode mode) {
    // Rejecting a zero radius here also protects the division below.
    if (!_world || isKinematic || explosionRadius <= 0.0f) return;
    Vector3 center = worldCenterOfMass();
    Vector3 nearest = center;
    float distance = std::numeric_limits<float>::infinity();
    // The solid colliders this body moves with (before its first step they are not gathered yet).
    std::vector<Collider*> colliders;
    for (Collider* c : GetComponentsInChildren<Collider>())
        if (!c->isTrigger && c->isActiveAndEnabled() && c->attachedRigidbody() == this) colliders.push_back(c);
    for (Collider* c : colliders) {
        Vector3 q = c->ClosestPoint(explosionPosition);
        float d = Vector3::Distance(q, explosionPosition);
        if (d < distance) {
            distance = d;
            nearest = q;
        }
    }
    if (colliders.empty()) distance = Vector3::Distance(center, explosionPosition);
    // Past this check the strength keeps the sign of explosionForce: force 100, radius 10 and
    // distance 4 give 60.
    if (distance >= explosionRadius) return;
    float strength = explosionForce * (1.0f - distance / explosionRadius);
    // Lowering the origin only tilts the direction; the falloff was already measured from the real
    // position.
    Vector3 from = explosionPosition - Vector3::up() * upwardsModifier;
    Vector3 direction = (nearest - from).normalized();
    // The nearest point can coincide with the lowered origin, leaving no direction, so the centre
    // of mass is tried next.
    if (direction == Vector3::zero()) direction = (center - from).normalized();
    if (direction == Vector3::zero()) direction = Vector3::up();  // dead centre: straight up
    AddForce(direction * strength, mode);
}

void Rigidbody::MovePosition(const Vector3& value) {
    _movePosition = value;
    _hasMovePosition = true;
}

void Rigidbody::MoveRotation(const Quaternion& value) {
    _moveRotation = value.normalized();
    _hasMoveRotation = true;
}

void Rigidbody::Sleep() {
    _velocity = Vector3::zero();
    _angularVelocity = Vector3::zero();
    // Clearing the flags drops velocities set before this call, so they are not left pending on a
    // sleeping body.
    _velocityDirty = _angularVelocityDirty = false;
    _wakeRequested = false;
    if (_world && _actor) {
        _world->backend().Sleep(_actor);
        _sleepRequested = false;
    } else {
        _sleepRequested = true;
    }
}

void Rigidbody::WakeUp() {
    // Sleep and WakeUp each cancel the other's pending request, so the last call wins.
    _sleepRequested = false;
    if (_world && _actor)
        _world->backend().WakeUp(_actor);
    else
        _wakeRequested = true;
}

bool Rigidbody::IsSleeping() const {
    if (_world && _actor) return _world->backend().IsSleeping(_actor);
    // Without an actor the answer is just whether a sleep is pending.
    return _sleepRequested;
}

}  // namespace platform
