#pragma once
// The separating-axis search between two convex polyhedra that face contacts are clipped along.
// It tries the same axes in the same order as Bullet's own search (the faces of the first, those of
// the second, then the cross products of their edges) and keeps the same one, but places each
// polyhedron's corners in the world once per search instead of once for every axis it tries: against
// a platform's or a part's outline that is most of a contact's cost.
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btDiscreteCollisionDetectorInterface.h>
#include <LinearMath/btTransform.h>

namespace platform {

class BulletSeparatingAxis {
public:
    // False when some axis separates a and b. Otherwise `axis` is the one along which they overlap
    // least, pointing from b's centre towards a's; when that is the cross product of two edges, the
    // two edges' nearest points are also added to `out` as a contact (as Bullet's search does).
    static bool Find(const btConvexPolyhedron& a, const btTransform& poseA, const btConvexPolyhedron& b, const btTransform& poseB,
        btVector3& axis, btDiscreteCollisionDetectorInterface::Result& out);
};

}  // namespace platform
