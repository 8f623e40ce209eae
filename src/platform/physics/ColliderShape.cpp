#include "platform/physics/ColliderShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

#include "platform/math/Mathf.h"
#include "platform/physics/BulletShapes.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"

namespace platform {
namespace {

// Nearest point to `p` on triangle abc, by which of its corner, edge or face regions `p` lies in.
Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    // Behind both edges that leave a, so the corner itself is nearest. The corner tests for b and
    // c below work the same way.
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    Vector3 bp = p - b;
    float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // Edge ab. With a (0,0,0), b (1,0,0), c (0,1,0) and p (0.5,-1,0): d1 = 0.5, d3 = -0.5 and vc =
    // -1, so the answer lies 0.5 / (0.5 + 0.5) = half way along ab, at (0.5,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = va + vb + vc;
    if (std::fabs(denom) < 1e-30f) return a;  // degenerate triangle
    // Inside the face region: va, vb and vc are proportional to the corner weights, so dividing by
    // their sum gives the projection of p onto the plane.
    float v = vb / denom, w = vc / denom;
    return a + ab * v + ac * w;
}

Vector3 ClosestOnTriangles(const Vector3& p, const std::vector<Vector3>& points, const std::vector<int>& triangles) {
    // This is the answer when there are no triangles: the first point, or zero without points.
    Vector3 best = points.empty() ? Vector3::zero() : points[0];
    float bestSqr = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        Vector3 q = ClosestOnTriangle(p, points[static_cast<size_t>(triangles[i])], points[static_cast<size_t>(triangles[i + 1])],
            points[static_cast<size_t>(triangles[i + 2])]);
        float sqr = (q - p).sqrMagnitude();
        if (sqr < bestSqr) {
            bestSqr = sqr;
            best = q;
        }
    }
    return best;
}

Vector3 AbsVector(const Vector3& v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

void BoundsOfPoints(const std::vector<Vector3>& points, Vector3& lo, Vector3& hi) {
    lo = hi = points.empty() ? Vector3::zero() : points[0];
    for (const Vector3& p : points) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
}

// Volume and centroid of a closed surface of outward triangles (signed tetrahedra from a point on it).
void SolidOf(const std::vector<Vector3>& points, const std::vector<int>& triangles, float& volume, Vector3& centroid) {
    // Measuring from a point of the surface rather than the origin keeps the products small for a
    // mesh modelled far from its origin, so less precision is lost.
    Vector3 ref = points.empty() ? Vector3::zero() : points[0];
    double total = 0.0;
    double cx = 0, cy = 0, cz = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        Vector3 a = points[static_cast<size_t>(triangles[i])] - ref;
        Vector3 b = points[static_cast<size_t>(triangles[i + 1])] - ref;
        Vector3 c = points[static_cast<size_t>(triangles[i + 2])] - ref;
        double v = Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
        total += v;
        // The fourth corner of each tetrahedron is ref, which is zero here, so its centroid is the
        // sum of the other three divided by four.
        Vector3 mid = (a + b + c) * 0.25f;
        cx += v * mid.x;
        cy += v * mid.y;
        cz += v * mid.z;
    }
    volume = static_cast<float>(std::fabs(total));
    // Dividing by the signed total cancels the sign, so the centroid comes out the same if the
    // triangles all face inward. With next to no volume the division would blow up, and the plain
    // mean of the points is used.
    if (std::fabs(total) > 1e-12) {
        centroid = ref + Vector3(static_cast<float>(cx / total), static_cast<float>(cy / total), static_cast<float>(cz / total));
    } else {
        Vector3 sum;
        for (const Vector3& p : points) sum += p;
        centroid = points.empty() ? Vector3::zero() : sum / static_cast<float>(points.size());
    }
}

