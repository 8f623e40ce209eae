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
    // Corners a moving hull keeps at most. Contacts between faces (the cheap, steady kind) need hulls
    // this small, and every support query of the narrow phase walks every corner.
    static constexpr size_t MAX_HULL_CORNERS = 64;

    // A new shape for the geometry, centred on the geometry's origin; null for empty geometry.
    // The caller owns it and frees it with Destroy.
    static btCollisionShape* Create(const ColliderShape& shape);
    static void Destroy(btCollisionShape* shape);
    // A triangle mesh shape made from `geometry` before its vertices moved in place: takes them,
    // refitting its tree over lo..hi (geometry-relative). False for any other shape.
    static bool Refit(btCollisionShape* shape, const ColliderShape& geometry, const Vector3& lo, const Vector3& hi);
    // The triangle mesh shape of a triangle mesh's coarse twin; null when it has none.
    static btCollisionShape* CreateStandIn(const ColliderShape& geometry);
    // A twin made by CreateStandIn takes its corners as they are now in `geometry`.
    static bool RefitStandIn(btCollisionShape* standIn, const ColliderShape& geometry);
    // The shape to clip contacts face against face with, when `shape` has faces for it (boxes, hulls
    // of up to a few dozen corners, a mesh's triangles); null otherwise. Same geometry, same margin.
    static const btConvexShape* FacedShape(const btCollisionShape* shape);
    // The convex hull of `points`: its corners, and triangles over them (three indices each) facing
    // outwards. With `maxCorners`, a hull with more corners keeps the ones that stand out most (taken
    // in rounds, those farthest outside the hull of the ones chosen before first), so it lies inside
    // the full hull and stays close to it. False when the points span no volume.
    static bool ConvexHull(
        const std::vector<Vector3>& points, std::vector<Vector3>& vertices, std::vector<int>& triangles, size_t maxCorners = 0);
    // The `maxCorners` points (of `points`) whose hull comes closest to theirs, as above; the points
    // themselves when there are no more.
    static std::vector<Vector3> SimplifiedCorners(const std::vector<Vector3>& points, size_t maxCorners);
};

}  // namespace platform
