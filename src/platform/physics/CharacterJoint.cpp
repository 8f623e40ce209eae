/*
 * Ties two simulated bodies together with a Bullet constraint and takes it away when either stops
 * being simulated. Each fixed step decides whether to release, join or leave things alone, so
 * joining needs no other trigger. The bind pose is captured once and reused by later joins. The
 * link record is shared with the constraint through its user pointer, so whichever side deletes
 * the constraint first clears it for the other.
 */
#include "platform/physics/CharacterJoint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/JointLink.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"

namespace platform {

WY_REGISTER(CharacterJoint)

namespace {

btTransform ToBt(const Pose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
        btVector3(p.position.x, p.position.y, p.position.z));
}

Pose FromBt(const btTransform& t) {
    btQuaternion q = t.getRotation();
    btVector3 o = t.getOrigin();
    return Pose{Vector3(o.x(), o.y(), o.z()), Quaternion(q.x(), q.y(), q.z(), q.w())};
}

Pose PoseOf(const Transform* t) { return Pose{t->position(), t->rotation()}; }

// Tiny, infinite or NaN vectors give the fallback, which is returned without being normalised.
Vector3 Unit(const Vector3& v, const Vector3& fallback) {
    float m = v.magnitude();
    return m > 1e-6f && std::isfinite(m) ? v / m : fallback;
}

// A non-finite angle counts as 0 before clamping, so NaN with a range of 1 to 170 becomes 1
// degree.
float Radians(float degrees, float lo, float hi) {
    return Mathf::Clamp(std::isfinite(degrees) ? degrees : 0.0f, lo, hi) * Mathf::Deg2Rad;
}

}  // namespace

void DropJointsOf(btDiscreteDynamicsWorld& world, btRigidBody& body) {
    // Runs backwards because removing a constraint also takes it out of this list.
    for (int i = body.getNumConstraintRefs() - 1; i >= 0; --i) {
        btTypedConstraint* c = body.getConstraintRef(i);
        auto* link = static_cast<JointLink*>(c->getUserConstraintPtr());
        world.removeConstraint(c);
        // Without this the joint's own Release would delete the constraint a second time.
        if (link && link->constraint == c) link->constraint = nullptr;
        delete c;
    }
}

void CharacterJoint::Reflect(TypeBuilder<CharacterJoint>& t) {
    t.Field("connectedBody", &CharacterJoint::connectedBody)
        .Field("axis", &CharacterJoint::axis)
        .Field("swingAxis", &CharacterJoint::swingAxis)
        .Field("swingLimit", &CharacterJoint::swingLimit)
        .Field("twistLimit", &CharacterJoint::twistLimit)
        .Field("hinge", &CharacterJoint::hinge)
        .Field("lowLimit", &CharacterJoint::lowLimit)
        .Field("highLimit", &CharacterJoint::highLimit);
}

CharacterJoint::CharacterJoint() : _link(std::make_unique<JointLink>()) {}

CharacterJoint::~CharacterJoint() { Release(); }

bool CharacterJoint::isJoined() const { return _link->constraint != nullptr; }

Pose CharacterJoint::AnchorInThis() const {
    // Bullet twists a cone about its frame's x and turns a hinge about its frame's z.
    Vector3 twist = Unit(axis, Vector3::up());
    // Only the part of the swing axis perpendicular to the twist counts. If the two are parallel,
    // any perpendicular will do: with both along Z this cross product is zero too, and the next
    // line yields Y.
    Vector3 side = Unit(swingAxis - twist * Vector3::Dot(swingAxis, twist), Vector3::Cross(twist, Vector3::forward()));
    if (side.sqrMagnitude() < 0.5f) side = Unit(Vector3::Cross(twist, Vector3::right()), Vector3::forward());
    Quaternion frame = hinge ? Quaternion::LookRotation(side, Vector3::Cross(side, twist))
                             : Quaternion::LookRotation(Vector3::Cross(twist, side), side);
    return Pose{Vector3::zero(), frame};
}