// The corner of each vertex for cells of `cell` metres, numbered as first met, and how many there are.
int GatherIntoCells(const std::vector<Vector3>& points, float cell, std::vector<int>& cornerOf) {
    std::unordered_map<uint64_t, int> corners;
    cornerOf.resize(points.size());
    auto key = [&](const Vector3& p) {
        auto axis = [&](float v) {
            // Each axis gets 21 bits of the key. Adding 2^20 keeps negative cells in range: v =
            // -0.05 with cell 0.12 gives floor(-0.42) = -1, stored as 1048575. Cell numbers from
            // -2^20 to 2^20 - 1 stay distinct; beyond that they wrap and distant cells could share
            // a corner.
            return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v / cell)) + (1 << 20)) & 0x1FFFFF;
        };
        return (axis(p.x) << 42) | (axis(p.y) << 21) | axis(p.z);
    };
    for (size_t i = 0; i < points.size(); ++i) {
        // The size is read before the insertion, so a new cell takes the next free number; for a
        // known cell the value is ignored and its old number is kept.
        auto [it, added] = corners.try_emplace(key(points[i]), static_cast<int>(corners.size()));
        cornerOf[i] = it->second;
    }
    return static_cast<int>(corners.size());
}

// Each corner at the mean of its vertices.
void PlaceCorners(const std::vector<Vector3>& points, const std::vector<int>& cornerOf, std::vector<Vector3>& corners) {
    // The caller must have sized `corners` to hold every number in `cornerOf`; the old contents
    // are overwritten.
    std::vector<int> count(corners.size(), 0);
    std::fill(corners.begin(), corners.end(), Vector3::zero());
    for (size_t i = 0; i < points.size(); ++i) {
        corners[static_cast<size_t>(cornerOf[i])] += points[i];
        ++count[static_cast<size_t>(cornerOf[i])];
    }
    for (size_t c = 0; c < corners.size(); ++c)
        if (count[c] > 0) corners[c] /= static_cast<float>(count[c]);
}

void BuildStandIn(ColliderShape& s) {
    s.standInPoints.clear();
    s.standInTriangles.clear();
    s.standInCorner.clear();
    if (s.triangles.size() / 3 < ColliderShape::STAND_IN_MIN_TRIANGLES) return;
    std::vector<int> cornerOf;
    std::vector<int> triangles;
    int cornerCount = 0;
    // Cells grow until the twin has at most half the mesh's triangles, and no more than the most a
    // twin may have; but no wider than a quarter of the mesh (a small dense mesh, a tyre, then keeps
    // its shape), or the mesh itself is used.
    const Vector3 size = s.localMax - s.localMin;
    // A mesh 4 m long allows cells up to 1 m, so 0.12, 0.18, 0.27, 0.405, 0.61 and 0.91 may be
    // tried. A 0.4 m mesh would allow only 0.1, so the limit is raised to 0.12 and that one size
    // gets its try.
    const float widest = std::max({ColliderShape::STAND_IN_CELL, 0.25f * std::max({size.x, size.y, size.z})});
    bool fits = false;
    for (float cell = ColliderShape::STAND_IN_CELL; !fits && cell <= widest; cell *= 1.5f) {
        cornerCount = GatherIntoCells(s.points, cell, cornerOf);
        // The triangles joining three cells, each once whichever way it faces.
        std::set<std::array<int, 3>> seen;
        triangles.clear();
        for (size_t i = 0; i + 2 < s.triangles.size(); i += 3) {
            int a = cornerOf[static_cast<size_t>(s.triangles[i])], b = cornerOf[static_cast<size_t>(s.triangles[i + 1])],
                c = cornerOf[static_cast<size_t>(s.triangles[i + 2])];
            // Two corners in the same cell collapse the triangle to a line or a point.
            if (a == b || b == c || a == c) continue;
            std::array<int, 3> sorted{a, b, c};
            std::sort(sorted.begin(), sorted.end());
            // The sorted copy serves only as the key; the triangle stored below keeps the winding
            // of the first one met.
            if (!seen.insert(sorted).second) continue;
            triangles.insert(triangles.end(), {a, b, c});
        }
        // Both sizes in the second test count indices, three per triangle. A mesh of 300 triangles
        // needs a twin of at most 150; one of 2000 is held to 512 by the first test.
        fits = triangles.size() / 3 <= ColliderShape::STAND_IN_MAX_TRIANGLES && triangles.size() * 2 <= s.triangles.size();
    }
    // No gain, or nothing left to stand in: the mesh itself is used.
    if (!fits || triangles.empty()) return;
    // The loop stops at the first size that fits, so `cornerOf`, `cornerCount` and `triangles` all
    // belong to that same cell size.
    s.standInCorner = std::move(cornerOf);
    s.standInPoints.resize(static_cast<size_t>(cornerCount));
    PlaceCorners(s.points, s.standInCorner, s.standInPoints);
    s.standInTriangles = std::move(triangles);
}

