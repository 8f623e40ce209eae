#include "platform/physics/BulletShapes.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <btBulletDynamicsCommon.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <memory>

#include "platform/physics/ColliderShape.h"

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

// Collision margins: Bullet's default of 4 cm would round small debris off entirely.
float MarginFor(float smallestHalfExtent, float largest) {
    return std::clamp(0.2f * smallestHalfExtent, 0.0005f, largest);
}

}  // namespace

btCollisionShape* BulletShapes::Create(const ColliderShape& s) {
    switch (s.kind) {
        case ShapeKind::None: return nullptr;
        case ShapeKind::Box: {
            auto* box = new btBoxShape(btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z));
            box->setMargin(MarginFor(std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z}), 0.04f));
            // Its faces (Bullet builds a box's corners with the margin, so they are the true box).
            box->initializePolyhedralFeatures();
            return box;
        }
        case ShapeKind::Sphere: return new btSphereShape(s.radius);
        case ShapeKind::Capsule:
            if (s.axis == 0) return new btCapsuleShapeX(s.radius, 2.0f * s.halfHeight);
            if (s.axis == 2) return new btCapsuleShapeZ(s.radius, 2.0f * s.halfHeight);
            return new btCapsuleShape(s.radius, 2.0f * s.halfHeight);
        case ShapeKind::ConvexMesh: {
            // Bullet grows a hull by its margin: build it from the hull shrunk by as much, so the
            // surface stays where the mesh is (with slightly rounded edges).
            Vector3 half = (s.localMax - s.localMin) * 0.5f;
            float margin = s.faces.empty() ? 0.0f : MarginFor(std::min({half.x, half.y, half.z}) * 0.5f, 0.01f);
            std::vector<btScalar> coords;
            for (const Vector3& p : s.points) coords.insert(coords.end(), {p.x, p.y, p.z});
            btConvexHullComputer shrunk;
            float shrink = 0.0f;
            if (margin > 0.0f)
                shrink = shrunk.compute(coords.data(), static_cast<int>(3 * sizeof(btScalar)), static_cast<int>(s.points.size()),
                                        margin, 0.25f);
            auto* hull = new HullShape();
            if (shrink > 0.0f && shrunk.vertices.size() >= 4) {
                for (int i = 0; i < shrunk.vertices.size(); ++i) hull->addPoint(shrunk.vertices[i], false);
                hull->setMargin(shrink);
            } else {
                for (const Vector3& p : s.points) hull->addPoint(btVector3(p.x, p.y, p.z), false);
                hull->setMargin(0.001f);
            }
            hull->recalcLocalAabb();
            if (!s.faces.empty()) hull->faced = FacedTwin(*hull, s.points);
            return hull;
        }
        case ShapeKind::TriangleMesh: return new MeshShape(s.points, s.triangles);
    }
    return nullptr;
}

void BulletShapes::Destroy(btCollisionShape* shape) { delete shape; }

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

bool BulletShapes::ConvexHull(const std::vector<Vector3>& points, std::vector<Vector3>& vertices,
                              std::vector<int>& triangles) {
    vertices.clear();
    triangles.clear();
    if (points.size() < 4) return false;
    std::vector<float> coords;
    coords.reserve(points.size() * 3);
    for (const Vector3& p : points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
        coords.push_back(p.z);
    }
    btConvexHullComputer hull;
    hull.compute(coords.data(), static_cast<int>(3 * sizeof(float)), static_cast<int>(points.size()), 0, 0);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4) return false;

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
