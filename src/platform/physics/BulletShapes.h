#pragma once
// Bullet collision shapes built from the engine's collider geometry, and the convex hull routine
// that geometry is built with. The Bullet headers stay in the .cpp; callers see engine types only.
#include <vector>

#include "platform/math/Vector3.h"

class btCollisionShape;
class btConvexShape;

namespace platform {

struct ColliderShape;

class BulletShapes {
public:
    // A new shape for the geometry, centred on the geometry's origin; null for empty geometry.
    // The caller owns it and frees it with Destroy.
    static btCollisionShape* Create(const ColliderShape& shape);
    static void Destroy(btCollisionShape* shape);
    // The shape to clip contacts face against face with, when `shape` has faces for it (boxes, hulls
    // of up to a few dozen corners, a mesh's triangles); null otherwise. Same geometry, same margin.
    static const btConvexShape* FacedShape(const btCollisionShape* shape);
    // The convex hull of `points`: its corners, and triangles over them (three indices each) facing
    // outwards. False when the points span no volume.
    static bool ConvexHull(const std::vector<Vector3>& points, std::vector<Vector3>& vertices,
                           std::vector<int>& triangles);
};

}  // namespace platform