bool BuildMesh(ColliderShape& s, const ShapeRequest& r, const Vector3& scale, bool convex, std::string& problem) {
    const Mesh* mesh = r.mesh.get();
    if (!mesh) {
        problem = "has no mesh";
        return false;
    }
    std::string why;
    if (!mesh->Validate(why)) {
        problem = "has a broken mesh \"" + mesh->name + "\": " + why;
        return false;
    }
    std::vector<int> triangles = mesh->triangles();
    if (triangles.empty() || mesh->vertices.empty()) {
        problem = "has a mesh \"" + mesh->name + "\" without triangles";
        return false;
    }
    std::vector<Vector3> vertices(mesh->vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = Vector3::Scale(mesh->vertices[i], scale);
    std::vector<Vector2> uv;
    // TextureCoord looks up uv by vertex index, so a list of any other length is dropped and the
    // coordinate falls back to (0, 0).
    if (mesh->uv.size() == mesh->vertices.size()) uv = mesh->uv;

    if (!convex) {
        s.kind = ShapeKind::TriangleMesh;
        // MoveVertices compares scaled mesh vertices directly with `points`, which works only
        // while a triangle mesh's origin stays at zero.
        s.origin = Vector3::zero();
        s.points = std::move(vertices);
        s.triangles = std::move(triangles);
        s.meshUv = std::move(uv);
        BoundsOfPoints(s.points, s.localMin, s.localMax);
        s.volume = 0.0f;
        if (!Physics::fullDetail()) BuildStandIn(s);
        return true;
    }

    s.kind = ShapeKind::ConvexMesh;
    std::vector<Vector3> hull;
    std::vector<int> hullTriangles;
    // Simplified, as every hull is: a hull is what a loose part collides as, and a part's mesh can have
    // hundreds of corners.
    size_t corners = Physics::fullDetail() ? 0 : BulletShapes::MAX_HULL_CORNERS;
    if (BulletShapes::ConvexHull(vertices, hull, hullTriangles, corners)) {
        Vector3 centroid;
        // Must run before the points are shifted: it yields the centroid that becomes the origin.
        SolidOf(hull, hullTriangles, s.volume, centroid);
        s.origin = centroid;
        // Centring the hull makes each face offset below the distance from the centroid to that
        // face, which InscribedRadius relies on.
        for (Vector3& p : hull) p -= centroid;
        s.points = std::move(hull);
        s.triangles = std::move(hullTriangles);
        for (size_t i = 0; i + 2 < s.triangles.size(); i += 3) {
            const Vector3& a = s.points[static_cast<size_t>(s.triangles[i])];
            Vector3 n = Vector3::Cross(
                s.points[static_cast<size_t>(s.triangles[i + 1])] - a, s.points[static_cast<size_t>(s.triangles[i + 2])] - a)
                            .normalized();
            // A sliver has no usable normal. Kept, it would add a face of offset 0 and bring
            // InscribedRadius down to 0.
            if (n == Vector3::zero()) continue;
            s.faces.push_back(ColliderShape::Face{n, Vector3::Dot(n, a)});
        }
    } else {
        // Flat (or a line): no inside to speak of, so the surface is the mesh itself.
        Vector3 lo, hi;
        // The kind stays ConvexMesh but `faces` stays empty. That is how ClosestPoint knows to
        // skip its inside test and InscribedRadius to answer 0.
        BoundsOfPoints(vertices, lo, hi);
        s.origin = (lo + hi) * 0.5f;
        s.points = vertices;
        for (Vector3& p : s.points) p -= s.origin;
        s.triangles = triangles;
        s.volume = 0.0f;
    }
    // Moved only now, as both branches above still read `vertices`. The source mesh is shifted by
    // the same origin as the hull, so a ray or point in shape space fits either.
    s.meshVertices = std::move(vertices);
    for (Vector3& p : s.meshVertices) p -= s.origin;
    s.meshTriangles = std::move(triangles);
    s.meshUv = std::move(uv);
    BoundsOfPoints(s.points, s.localMin, s.localMax);
    return true;
}

}  // namespace

