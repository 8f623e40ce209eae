#pragma once
// The Bullet constraint behind a CharacterJoint, and how it leaves the world with either of its
// bodies: a body's actor can be rebuilt or dropped at any step (it turned kinematic, its colliders
// changed), and a constraint must never outlive a body it holds.
class btDiscreteDynamicsWorld;
class btRigidBody;
class btTypedConstraint;

namespace platform {

struct JointLink {
    btDiscreteDynamicsWorld* world = nullptr;
    btTypedConstraint* constraint = nullptr;  // null: not joined
    const btRigidBody* a = nullptr;
    const btRigidBody* b = nullptr;
};

// Removes and deletes every joint constraint on `body`, marking their links unjoined. Called by the
// backend before a body goes.
void DropJointsOf(btDiscreteDynamicsWorld& world, btRigidBody& body);

}  // namespace platform
