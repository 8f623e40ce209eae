#include "platform/physics/BulletShapes.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <btBulletDynamicsCommon.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "platform/physics/ColliderShape.h"
#include "platform/physics/Physics.h"

namespace platform {
namespace {

// The data a triangle mesh shape points into, built before the shape (base classes construct first).
struct MeshStorage {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
    MeshStorage(const std::vector<Vector3>& points, const std::vector<int>& triangles) : indices(triangles) {
        vertices.reserve(points.size() * 3);
        for (const Vector3& p : points) {
            vertices.push_back(p.x);
            vertices.push_back(p.y);
            vertices.push_back(p.z);
        }
        array.addIndexedMesh(MakeIndexedMesh(), PHY_INTEGER);
    }
    btIndexedMesh MakeIndexedMesh() {
        btIndexedMesh m;
        m.m_numTriangles = static_cast<int>(indices.size() / 3);
        m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        m.m_triangleIndexStride = 3 * sizeof(int);
        m.m_numVertices = static_cast<int>(vertices.size() / 3);
        m.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        m.m_vertexStride = 3 * sizeof(btScalar);
        m.m_indexType = PHY_INTEGER;
        m.m_vertexType = PHY_FLOAT;
        return m;
    }
};

class MeshShape : private MeshStorage, public btBvhTriangleMeshShape {
public:
    MeshShape(const std::vector<Vector3>& points, const std::vector<int>& triangles)
            : MeshStorage(points, triangles), btBvhTriangleMeshShape(&array, true, true) {}

    // The vertices moved in place (same count): the tree's boxes over lo..hi are refitted, or the
    // whole tree when that box leaves the mesh's box. Bullet's partial refit updates the subtrees it
    // touches but not the few levels above them, which would keep rays and contacts out of whatever
    // the mesh grew into (a tyre swelling, a panel dented outwards).
    void Refit(const std::vector<Vector3>& points, const btVector3& lo, const btVector3& hi) {
        if (points.size() * 3 != vertices.size()) return;
        for (size_t i = 0; i < points.size(); ++i) {
            vertices[3 * i] = points[i].x;
            vertices[3 * i + 1] = points[i].y;
            vertices[3 * i + 2] = points[i].z;
        }
        const btVector3& boxMin = getLocalAabbMin();
        const btVector3& boxMax = getLocalAabbMax();
        bool inside = lo.x() >= boxMin.x() && lo.y() >= boxMin.y() && lo.z() >= boxMin.z() && hi.x() <= boxMax.x() &&
            hi.y() <= boxMax.y() && hi.z() <= boxMax.z();
        if (inside) {
            partialRefitTree(lo, hi);
            return;
        }
        btVector3 newMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), newMax = -newMin;
        for (size_t i = 0; i < points.size(); ++i) {
            btVector3 p(points[i].x, points[i].y, points[i].z);
            newMin.setMin(p);
            newMax.setMax(p);
        }
        refitTree(newMin, newMax);
    }
};

// A hull with a twin that also knows its faces, as the mesh has them (before the margin shrink), for
// contacts clipped face against face. The faces sit on the twin so that contacts between two moving
// hulls keep Bullet's cheaper point-at-a-time manifold: only contacts against world geometry clip.
class HullShape : public btConvexHullShape {
public:
    std::unique_ptr<btConvexHullShape> faced;
};

// Hulls with more corners than this get no faces: finding the contact plane between faces costs
// their edge count squared, every step.
constexpr size_t MAX_FACED_CORNERS = 64;
// The faces a hull's contacts are clipped with come from its outline simplified to this many
// corners: a loose part lying on a mesh clips against each triangle it touches every step, at a
// cost that grows with the square of its corners.
constexpr size_t CLIPPED_CORNERS = 16;

std::unique_ptr<btConvexHullShape> FacedTwin(const btConvexHullShape& hull, const std::vector<Vector3>& surface) {
    if (surface.size() < 4 || surface.size() > MAX_FACED_CORNERS) return nullptr;
    btConvexHullShape outline;
    for (const Vector3& p : surface) outline.addPoint(btVector3(p.x, p.y, p.z), false);
    outline.recalcLocalAabb();
    if (!outline.initializePolyhedralFeatures() || !outline.getConvexPolyhedron()) return nullptr;
    btConvexPolyhedron faces = *outline.getConvexPolyhedron();
    if (faces.m_faces.size() < 4) return nullptr;
    auto twin = std::make_unique<btConvexHullShape>();
    for (int i = 0; i < hull.getNumPoints(); ++i) twin->addPoint(hull.getUnscaledPoints()[i], false);
    twin->setMargin(hull.getMargin());
    twin->recalcLocalAabb();
    twin->setPolyhedralFeatures(faces);
    return twin;
}

// A box's faces, as Bullet finds them, made once for each size and margin: finding them searches the
// box for an inner box at the cost of thousands of plane tests, and a level makes hundreds of boxes of
// a few sizes (coins, glass pieces, stuck and bounced weapons).
void GiveBoxFaces(btBoxShape& box) {
    using Key = std::array<float, 4>;
    static std::mutex guard;
    static std::map<Key, btConvexPolyhedron> known;
    constexpr size_t MAX_KNOWN = 256;
    const btVector3 half = box.getHalfExtentsWithMargin();
    const Key key{half.x(), half.y(), half.z(), box.getMargin()};
    std::lock_guard<std::mutex> lock(guard);
    auto it = known.find(key);
    if (it == known.end()) {
        if (!box.initializePolyhedralFeatures() || !box.getConvexPolyhedron()) return;
        if (known.size() >= MAX_KNOWN) known.clear();
        known.emplace(key, *box.getConvexPolyhedron());
        return;
    }
    box.setPolyhedralFeatures(it->second);
}

// Collision margins: Bullet's default of 4 cm would round small debris off entirely.
float MarginFor(float smallestHalfExtent, float largest) { return std::clamp(0.2f * smallestHalfExtent, 0.0005f, largest); }

}  // namespace