void CharacterJoint::Awake() {
    // The bind pose: where the anchor sits against the parent bone, for every later join.
    if (connectedBody) {
        // With an unrotated parent at height 1 and the limb at 1.5, the stored anchor position is
        // (0, 0.5, 0).
        _anchorInConnected = PoseOf(connectedBody->transform()).Inverse() * (PoseOf(transform()) * AnchorInThis());
        _anchored = true;
    }
}

void CharacterJoint::FixedUpdate() {
    Rigidbody* self = GetComponent<Rigidbody>();
    Rigidbody* other = connectedBody.get();
    bool simulated = self && other && !self->isKinematic && !other->isKinematic && self->_actor && other->_actor &&
        self->_world && self->_world == other->_world;
    if (!simulated) {
        Release();
        return;
    }
    BulletWorld& backend = self->_world->backend();
    const btRigidBody* a = backend.NativeBody(other->_actor);
    const btRigidBody* b = backend.NativeBody(self->_actor);
    // A rebuilt body has a new Bullet object, so a constraint on the old one must go first.
    if (isJoined() && (_link->a != a || _link->b != b)) Release();
    if (!isJoined()) Join();
}

void CharacterJoint::Join() {
    Rigidbody* self = GetComponent<Rigidbody>();
    Rigidbody* other = connectedBody.get();
    // Covers a connected body assigned after waking: the pose at the first join then serves as the
    // bind pose.
    if (!_anchored) Awake();
    BulletWorld& backend = self->_world->backend();
    btRigidBody* parent = backend.NativeBody(other->_actor);
    btRigidBody* child = backend.NativeBody(self->_actor);
    if (!parent || !child || parent == child) return;
    // Anchor frames in each Bullet body's own frame (its centre of mass may sit off the transform).
    Pose inParent = FromBt(parent->getWorldTransform()).Inverse() * PoseOf(other->transform()) * _anchorInConnected;
    // The parent's side uses the bind pose and this side the current one, so a limb already swung
    // 30 degrees starts 30 degrees into its limit.
    Pose inChild = FromBt(child->getWorldTransform()).Inverse() * PoseOf(transform()) * AnchorInThis();
    btTypedConstraint* constraint = nullptr;
    if (hinge) {
        auto* h = new btHingeConstraint(*parent, *child, ToBt(inParent), ToBt(inChild));
        float lo = Radians(lowLimit, -179.0f, 179.0f), hi = Radians(highLimit, -179.0f, 179.0f);
        // Sorted because Bullet treats a lower limit above the upper one as no limit.
        h->setLimit(std::min(lo, hi), std::max(lo, hi), 0.9f, 0.3f, 1.0f);
        constraint = h;
    } else {
        auto* c = new btConeTwistConstraint(*parent, *child, ToBt(inParent), ToBt(inChild));
        float swing = Radians(swingLimit, 1.0f, 170.0f);
        c->setLimit(swing, swing, Radians(twistLimit, 1.0f, 170.0f), 0.9f, 0.3f, 1.0f);
        constraint = c;
    }
    constraint->setUserConstraintPtr(_link.get());
    btDiscreteDynamicsWorld* world = backend.NativeWorld();
    // The flag also registers the constraint with both bodies, which is how DropJointsOf finds it.
    world->addConstraint(constraint, true);  // true: the two bodies do not collide
    _link->world = world;
    _link->constraint = constraint;
    _link->a = parent;
    _link->b = child;
    // Sleeping bodies would not respond to the new constraint.
    parent->activate(true);
    child->activate(true);
}

// Safe to repeat: a cleared constraint makes it return at once. The world must still exist while
// one is set.
void CharacterJoint::Release() {
    if (!_link || !_link->constraint) return;
    _link->world->removeConstraint(_link->constraint);
    delete _link->constraint;
    _link->constraint = nullptr;
}

void CharacterJoint::OnDisable() { Release(); }

}  // namespace platform