ColliderShape ColliderShape::Build(const ShapeRequest& r, const Vector3& scale, bool forceConvex, std::string& problem) {
    ColliderShape s;
    problem.clear();
    // A negative scale mirrors the centre but must not give a negative size, so sizes use absolute
    // values while the centres below use the signed scale.
    Vector3 absScale = AbsVector(scale);
    float maxScale = std::max({absScale.x, absScale.y, absScale.z});
    switch (r.kind) {
        case ShapeKind::None: break;
        case ShapeKind::Box: {
            s.kind = ShapeKind::Box;
            s.origin = Vector3::Scale(r.center, scale);
            // Size (2, 1, 0) at scale (1, -3, 1) gives half extents (1, 1.5, 0), and the flat axis
            // is then raised to MIN_SIZE.
            Vector3 h = AbsVector(Vector3::Scale(r.size, scale)) * 0.5f;
            s.halfExtents = Vector3::Max(h, Vector3(MIN_SIZE, MIN_SIZE, MIN_SIZE));
            s.localMin = -s.halfExtents;
            s.localMax = s.halfExtents;
            s.volume = 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
            break;
        }
        case ShapeKind::Sphere: {
            s.kind = ShapeKind::Sphere;
            s.origin = Vector3::Scale(r.center, scale);
            // A sphere cannot stretch, so it takes the largest axis scale: radius 0.5 at scale (1,
            // 2, 1) becomes 1.
            s.radius = std::max(std::fabs(r.radius) * maxScale, MIN_SIZE);
            s.localMin = -Vector3(s.radius, s.radius, s.radius);
            s.localMax = Vector3(s.radius, s.radius, s.radius);
            s.volume = 4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
            break;
        }
        case ShapeKind::Capsule: {
            s.kind = ShapeKind::Capsule;
            // Only a warning: the capsule is still built, along Y. The axis indexes vectors below,
            // so it has to be 0, 1 or 2.
            if (r.axis < 0 || r.axis > 2) problem = "has direction " + std::to_string(r.axis) + " (0, 1 or 2); using 1 (Y)";
            s.axis = (r.axis < 0 || r.axis > 2) ? 1 : r.axis;
            s.origin = Vector3::Scale(r.center, scale);
            float along = absScale[s.axis];
            // The two axes other than the capsule's own; for Y (1) these are 2 and 0. The larger
            // scale wins, since the cross-section has to stay round.
            float across = std::max(absScale[(s.axis + 1) % 3], absScale[(s.axis + 2) % 3]);
            s.radius = std::max(std::fabs(r.radius) * across, MIN_SIZE);
            // The requested height includes both caps. At scale 1, height 2 and radius 0.5 leave
            // 0.5 either side of the origin; height 0.5 would give -0.25, so it is held at 0 and
            // the capsule becomes a sphere.
            s.halfHeight = std::max(0.0f, std::fabs(r.height) * along * 0.5f - s.radius);
            Vector3 extent(s.radius, s.radius, s.radius);
            extent[s.axis] += s.halfHeight;
            s.localMin = -extent;
            s.localMax = extent;
            // A cylinder between the cap centres plus the two half spheres.
            s.volume = Mathf::PI * s.radius * s.radius * (2.0f * s.halfHeight) +
                4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
            break;
        }
        case ShapeKind::ConvexMesh:
        case ShapeKind::TriangleMesh:
            // When the mesh cannot be used, the result is a default shape of kind None, and
            // `problem` carries the reason.
            if (!BuildMesh(s, r, scale, r.kind == ShapeKind::ConvexMesh || forceConvex, problem)) s = ColliderShape{};
            break;
    }
    return s;
}