btCollisionShape* BulletShapes::Create(const ColliderShape& s) {
    switch (s.kind) {
        case ShapeKind::None: return nullptr;
        case ShapeKind::Box: {
            auto* box = new btBoxShape(btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z));
            box->setMargin(MarginFor(std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z}), 0.04f));
            // Its faces (Bullet builds a box's corners with the margin, so they are the true box).
            GiveBoxFaces(*box);
            return box;
        }
        case ShapeKind::Sphere: return new btSphereShape(s.radius);
        case ShapeKind::Capsule:
            if (s.axis == 0) return new btCapsuleShapeX(s.radius, 2.0f * s.halfHeight);
            if (s.axis == 2) return new btCapsuleShapeZ(s.radius, 2.0f * s.halfHeight);
            return new btCapsuleShape(s.radius, 2.0f * s.halfHeight);
        case ShapeKind::ConvexMesh: {
            // Bullet grows a hull by its margin: build it from the hull shrunk by as much, so the
            // surface stays where the mesh is (with slightly rounded edges). Shrinking cuts every
            // corner into several, so the shrunk hull is simplified again to stay small.
            Vector3 half = (s.localMax - s.localMin) * 0.5f;
            float margin = s.faces.empty() ? 0.0f : MarginFor(std::min({half.x, half.y, half.z}) * 0.5f, 0.01f);
            std::vector<btScalar> coords;
            for (const Vector3& p : s.points) coords.insert(coords.end(), {p.x, p.y, p.z});
            btConvexHullComputer shrunk;
            float shrink = 0.0f;
            if (margin > 0.0f)
                shrink = shrunk.compute(
                    coords.data(), static_cast<int>(3 * sizeof(btScalar)), static_cast<int>(s.points.size()), margin, 0.25f);
            auto* hull = new HullShape();
            if (shrink > 0.0f && shrunk.vertices.size() >= 4) {
                std::vector<Vector3> corners;
                for (int i = 0; i < shrunk.vertices.size(); ++i)
                    corners.emplace_back(shrunk.vertices[i].x(), shrunk.vertices[i].y(), shrunk.vertices[i].z());
                if (!Physics::fullDetail()) corners = SimplifiedCorners(corners, MAX_HULL_CORNERS);
                for (const Vector3& p : corners) hull->addPoint(btVector3(p.x, p.y, p.z), false);
                hull->setMargin(shrink);
            } else {
                for (const Vector3& p : s.points) hull->addPoint(btVector3(p.x, p.y, p.z), false);
                hull->setMargin(0.001f);
            }
            hull->recalcLocalAabb();
            if (!s.faces.empty())
                hull->faced = FacedTwin(*hull, Physics::fullDetail() ? s.points : SimplifiedCorners(s.points, CLIPPED_CORNERS));
            return hull;
        }
        case ShapeKind::TriangleMesh: return new MeshShape(s.points, s.triangles);
    }
    return nullptr;
}

