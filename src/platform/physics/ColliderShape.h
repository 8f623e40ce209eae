#pragma once
// The collision geometry of one collider, measured in the collider's frame (its transform's world
// position and rotation; the transform's lossy scale is already applied to every size and point).
// Built from the collider's fields. The physics backend builds its shapes from it, and the exact
// queries (closest point, bounds, where a ray crossed a mesh) run on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Pose.h"

namespace platform {

class Mesh;

enum class ShapeKind { None, Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

// What a collider's fields ask for, before scaling. Compared step to step to notice edits.
struct ShapeRequest {
    ShapeKind kind = ShapeKind::None;
    Vector3 center;
    Vector3 size;  // box
    float radius = 0.0f;  // sphere, capsule
    float height = 0.0f;  // capsule, end to end
    int axis = 1;  // capsule: 0 = X, 1 = Y, 2 = Z
    std::shared_ptr<Mesh> mesh;
    uint64_t meshVersion = 0;

    bool operator==(const ShapeRequest& o) const {
        return kind == o.kind && center.x == o.center.x && center.y == o.center.y && center.z == o.center.z &&
            size.x == o.size.x && size.y == o.size.y && size.z == o.size.z && radius == o.radius && height == o.height &&
            axis == o.axis && mesh == o.mesh && meshVersion == o.meshVersion;
    }
};

struct ColliderShape {
    // Nothing below this size: a flat box or a zero radius still has a thickness to collide with.
    static constexpr float MIN_SIZE = 1e-4f;

    struct Face {
        Vector3 normal;  // outward, unit
        float offset = 0.0f;  // Dot(normal, p) == offset on the face
    };

    ShapeKind kind = ShapeKind::None;
    // Where the shape's own origin sits in the frame: a primitive's centre, a hull's centroid.
    Vector3 origin;
    Vector3 halfExtents;  // box
    float radius = 0.0f;  // sphere, capsule
    float halfHeight = 0.0f;  // capsule: the cap centres sit this far either side of the origin
    int axis = 1;  // capsule
    // Meshes, relative to the origin: a triangle mesh's vertices and triangles, or a hull's corners
    // and its outward triangles with their planes.
    std::vector<Vector3> points;
    std::vector<int> triangles;
    std::vector<Face> faces;
    // A triangle mesh's coarse twin, for loose bodies to collide with (see BulletWorld): the vertices
    // gathered into cells STAND_IN_CELL wide (wider where that leaves too many triangles, or more than
    // half the mesh's, up to a quarter of the mesh), one corner per cell at the mean of its vertices,
    // and the triangles that still join three cells. Empty when the mesh has few triangles as it is.
    // `standInCorner` gives each vertex its corner.
    static constexpr float STAND_IN_CELL = 0.12f;
    static constexpr size_t STAND_IN_MIN_TRIANGLES = 96;  // meshes with fewer have no twin
    static constexpr size_t STAND_IN_MAX_TRIANGLES = 512;  // the twin's cells grow until it has no more
    std::vector<Vector3> standInPoints;
    std::vector<int> standInTriangles;
    std::vector<int> standInCorner;
    // A hull's source mesh, relative to the origin, for hit details (triangle and uv).
    std::vector<Vector3> meshVertices;
    std::vector<int> meshTriangles;
    std::vector<Vector2> meshUv;  // per source vertex, or empty
    Vector3 localMin, localMax;  // box around the origin
    float volume = 0.0f;

    // Builds the geometry; `problem` is set (and the kind is None) when there is nothing to build.
    static ColliderShape Build(const ShapeRequest& request, const Vector3& lossyScale, bool forceConvex, std::string& problem);

    // A triangle mesh whose vertices moved while its triangles stayed (a dent): takes the positions of
    // `mesh` (scaled) in place. `moved` tells whether any did; `movedMin` / `movedMax` then come back
    // around where they were and are now (relative to the origin). False, leaving the shape as it was,
    // when it cannot (not a triangle mesh, other counts or triangles).
    bool MoveVertices(const Mesh& mesh, const Vector3& lossyScale, bool& moved, Vector3& movedMin, Vector3& movedMax);

    bool valid() const { return kind != ShapeKind::None; }
    bool isMesh() const { return kind == ShapeKind::ConvexMesh || kind == ShapeKind::TriangleMesh; }
    const std::vector<Vector3>& sourceVertices() const { return kind == ShapeKind::TriangleMesh ? points : meshVertices; }
    const std::vector<int>& sourceTriangles() const { return kind == ShapeKind::TriangleMesh ? triangles : meshTriangles; }

    // Nearest point of the shape to `p`, both relative to the origin; `p` itself inside a convex
    // shape. A triangle mesh answers with its nearest surface point.
    Vector3 ClosestPoint(const Vector3& p) const;
    // The shape's world box when its origin sits at `pose`.
    Bounds WorldBounds(const Pose& pose) const;
    // Radius of the largest sphere about the origin inside the shape (0 for triangle meshes).
    float InscribedRadius() const;
    // Nearest source triangle the ray from `from` along unit `direction` crosses within `maxDistance`
    // (all relative to the origin): its index, distance and corner weights.
    bool MeshRaycast(const Vector3& from, const Vector3& direction, float maxDistance, int& triangle, float& distance,
        Vector3& barycentric) const;
    // Corner weights of `p` (relative to the origin) on source triangle `triangle`.
    Vector3 Barycentric(int triangle, const Vector3& p) const;
    // The source mesh's texture coordinate at those weights; (0, 0) without uv.
    Vector2 TextureCoord(int triangle, const Vector3& barycentric) const;
};

}  // namespace platform