bool ColliderShape::MoveVertices(const Mesh& mesh, const Vector3& scale, bool& moved, Vector3& movedMin, Vector3& movedMax) {
    moved = false;
    // All checks come before the first write, so returning false leaves the shape untouched.
    if (kind != ShapeKind::TriangleMesh || mesh.vertices.size() != points.size()) return false;
    // The same triangles, sub-mesh after sub-mesh.
    size_t at = 0;
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
        const std::vector<int>& t = mesh.GetTriangles(sub);
        // The size is tested first, because comparing a longer sub-mesh would read past the end of
        // `triangles`.
        if (at + t.size() > triangles.size() ||
            !std::equal(t.begin(), t.end(), triangles.begin() + static_cast<std::ptrdiff_t>(at)))
            return false;
        at += t.size();
    }
    // Catches a mesh that matches so far but now has fewer triangles.
    if (at != triangles.size()) return false;

    for (size_t i = 0; i < points.size(); ++i) {
        const Vector3 p = Vector3::Scale(mesh.vertices[i], scale);
        Vector3& old = points[i];
        // An exact comparison: an untouched vertex at an unchanged scale gives the same product
        // again, so it does not widen the moved box.
        if (p.x == old.x && p.y == old.y && p.z == old.z) continue;
        if (!moved) {
            movedMin = movedMax = p;
            moved = true;
        }
        // Takes in both the old and the new place. A vertex pushed from x = 1 to x = 0.8 gives a
        // box covering 0.8 to 1, so the space it left is covered as well.
        movedMin = Vector3::Min(Vector3::Min(movedMin, p), old);
        movedMax = Vector3::Max(Vector3::Max(movedMax, p), old);
        old = p;
    }
    if (moved) {
        BoundsOfPoints(points, localMin, localMax);
        if (!standInCorner.empty()) PlaceCorners(points, standInCorner, standInPoints);
    }
    return true;
}

Vector3 ColliderShape::ClosestPoint(const Vector3& p) const {
    switch (kind) {
        case ShapeKind::None: return Vector3::zero();
        case ShapeKind::Box: return Vector3::Max(-halfExtents, Vector3::Min(halfExtents, p));
        case ShapeKind::Sphere: {
            float m = p.magnitude();
            // The radius is at least MIN_SIZE, so a point at the very centre returns here and the
            // division never sees a zero length.
            return m <= radius ? p : p * (radius / m);
        }
        case ShapeKind::Capsule: {
            Vector3 q;
            // q is the nearest point on the segment between the cap centres; from there it is the
            // sphere case. With axis Y, radius 0.5 and half height 0.5, p (2, 0.3, 0) gives q (0,
            // 0.3, 0) and the answer (0.5, 0.3, 0).
            q[axis] = Mathf::Clamp(p[axis], -halfHeight, halfHeight);
            Vector3 d = p - q;
            float m = d.magnitude();
            return m <= radius ? p : q + d * (radius / m);
        }
        case ShapeKind::ConvexMesh: {
            if (!faces.empty()) {
                bool inside = true;
                for (const Face& f : faces)
                    if (Vector3::Dot(f.normal, p) - f.offset > 1e-6f) {
                        inside = false;
                        break;
                    }
                if (inside) return p;
            }
            // Reached by points outside the hull, and by all points when a flat mesh left no
            // faces.
            return ClosestOnTriangles(p, points, triangles);
        }
        case ShapeKind::TriangleMesh: return ClosestOnTriangles(p, points, triangles);
    }
    return Vector3::zero();
}

