#pragma once
// What a contact callback receives: the other side of the contact, the contact points, and how hard
// the two met. Pointers read from live objects at delivery; an object destroyed meanwhile reads null.
#include <vector>

#include "platform/math/Vector3.h"

namespace platform {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vector3 point;
    // Unit normal pushing this side away from the other.
    Vector3 normal;
    // Distance between the surfaces at this point; negative while they overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;  // the other collider
    Rigidbody* rigidbody = nullptr;  // the other's body (null when it is static)
    GameObject* gameObject = nullptr;  // the other's body's object, else the other collider's
    Transform* transform = nullptr;  // that object's transform
    std::vector<ContactPoint> contacts;
    // Velocity of the other side relative to this one, as the step began.
    Vector3 relativeVelocity;
    // Total impulse the step's contact resolution applied to this side (N·s).
    Vector3 impulse;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

}  // namespace platform