void BulletShapes::Destroy(btCollisionShape* shape) { delete shape; }

bool BulletShapes::Refit(btCollisionShape* shape, const ColliderShape& geometry, const Vector3& lo, const Vector3& hi) {
    auto* mesh = dynamic_cast<MeshShape*>(shape);
    if (!mesh || geometry.kind != ShapeKind::TriangleMesh) return false;
    mesh->Refit(geometry.points, btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z));
    return true;
}

btCollisionShape* BulletShapes::CreateStandIn(const ColliderShape& geometry) {
    if (geometry.kind != ShapeKind::TriangleMesh || geometry.standInTriangles.empty()) return nullptr;
    return new MeshShape(geometry.standInPoints, geometry.standInTriangles);
}

bool BulletShapes::RefitStandIn(btCollisionShape* standIn, const ColliderShape& geometry) {
    auto* mesh = dynamic_cast<MeshShape*>(standIn);
    if (!mesh || geometry.standInPoints.empty()) return false;
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const Vector3& p : geometry.standInPoints) {
        lo.setMin(btVector3(p.x, p.y, p.z));
        hi.setMax(btVector3(p.x, p.y, p.z));
    }
    mesh->Refit(geometry.standInPoints, lo, hi);
    return true;
}

const btConvexShape* BulletShapes::FacedShape(const btCollisionShape* shape) {
    if (!shape) return nullptr;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            return box->getConvexPolyhedron() ? box : nullptr;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            const auto* hull = dynamic_cast<const HullShape*>(shape);
            return hull ? hull->faced.get() : nullptr;
        }
        case TRIANGLE_SHAPE_PROXYTYPE: return static_cast<const btConvexShape*>(shape);
        default: return nullptr;
    }
}

namespace {

// The outward planes (unit normal, offset) of the hull of `corners`; false when they span no volume.
bool HullPlanes(const std::vector<btVector3>& corners, std::vector<btVector4>& planes) {
    planes.clear();
    btConvexHullComputer hull;
    hull.compute(&corners[0].x(), static_cast<int>(sizeof(btVector3)), static_cast<int>(corners.size()), 0, 0);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4) return false;
    btVector3 inside(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i) inside += hull.vertices[i];
    inside /= btScalar(hull.vertices.size());
    for (int f = 0; f < hull.faces.size(); ++f) {
        // Newell's normal over the face's loop: sound for faces of many corners, nearly flat ones too.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        btVector3 normal(0, 0, 0), centre(0, 0, 0);
        int count = 0;
        do {
            const btVector3& a = hull.vertices[e->getSourceVertex()];
            const btVector3& b = hull.vertices[e->getTargetVertex()];
            normal += btVector3(
                (a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()), (a.x() - b.x()) * (a.y() + b.y()));
            centre += a;
            ++count;
            e = e->getNextEdgeOfFace();
        } while (e != first);
        if (normal.length2() < SIMD_EPSILON * SIMD_EPSILON) continue;
        normal.normalize();
        centre /= btScalar(count);
        if (normal.dot(centre - inside) < 0) normal = -normal;
        planes.emplace_back(normal.x(), normal.y(), normal.z(), normal.dot(centre));
    }
    return planes.size() >= 4;
}

