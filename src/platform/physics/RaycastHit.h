#pragma once
// What a ray hit: where, the surface normal there, how far along the ray, and which collider.
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    // The body the collider moves with (null for a static collider).
    Rigidbody* rigidbody = nullptr;
    // The body's transform when there is one, else the collider's.
    Transform* transform = nullptr;
    // For a mesh collider: the triangle hit (an index into the mesh's triangles, every sub-mesh in
    // order) and the mesh's texture coordinate interpolated there. -1 and (0, 0) otherwise.
    int triangleIndex = -1;
    Vector2 textureCoord;
    // Weights of the hit triangle's three corners at the hit point (mesh colliders only).
    Vector3 barycentricCoordinate;
};

}  // namespace platform