Bounds ColliderShape::WorldBounds(const Pose& pose) const {
    // What a shape of kind None, or a mesh without points, returns: an empty box at the pose.
    Bounds out(pose.position, Vector3::zero());
    switch (kind) {
        case ShapeKind::None: break;
        case ShapeKind::Sphere: out = Bounds(pose.position, Vector3(radius, radius, radius) * 2.0f); break;
        case ShapeKind::Capsule: {
            Vector3 tip;
            tip[axis] = halfHeight;
            // The box around both cap centres, grown by the radius, encloses the capsule exactly
            // at any rotation.
            Vector3 a = pose.TransformPoint(tip), b = pose.TransformPoint(-tip);
            Vector3 r(radius, radius, radius);
            out.SetMinMax(Vector3::Min(a, b) - r, Vector3::Max(a, b) + r);
            break;
        }
        case ShapeKind::Box: {
            Vector3 lo = pose.position, hi = pose.position;
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick the sign per axis: i = 5 is +x, -y, +z.
                Vector3 corner((i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                    (i & 4) ? halfExtents.z : -halfExtents.z);
                Vector3 w = pose.TransformPoint(corner);
                if (i == 0) lo = hi = w;
                lo = Vector3::Min(lo, w);
                hi = Vector3::Max(hi, w);
            }
            out.SetMinMax(lo, hi);
            break;
        }
        case ShapeKind::ConvexMesh:
        case ShapeKind::TriangleMesh: {
            if (points.empty()) break;
            Vector3 lo = pose.TransformPoint(points[0]), hi = lo;
            // Each vertex is turned rather than the local box, which gives a tighter result under
            // rotation at a cost that grows with the vertex count.
            for (const Vector3& p : points) {
                Vector3 w = pose.TransformPoint(p);
                lo = Vector3::Min(lo, w);
                hi = Vector3::Max(hi, w);
            }
            out.SetMinMax(lo, hi);
            break;
        }
    }
    return out;
}

float ColliderShape::InscribedRadius() const {
    switch (kind) {
        case ShapeKind::Box: return std::min({halfExtents.x, halfExtents.y, halfExtents.z});
        case ShapeKind::Sphere:
        case ShapeKind::Capsule: return radius;
        case ShapeKind::ConvexMesh: {
            if (faces.empty()) return 0.0f;
            float r = std::numeric_limits<float>::infinity();
            // Normals are unit length, so an offset is the distance from the origin to that plane,
            // and the nearest plane limits the sphere.
            for (const Face& f : faces) r = std::min(r, f.offset);
            // An origin lying on or just beyond a face through rounding would give a negative
            // radius.
            return std::max(r, 0.0f);
        }
        case ShapeKind::None:
        case ShapeKind::TriangleMesh: break;
    }
    return 0.0f;
}