// Index of the point of `points` farthest along `direction`.
size_t Farthest(const std::vector<btVector3>& points, const btVector3& direction) {
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].dot(direction) > points[best].dot(direction)) best = i;
    return best;
}

// The first solid of four corners (indices into `source`, whose box is lo..hi): the two ends of the
// box's longest axis, the point farthest from their line, the one farthest from their plane. False
// when the points span no volume.
bool FirstSolid(const std::vector<btVector3>& source, const btVector3& lo, const btVector3& hi, size_t first[4]) {
    const btVector3 size = hi - lo;
    btVector3 along(0, 0, 0);
    along[size.maxAxis()] = 1;
    const size_t a = Farthest(source, along), b = Farthest(source, -along);
    const btVector3 line = (source[b] - source[a]).normalized();
    size_t c = a;
    btScalar far = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        btScalar d = (source[i] - source[a]).cross(line).length2();
        if (d > far) far = d, c = i;
    }
    const btVector3 normal = line.cross(source[c] - source[a]);
    if (normal.length2() < SIMD_EPSILON) return false;
    const size_t d0 = Farthest(source, normal), d1 = Farthest(source, -normal);
    const btScalar up = (source[d0] - source[a]).dot(normal), down = (source[a] - source[d1]).dot(normal);
    first[0] = a, first[1] = b, first[2] = c, first[3] = up >= down ? d0 : d1;
    return true;
}

// Each face of `planes` offers, of the points not yet taken that lie farther outside it than outside
// any other face (and by more than `hair`), the one farthest out. The offers come farthest first,
// ties by index, so the choice never depends on the sort.
void OffersOutside(const std::vector<btVector3>& source, const std::vector<char>& taken, const std::vector<btVector4>& planes,
    btScalar hair, std::vector<std::pair<btScalar, size_t>>& offers) {
    std::vector<std::pair<btScalar, size_t>> best(planes.size(), {hair, source.size()});
    for (size_t i = 0; i < source.size(); ++i) {
        if (taken[i]) continue;
        size_t face = planes.size();
        btScalar outside = hair;
        for (size_t f = 0; f < planes.size(); ++f) {
            const btVector4& q = planes[f];
            btScalar h = q.x() * source[i].x() + q.y() * source[i].y() + q.z() * source[i].z() - q.w();
            if (h > outside) outside = h, face = f;
        }
        if (face < planes.size() && outside > best[face].first) best[face] = {outside, i};
    }
    offers.clear();
    for (const auto& offer : best)
        if (offer.second < source.size()) offers.push_back(offer);
    std::sort(offers.begin(), offers.end(),
        [](const auto& x, const auto& y) { return x.first != y.first ? x.first > y.first : x.second < y.second; });
}

}  // namespace

