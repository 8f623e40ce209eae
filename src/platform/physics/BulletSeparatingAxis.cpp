#include "platform/physics/BulletSeparatingAxis.h"

#include <cfloat>
#include <vector>

namespace platform {
namespace {

// A polyhedron's corners where its pose puts them.
struct PlacedCorners {
    std::vector<btVector3> corners;

    void Place(const btConvexPolyhedron& polyhedron, const btTransform& pose) {
        corners.resize(static_cast<size_t>(polyhedron.m_vertices.size()));
        for (int i = 0; i < polyhedron.m_vertices.size(); ++i) corners[static_cast<size_t>(i)] = pose * polyhedron.m_vertices[i];
    }

    // The span of the corners along `direction`, and the first corner met at either end.
    void Span(const btVector3& direction, btScalar& low, btScalar& high, btVector3& atLow, btVector3& atHigh) const {
        low = FLT_MAX;
        high = -FLT_MAX;
        for (const btVector3& corner : corners) {
            btScalar along = corner.dot(direction);
            if (along < low) {
                low = along;
                atLow = corner;
            }
            if (along > high) {
                high = along;
                atHigh = corner;
            }
        }
        if (low > high) {  // no corners
            btSwap(low, high);
            btSwap(atLow, atHigh);
        }
    }
};

// How deep a and b overlap along `direction`, and the corner of each that bounds the overlap; false
// when they do not overlap along it.
bool Overlap(const PlacedCorners& a, const PlacedCorners& b, const btVector3& direction, btScalar& depth, btVector3& cornerA,
    btVector3& cornerB) {
    btScalar lowA, highA, lowB, highB;
    btVector3 atLowA, atHighA, atLowB, atHighB;
    a.Span(direction, lowA, highA, atLowA, atHighA);
    b.Span(direction, lowB, highB, atLowB, atHighB);
    if (highA < lowB || highB < lowA) return false;
    btScalar aAhead = highA - lowB, bAhead = highB - lowA;
    if (aAhead < bAhead) {
        depth = aAhead;
        cornerA = atHighA;
        cornerB = atLowB;
    } else {
        depth = bAhead;
        cornerA = atLowA;
        cornerB = atHighB;
    }
    return true;
}

// Less than a and b overlap along `direction` at the least: the boxes (or balls) each polyhedron
// knows it holds about its centre overlap this much. An axis where that is already deeper than the
// least overlap found cannot be the answer, nor separate them, so it need not be tried.
btScalar InnerOverlap(const btConvexPolyhedron& a, const btTransform& poseA, const btConvexPolyhedron& b,
    const btTransform& poseB, const btVector3& towardsA, const btVector3& direction) {
    auto reach = [&](const btConvexPolyhedron& polyhedron, const btTransform& pose) {
        btVector3 local = direction * pose.getBasis();  // in the polyhedron's frame
        btScalar box = btFabs(local.x()) * polyhedron.m_extents.x() + btFabs(local.y()) * polyhedron.m_extents.y() +
            btFabs(local.z()) * polyhedron.m_extents.z();
        return box > polyhedron.m_radius ? box : polyhedron.m_radius;
    };
    btScalar inner = reach(a, poseA) + reach(b, poseB);
    btScalar along = towardsA.dot(direction);
    return btMin(inner + along, inner - along);
}

bool Parallel(const btVector3& cross) {
    return btFabs(cross.x()) <= 1e-6 && btFabs(cross.y()) <= 1e-6 && btFabs(cross.z()) <= 1e-6;
}

// The nearest points of the lines along two edges (unit directions), through the corners that bound
// their overlap, as a contact on b pushing towards a.
void AddEdgeContact(const btVector3& onA, const btVector3& alongA, const btVector3& onB, const btVector3& alongB,
    const btVector3& towardsA, btDiscreteCollisionDetectorInterface::Result& out) {
    btVector3 between = onB - onA;
    btScalar cosine = alongA.dot(alongB);
    btScalar reachA = alongA.dot(between), reachB = alongB.dot(between);
    btScalar denominator = 1.0f - cosine * cosine;
    btScalar atA = denominator == 0.0f ? btScalar(0) : (reachA - reachB * cosine) / denominator;
    btScalar atB = atA * cosine - reachB;
    btVector3 offsetA = alongA * atA, offsetB = alongB * atB;
    btVector3 gap = between - offsetA + offsetB;
    btScalar length2 = gap.length2();
    if (length2 <= SIMD_EPSILON) return;
    btScalar length = btSqrt(length2);
    gap *= 1.f / length;
    if (gap.dot(towardsA) < 0.f) gap *= -1.f;
    out.addContactPoint(gap, onB + offsetB, -length);
}

}  // namespace

bool BulletSeparatingAxis::Find(const btConvexPolyhedron& a, const btTransform& poseA, const btConvexPolyhedron& b,
    const btTransform& poseB, btVector3& axis, btDiscreteCollisionDetectorInterface::Result& out) {
    // Kept from call to call so that placing the corners allocates nothing once warm.
    thread_local PlacedCorners placedA, placedB;
    placedA.Place(a, poseA);
    placedB.Place(b, poseB);
    const btVector3 towardsA = poseA * a.m_localCenter - poseB * b.m_localCenter;
    btScalar least = FLT_MAX;
    btScalar depth = 0;
    btVector3 cornerA, cornerB;

    auto tryFaces = [&](const btConvexPolyhedron& polyhedron, const btTransform& pose) {
        for (int i = 0; i < polyhedron.m_faces.size(); ++i) {
            const btScalar* plane = polyhedron.m_faces[i].m_plane;
            btVector3 normal = pose.getBasis() * btVector3(plane[0], plane[1], plane[2]);
            if (towardsA.dot(normal) < 0) normal *= -1.f;
            if (InnerOverlap(a, poseA, b, poseB, towardsA, normal) > least) continue;
            if (!Overlap(placedA, placedB, normal, depth, cornerA, cornerB)) return false;
            if (depth < least) {
                least = depth;
                axis = normal;
            }
        }
        return true;
    };
    if (!tryFaces(a, poseA) || !tryFaces(b, poseB)) return false;

    bool edgePair = false;
    btVector3 edgeA, edgeB, edgeCornerA(0, 0, 0), edgeCornerB(0, 0, 0);
    for (int i = 0; i < a.m_uniqueEdges.size(); ++i) {
        const btVector3 alongA = poseA.getBasis() * a.m_uniqueEdges[i];
        for (int j = 0; j < b.m_uniqueEdges.size(); ++j) {
            const btVector3 alongB = poseB.getBasis() * b.m_uniqueEdges[j];
            btVector3 normal = alongA.cross(alongB);
            if (Parallel(normal)) continue;
            normal.normalize();
            if (towardsA.dot(normal) < 0) normal *= -1.f;
            if (InnerOverlap(a, poseA, b, poseB, towardsA, normal) > least) continue;
            if (!Overlap(placedA, placedB, normal, depth, cornerA, cornerB)) return false;
            if (depth < least) {
                least = depth;
                axis = normal;
                edgePair = true;
                edgeA = alongA;
                edgeB = alongB;
                edgeCornerA = cornerA;
                edgeCornerB = cornerB;
            }
        }
    }
    if (edgePair) AddEdgeContact(edgeCornerA, edgeA, edgeCornerB, edgeB, towardsA, out);
    if (towardsA.dot(axis) < 0.0f) axis = -axis;
    return true;
}

}  // namespace platform