bool ColliderShape::MeshRaycast(const Vector3& from, const Vector3& direction, float maxDistance, int& triangle, float& distance,
    Vector3& barycentric) const {
    const std::vector<Vector3>& v = sourceVertices();
    const std::vector<int>& t = sourceTriangles();
    bool found = false;
    // The limit shrinks with each hit, so farther triangles are rejected and the nearest remains.
    // The outputs are left untouched when nothing is hit, so callers must check the result first.
    float best = maxDistance;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        // Ray against the triangle's plane in barycentric terms, both faces.
        const Vector3& a = v[static_cast<size_t>(t[i])];
        Vector3 e1 = v[static_cast<size_t>(t[i + 1])] - a, e2 = v[static_cast<size_t>(t[i + 2])] - a;
        Vector3 pv = Vector3::Cross(direction, e2);
        float det = Vector3::Dot(e1, pv);
        // The ray runs parallel to the triangle, or the triangle has no area; dividing by det
        // would be meaningless.
        if (std::fabs(det) < 1e-12f) continue;
        float inv = 1.0f / det;
        Vector3 tv = from - a;
        float u = Vector3::Dot(tv, pv) * inv;
        // The slack at the borders keeps a ray aimed at an edge shared by two triangles from
        // slipping between them through rounding.
        if (u < -1e-5f || u > 1.0f + 1e-5f) continue;
        Vector3 qv = Vector3::Cross(tv, e1);
        float w = Vector3::Dot(direction, qv) * inv;
        if (w < -1e-5f || u + w > 1.0f + 1e-5f) continue;
        float d = Vector3::Dot(e2, qv) * inv;
        // A start lying a hair past the surface, up to 0.0001, still counts as a hit; the distance
        // is raised to 0 at the end.
        if (d < -1e-4f || d > best) continue;
        best = d;
        found = true;
        triangle = static_cast<int>(i / 3);
        // Weights are in the triangle's index order, first corner first, as TextureCoord expects.
        barycentric = Vector3(1.0f - u - w, u, w);
    }
    if (found) distance = std::max(best, 0.0f);
    return found;
}

Vector3 ColliderShape::Barycentric(int tri, const Vector3& p) const {
    const std::vector<Vector3>& v = sourceVertices();
    const std::vector<int>& t = sourceTriangles();
    size_t i = static_cast<size_t>(tri) * 3;
    // An index out of range puts all the weight on the first corner, and so does a triangle
    // without area below.
    if (tri < 0 || i + 2 >= t.size()) return Vector3(1, 0, 0);
    const Vector3& a = v[static_cast<size_t>(t[i])];
    Vector3 e1 = v[static_cast<size_t>(t[i + 1])] - a, e2 = v[static_cast<size_t>(t[i + 2])] - a, ep = p - a;
    float d11 = Vector3::Dot(e1, e1), d12 = Vector3::Dot(e1, e2), d22 = Vector3::Dot(e2, e2);
    float dp1 = Vector3::Dot(ep, e1), dp2 = Vector3::Dot(ep, e2);
    // Solves for p as a plus multiples of both edges. With a (0,0,0), b (2,0,0), c (0,2,0) and p
    // (1,0.5,3): denom = 16, u = 8 / 16 = 0.5 and w = 4 / 16 = 0.25, giving (0.25, 0.5, 0.25). The
    // height of 3 drops out, so p need not lie on the plane.
    float denom = d11 * d22 - d12 * d12;
    if (std::fabs(denom) < 1e-20f) return Vector3(1, 0, 0);
    float u = (d22 * dp1 - d12 * dp2) / denom;
    float w = (d11 * dp2 - d12 * dp1) / denom;
    return Vector3(1.0f - u - w, u, w);
}

Vector2 ColliderShape::TextureCoord(int tri, const Vector3& b) const {
    const std::vector<int>& t = sourceTriangles();
    size_t i = static_cast<size_t>(tri) * 3;
    // The index refers to the source mesh's triangles, as MeshRaycast reports it, not to the
    // hull's.
    if (meshUv.empty() || tri < 0 || i + 2 >= t.size()) return Vector2();
    const Vector2& a = meshUv[static_cast<size_t>(t[i])];
    const Vector2& c1 = meshUv[static_cast<size_t>(t[i + 1])];
    const Vector2& c2 = meshUv[static_cast<size_t>(t[i + 2])];
    return Vector2(a.x * b.x + c1.x * b.y + c2.x * b.z, a.y * b.x + c1.y * b.y + c2.y * b.z);
}

}  // namespace platform