std::vector<Vector3> BulletShapes::SimplifiedCorners(const std::vector<Vector3>& points, size_t maxCorners) {
    if (maxCorners < 4 || points.size() <= maxCorners) return points;
    std::vector<btVector3> source;
    source.reserve(points.size());
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const Vector3& p : points) {
        source.emplace_back(p.x, p.y, p.z);
        lo.setMin(source.back());
        hi.setMax(source.back());
    }
    std::vector<size_t> chosen;
    std::vector<char> taken(source.size(), 0);
    auto take = [&](size_t i) {
        if (taken[i]) return;
        taken[i] = 1;
        chosen.push_back(i);
    };
    size_t first[4];
    if (!FirstSolid(source, lo, hi, first)) return points;
    for (size_t i : first) take(i);
    if (chosen.size() < 4) return points;

    // Then in rounds: each face of the hull chosen so far offers the point farthest outside it, and the
    // farthest offers are taken, until none is outside by more than a hair or there is no room left.
    // Each round costs one small hull and a pass over the points, where adding one corner at a time
    // would cost as much for every corner.
    const btScalar hair = btScalar(1e-4) * (hi - lo).length();
    std::vector<btVector3> corners;
    std::vector<btVector4> planes;
    std::vector<std::pair<btScalar, size_t>> offers;
    while (chosen.size() < maxCorners) {
        corners.clear();
        for (size_t i : chosen) corners.push_back(source[i]);
        if (!HullPlanes(corners, planes)) return points;
        OffersOutside(source, taken, planes, hair, offers);
        if (offers.empty()) break;
        // Only offers at least half as far out as the farthest: a round's hull has large faces whose
        // points would be taken ahead of farther ones outside the faces the round makes.
        for (const auto& offer : offers) {
            if (chosen.size() >= maxCorners || offer.first < offers.front().first * btScalar(0.5)) break;
            take(offer.second);
        }
    }
    std::vector<Vector3> result;
    result.reserve(chosen.size());
    for (size_t i : chosen) result.push_back(points[i]);
    return result;
}

namespace {
bool ComputeHull(const std::vector<Vector3>& points, btConvexHullComputer& hull) {
    std::vector<float> coords;
    coords.reserve(points.size() * 3);
    for (const Vector3& p : points) coords.insert(coords.end(), {p.x, p.y, p.z});
    hull.compute(coords.data(), static_cast<int>(3 * sizeof(float)), static_cast<int>(points.size()), 0, 0);
    return hull.vertices.size() >= 4 && hull.faces.size() >= 4;
}
}  // namespace

bool BulletShapes::ConvexHull(
    const std::vector<Vector3>& points, std::vector<Vector3>& vertices, std::vector<int>& triangles, size_t maxCorners) {
    vertices.clear();
    triangles.clear();
    if (points.size() < 4) return false;
    btConvexHullComputer full, simplified;
    if (!ComputeHull(points, full)) return false;
    const btConvexHullComputer* chosen = &full;
    if (maxCorners >= 4 && static_cast<size_t>(full.vertices.size()) > maxCorners) {
        std::vector<Vector3> corners;
        for (int i = 0; i < full.vertices.size(); ++i)
            corners.emplace_back(full.vertices[i].x(), full.vertices[i].y(), full.vertices[i].z());
        if (ComputeHull(SimplifiedCorners(corners, maxCorners), simplified)) chosen = &simplified;
    }
    const btConvexHullComputer& hull = *chosen;

    Vector3 inside;
    for (int i = 0; i < hull.vertices.size(); ++i) {
        const btVector3& v = hull.vertices[i];
        vertices.emplace_back(v.x(), v.y(), v.z());
        inside += vertices.back();
    }
    inside /= static_cast<float>(vertices.size());

    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        int a = first->getSourceVertex();
        const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
        int b = e->getSourceVertex();
        for (e = e->getNextEdgeOfFace(); e != first; e = e->getNextEdgeOfFace()) {
            int c = e->getSourceVertex();
            const Vector3& pa = vertices[static_cast<size_t>(a)];
            Vector3 n = Vector3::Cross(vertices[static_cast<size_t>(b)] - pa, vertices[static_cast<size_t>(c)] - pa);
            if (Vector3::Dot(n, pa - inside) < 0.0f) {
                triangles.insert(triangles.end(), {a, c, b});
            } else {
                triangles.insert(triangles.end(), {a, b, c});
            }
            b = c;
        }
    }
    return triangles.size() >= 12;
}

}  // namespace platform
