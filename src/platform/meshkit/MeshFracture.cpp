/*
 * Breaks a flat slab of a mesh into Voronoi pieces. Split drives the work: FindPane fits a plane,
 * an outline and a depth range to the mesh, PlaceSeeds scatters points on that outline, and Cells
 * cuts the outline into one convex cell per seed. Extrude then gives each cell its thickness back,
 * with texture coordinates looked up by UvSampler. FindPane has to succeed first, because the
 * later steps take a counter-clockwise outline of at least three points for granted. Nothing is
 * kept between calls except the state of the caller's random generator.
 */
#include "platform/meshkit/MeshFracture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Plane geometry runs in double precision: neighbouring cells compute their shared side from the
// same bisector, and the sides must meet to well below a visible gap.
struct P {
    double x = 0.0, y = 0.0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double s) { return {a.x * s, a.y * s}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
// Positive when b lies to the left of a. The inside tests, the hull and the signed area all depend
// on this sign.
double Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double Length(P a) { return std::sqrt(Dot(a, a)); }
P ToP(const Vector2& v) { return {v.x, v.y}; }
Vector2 ToV(P p) { return Vector2(static_cast<float>(p.x), static_cast<float>(p.y)); }

std::vector<P> ToP(const std::vector<Vector2>& polygon) {
    std::vector<P> out;
    out.reserve(polygon.size());
    for (const Vector2& v : polygon) out.push_back(ToP(v));
    return out;
}
std::vector<Vector2> ToV(const std::vector<P>& polygon) {
    std::vector<Vector2> out;
    out.reserve(polygon.size());
    for (P p : polygon) out.push_back(ToV(p));
    return out;
}

// Signed: positive for a counter-clockwise polygon, negative for a clockwise one. The unit square
// from the origin sums to 2 and gives 1.
double Area(const std::vector<P>& polygon) {
    double twice = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) twice += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return twice * 0.5;
}

// Averages the centroids of the triangles fanned from the first point, weighted by signed area.
// For a square of side 2 with a corner at the origin, sum is (24, 24) and twice is 8, so the
// result is (24, 24) / 24 = (1, 1).
P Centroid(const std::vector<P>& polygon) {
    if (polygon.empty()) return {};
    double twice = 0.0;
    P sum;
    // Relative to the first point, so that a cell far from the origin keeps its precision.
    const P o = polygon[0];
    for (size_t i = 0; i < polygon.size(); ++i) {
        P a = polygon[i] - o, b = polygon[(i + 1) % polygon.size()] - o;
        double c = Cross(a, b);
        twice += c;
        sum = sum + (a + b) * c;
    }
    // A polygon collapsed to a line or a point has no area to divide by, so the mean of its
    // corners stands in.
    if (std::fabs(twice) < 1e-18) {
        P mean;
        for (P p : polygon) mean = mean + p * (1.0 / static_cast<double>(polygon.size()));
        return mean;
    }
    return o + sum * (1.0 / (3.0 * twice));
}

// Drops points that repeat their predecessor; fewer than three points leave nothing.
std::vector<P> Clean(std::vector<P> polygon, double tolerance) {
    // Each point is compared with the last one kept, not with its neighbour in the input, so a run
    // of tiny steps still yields a point once it has moved far enough. The polygon is closed, so
    // the tail is checked against the head as well.
    std::vector<P> out;
    for (P p : polygon)
        if (out.empty() || Length(p - out.back()) > tolerance) out.push_back(p);
    while (out.size() > 1 && Length(out.front() - out.back()) <= tolerance) out.pop_back();
    if (out.size() < 3) out.clear();
    return out;
}

// The part of the convex `polygon` where dot(p - m, d) <= 0.
std::vector<P> ClipHalfPlane(const std::vector<P>& polygon, P m, P d, double tolerance) {
    std::vector<P> out;
    const size_t n = polygon.size();
    // Cutting a convex polygon with a line removes at least one corner and adds at most two, hence
    // one spare place.
    out.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        P a = polygon[i], b = polygon[(i + 1) % n];
        double da = Dot(a - m, d), db = Dot(b - m, d);
        // A corner exactly on the line is kept here, and the strict signs in the next test leave
        // it out there, so it is not added twice. With da = -1 and db = 3 the crossing lies -1 /
        // -4 = 0.25 of the way from a to b.
        if (da <= 0.0) out.push_back(a);
        if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return Clean(std::move(out), tolerance);
}

double SegmentDistance(P p, P a, P b) {
    P ab = b - a;
    double len2 = Dot(ab, ab);
    // The clamp keeps the nearest point between the ends; a segment of no length counts as the
    // point a.
    double t = len2 > 0.0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return Length(p - (a + ab * t));
}

// The nearest point of the convex `outline` to `p`, nudged a hair inwards.
P ClampInside(const std::vector<P>& outline, P p) {
    // Inside means on or to the left of every edge, which holds only for a convex,
    // counter-clockwise outline.
    bool inside = true;
    for (size_t i = 0; i < outline.size() && inside; ++i)
        inside = Cross(outline[(i + 1) % outline.size()] - outline[i], p - outline[i]) >= 0.0;
    if (inside) return p;
    P best = outline[0];
    double bestDistance = 1e300;
    for (size_t i = 0; i < outline.size(); ++i) {
        P a = outline[i], b = outline[(i + 1) % outline.size()], ab = b - a;
        double len2 = Dot(ab, ab);
        double t = len2 > 0.0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        P q = a + ab * t;
        double d = Length(p - q);
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    // Moves 0.1% of the way to the centroid, so that a seed does not sit exactly on the border:
    // with the centroid 2 units away, the step is 0.002.
    return best + (Centroid(outline) - best) * 1e-3;
}

// Starts each cell as the whole outline and cuts it by the bisector with every other seed, so the
// work grows with the square of the seed count. The result runs parallel to `seeds`; a cell may be
// empty, and callers have to expect that.
std::vector<std::vector<P>> Cells(const std::vector<P>& outline, const std::vector<P>& seeds, double tolerance) {
    std::vector<std::vector<P>> cells(seeds.size());
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::vector<P> cell = outline;
        for (size_t j = 0; j < seeds.size() && !cell.empty(); ++j) {
            if (j == i) continue;
            // Points from this seed to the other, so the clip keeps the side nearer this one. With
            // seeds at x = 0 and x = 4, the cell of the first ends at x = 2.
            P d = seeds[j] - seeds[i];
            // A repeated seed: the earlier one keeps the cell, so the two never overlap.
            if (Length(d) <= tolerance) {
                if (j < i) cell.clear();
                continue;
            }
            cell = ClipHalfPlane(cell, (seeds[i] + seeds[j]) * 0.5, d, tolerance);
        }
        cells[i] = std::move(cell);
    }
    return cells;
}

// Texture coordinates of the pane's faces, looked up by plane position: the front list holds the
// face triangles on the side the normal points to, the back list those on the other side (sorted by
// depth, not by winding, so a mesh wound inside out maps the same). Without texture coordinates on
// the pane, the pieces get a plain projection across the outline.
class UvSampler {
public:
    // Reads the first outline point at once, so the pane needs a non-empty outline.
    UvSampler(const Mesh& mesh, const MeshFracture::Pane& pane) {
        Vector2 lo = pane.outline[0], hi = pane.outline[0];
        for (const Vector2& p : pane.outline) {
            lo = Vector2::Min(lo, p);
            hi = Vector2::Max(hi, p);
        }
        _lo = lo;
        // The floor keeps the projection in At from dividing by zero.
        _size = Vector2(std::max(hi.x - lo.x, 1e-6f), std::max(hi.y - lo.y, 1e-6f));
        // Without one coordinate per vertex both lists stay empty, which is what makes At use the
        // plain projection.
        if (mesh.uv.size() != mesh.vertices.size()) return;
        const float middle = (pane.depthMin + pane.depthMax) * 0.5f;
        const std::vector<int> triangles = mesh.triangles();
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const size_t ia = static_cast<size_t>(triangles[t]), ib = static_cast<size_t>(triangles[t + 1]),
                         ic = static_cast<size_t>(triangles[t + 2]);
            Vector3 cross = Vector3::Cross(mesh.vertices[ib] - mesh.vertices[ia], mesh.vertices[ic] - mesh.vertices[ia]);
            float length = cross.magnitude();
            if (length <= 0.0f) continue;
            float cosine = Vector3::Dot(cross, pane.normal) / length;
            // Keeps triangles tilted less than about 45 degrees from the pane, whichever way they
            // are wound; the slab's thin sides drop out.
            if (std::fabs(cosine) < 0.7f) continue;
            Tri tri{ToP(pane.ToPlane(mesh.vertices[ia])), ToP(pane.ToPlane(mesh.vertices[ib])),
                ToP(pane.ToPlane(mesh.vertices[ic])), mesh.uv[ia], mesh.uv[ib], mesh.uv[ic]};
            // At divides by this cross product, so triangles that flatten to a line on the plane
            // must not get into the lists.
            if (std::fabs(Cross(tri.b - tri.a, tri.c - tri.a)) <= 1e-14) continue;
            const float depth =
                Vector3::Dot((mesh.vertices[ia] + mesh.vertices[ib] + mesh.vertices[ic]) / 3.0f - pane.origin, pane.normal);
            (depth > middle ? _front : _back).push_back(tri);
        }
    }

    Vector2 At(const Vector2& point, bool front) const {
        // A mesh with a face on one side only fills a single list; the other side then borrows it.
        const std::vector<Tri>& list = front ? (_front.empty() ? _back : _front) : (_back.empty() ? _front : _back);
        if (list.empty()) return Vector2((point.x - _lo.x) / _size.x, (point.y - _lo.y) / _size.y);
        // The triangle holding the point, else the one it is least outside of (a point on an edge
        // may fall a hair outside every triangle), its weights clamped onto it.
        const P p = ToP(point);
        const Tri* best = nullptr;
        double bestWorst = -1e300, w[3] = {0, 0, 0};
        for (const Tri& tri : list) {
            // These are barycentric weights. A clockwise triangle flips the sign of d and of the
            // numerators together, so the weights come out the same for either winding.
            double d = Cross(tri.b - tri.a, tri.c - tri.a);
            double wa = Cross(tri.b - p, tri.c - p) / d, wb = Cross(tri.c - p, tri.a - p) / d, wc = 1.0 - wa - wb;
            // The smallest weight tells how far outside the point is: negative means outside, and
            // the highest such value marks the closest fit. The search ends at the first triangle
            // that holds the point.
            double worst = std::min({wa, wb, wc});
            if (worst > bestWorst) {
                bestWorst = worst;
                best = &tri;
                w[0] = wa;
                w[1] = wb;
                w[2] = wc;
            }
            if (worst >= 0.0) break;
        }
        // Weights of (-0.1, 0.5, 0.6) become (0, 0.5, 0.6); dividing by their sum of 1.1 in mix
        // makes them add up to one again.
        for (double& x : w) x = std::max(0.0, x);
        double sum = w[0] + w[1] + w[2];
        if (sum <= 0.0) return best->ua;
        auto mix = [&](float a, float b, float c) { return static_cast<float>((a * w[0] + b * w[1] + c * w[2]) / sum); };
        return Vector2(mix(best->ua.x, best->ub.x, best->uc.x), mix(best->ua.y, best->ub.y, best->uc.y));
    }

private:
    struct Tri {
        P a, b, c;
        Vector2 ua, ub, uc;
    };
    std::vector<Tri> _front, _back;
    Vector2 _lo, _size;
};

// Builds a closed prism from one cell, with vertices relative to `center`, so the piece falls into
// its old place when put there. Sub-mesh 0 takes both faces and the stretches of the pane's own
// edge, sub-mesh 1 the cut sides. Faces and sides share no vertices, because each needs its own
// normal: a square cell has 8 face and 16 side vertices.
std::shared_ptr<Mesh> Extrude(const MeshFracture::Pane& pane, const UvSampler& uvs, const std::vector<Vector2>& cell,
    const Vector3& center, const std::string& name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    std::vector<int> faces, sides;

    auto add = [&](const Vector3& p, const Vector3& n, const Vector2& uv) {
        mesh->vertices.push_back(p - center);
        mesh->normals.push_back(n);
        mesh->uv.push_back(uv);
        return mesh->vertexCount() - 1;
    };
    // Every triangle is wound so that it faces `outward` (the engine's front faces).
    auto triangle = [&](std::vector<int>& list, int a, int b, int c, const Vector3& outward) {
        const std::vector<Vector3>& v = mesh->vertices;
        Vector3 cross = Vector3::Cross(
            v[static_cast<size_t>(b)] - v[static_cast<size_t>(a)], v[static_cast<size_t>(c)] - v[static_cast<size_t>(a)]);
        // The cross product shows which way a, b, c faces; swapping the last two turns it round.
        // That lets the front and back faces use the same corner order below.
        if (Vector3::Dot(cross, outward) >= 0.0f)
            list.insert(list.end(), {a, b, c});
        else
            list.insert(list.end(), {a, c, b});
    };

    const size_t n = cell.size();
    for (int face = 0; face < 2; ++face) {
        const float depth = face == 0 ? pane.depthMax : pane.depthMin;
        const Vector3 outward = face == 0 ? pane.normal : -pane.normal;
        const int first = mesh->vertexCount();
        for (const Vector2& p : cell) add(pane.FromPlane(p, depth), outward, uvs.At(p, face == 0));
        // A fan from the first corner covers the cell without overlap only because cells are
        // convex.
        for (size_t k = 1; k + 1 < n; ++k)
            triangle(faces, first, first + static_cast<int>(k), first + static_cast<int>(k + 1), outward);
    }

    // A side along the pane's outline is the pane's own edge; every other side is a cut.
    const std::vector<P> outline = ToP(pane.outline);
    // Scales with the pane: 2e-5 for one of 4 square units. It is far wider than the clipping
    // tolerance because the cell's corners have been rounded to float by now.
    const double onOutline = 1e-5 * std::sqrt(static_cast<double>(pane.area));
    auto alongOutline = [&](P a, P b) {
        for (size_t i = 0; i < outline.size(); ++i) {
            P p = outline[i], q = outline[(i + 1) % outline.size()];
            // Both ends must lie on the same outline edge. A cut across a corner of the pane has
            // its ends on two different edges and has to stay a cut.
            if (SegmentDistance(a, p, q) <= onOutline && SegmentDistance(b, p, q) <= onOutline) return true;
        }
        return false;
    };
    for (size_t k = 0; k < n; ++k) {
        const Vector2& a = cell[k];
        const Vector2& b = cell[(k + 1) % n];
        Vector2 edge = b - a;
        // A side this short has no direction to take a normal from.
        if (edge.magnitude() <= 0.0f) continue;
        Vector2 out2 = Vector2(edge.y, -edge.x).normalized();  // right of a counter-clockwise side
        Vector3 outward = (pane.axisX * out2.x + pane.axisY * out2.y).normalized();
        std::vector<int>& list = alongOutline(ToP(a), ToP(b)) ? faces : sides;
        int i0 = add(pane.FromPlane(a, pane.depthMax), outward, uvs.At(a, true));
        int i1 = add(pane.FromPlane(b, pane.depthMax), outward, uvs.At(b, true));
        int i2 = add(pane.FromPlane(b, pane.depthMin), outward, uvs.At(b, false));
        int i3 = add(pane.FromPlane(a, pane.depthMin), outward, uvs.At(a, false));
        triangle(list, i0, i1, i2, outward);
        triangle(list, i0, i2, i3, outward);
    }
    // Two sub-meshes are set up even if one list is empty, as when a single piece covers the whole
    // pane, so index 1 means cut sides on every piece.
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(std::move(faces), 0);
    mesh->SetTriangles(std::move(sides), 1);
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

// Drops the depth along the normal. FromPlane undoes it when given that depth, since the axes are
// unit length and at right angles.
Vector2 MeshFracture::Pane::ToPlane(const Vector3& point) const {
    Vector3 d = point - origin;
    return Vector2(Vector3::Dot(d, axisX), Vector3::Dot(d, axisY));
}

Vector3 MeshFracture::Pane::FromPlane(const Vector2& point, float depth) const {
    return origin + axisX * point.x + axisY * point.y + normal * depth;
}

// Takes points in any order and returns the corners counter-clockwise, starting from the leftmost
// (the lowest of those on a tie). The result is empty when there are fewer than three distinct
// points or all lie on one line.
std::vector<Vector2> MeshFracture::ConvexHull(std::vector<Vector2> points) {
    std::vector<P> p = ToP(points);
    std::sort(p.begin(), p.end(), [](P a, P b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](P a, P b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3) return {};
    // Monotone chain; collinear points are dropped so that every hull side is a real corner-to-corner edge.
    std::vector<P> hull(2 * p.size());
    size_t k = 0;
    // Lower chain, left to right: a point that does not turn left from the last two removes the
    // middle one.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 1] - hull[k - 2], p[i] - hull[k - 2]) <= 0.0) --k;
        hull[k++] = p[i];
    }
    // Upper chain, walking back from the second-last point. `lower` stops the removal from eating
    // into the finished lower chain.
    for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 1] - hull[k - 2], p[i] - hull[k - 2]) <= 0.0) --k;
        hull[k++] = p[i];
    }
    // The walk ends on the starting point again, so the repeat is dropped. For (0,0), (1,0), (2,0)
    // this leaves two points, which the next test rejects.
    hull.resize(k - 1);
    if (hull.size() < 3) return {};
    return ToV(hull);
}

float MeshFracture::PolygonArea(const std::vector<Vector2>& polygon) { return static_cast<float>(Area(ToP(polygon))); }

Vector2 MeshFracture::PolygonCentroid(const std::vector<Vector2>& polygon) { return ToV(Centroid(ToP(polygon))); }

// Expects a counter-clockwise polygon. Dividing the cross product by the edge length gives a true
// distance, so a tolerance of 0.1 accepts points up to 0.1 beyond an edge's line.
bool MeshFracture::ConvexContains(const std::vector<Vector2>& polygon, const Vector2& point, float tolerance) {
    if (polygon.size() < 3) return false;
    P p = ToP(point);
    for (size_t i = 0; i < polygon.size(); ++i) {
        P a = ToP(polygon[i]), b = ToP(polygon[(i + 1) % polygon.size()]);
        double len = Length(b - a);
        if (len <= 0.0) continue;
        if (Cross(b - a, p - a) / len < -static_cast<double>(tolerance)) return false;
    }
    return true;
}

// Returns one entry per seed, in the order of `seeds`, with an empty one where a seed got no cell.
// The outline must be convex, as the clipping relies on it.
std::vector<std::vector<Vector2>> MeshFracture::VoronoiCells(
    const std::vector<Vector2>& outline, const std::vector<Vector2>& seeds) {
    std::vector<P> o = ToP(outline);
    double tolerance = 1e-9 * std::sqrt(std::max(std::fabs(Area(o)), 1e-12));
    std::vector<std::vector<Vector2>> out;
    for (const std::vector<P>& cell : Cells(o, ToP(seeds), tolerance)) out.push_back(ToV(cell));
    return out;
}

namespace {
// Triangles that index vertices the mesh has, and vertices that are finite; "" or what is wrong.
const char* MeshProblem(const Mesh& mesh, const std::vector<int>& triangles) {
    if (triangles.size() < 3) return "has no triangles";
    // The helpers below index the vertices without checking, so a bad index has to be stopped
    // here.
    for (int index : triangles)
        if (index < 0 || index >= mesh.vertexCount()) return "has a triangle index out of range";
    for (const Vector3& v : mesh.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return "has vertices that are not finite numbers";
    return "";
}

// The length of the result is twice the triangle's area, so adding these vectors up weights each
// direction by area.
Vector3 TriangleCross(const Mesh& mesh, const std::vector<int>& triangles, size_t t) {
    const Vector3& a = mesh.vertices[static_cast<size_t>(triangles[t])];
    const Vector3& b = mesh.vertices[static_cast<size_t>(triangles[t + 1])];
    const Vector3& c = mesh.vertices[static_cast<size_t>(triangles[t + 2])];
    return Vector3::Cross(b - a, c - a);
}

// The plane's normal: the largest triangle gives its direction; every triangle facing along it
// (either way) refines it, weighted by its area. The sides of a slab are left out. False when no
// triangle has an area.
bool PaneNormal(const Mesh& mesh, const std::vector<int>& triangles, Vector3& normal) {
    Vector3 reference;
    float largest = 0.0f;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        Vector3 c = TriangleCross(mesh, triangles, t);
        float length = c.magnitude();
        // Strictly greater, so the first of several equally large triangles decides which side
        // counts as the front.
        if (length > largest) {
            largest = length;
            reference = c / length;
        }
    }
    if (!(largest > 1e-12f)) return false;
    Vector3 sum;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        Vector3 c = TriangleCross(mesh, triangles, t);
        float length = c.magnitude();
        if (length <= 0.0f) continue;
        float cosine = Vector3::Dot(c, reference) / length;
        if (std::fabs(cosine) < 0.7f) continue;
        // Back faces are flipped before adding, or the two sides of a slab would cancel: (0, 0, 2)
        // and (0, 0, -2) add up to (0, 0, 4).
        sum = sum + (cosine > 0.0f ? c : -c);
    }
    normal = sum.magnitude() > 0.0f ? sum.normalized() : reference;
    return true;
}

// Which vertices the triangles use (only those count), and their mean.
std::vector<char> UsedVertices(const Mesh& mesh, const std::vector<int>& triangles, Vector3& mean, int& usedCount) {
    std::vector<char> used(static_cast<size_t>(mesh.vertexCount()), 0);
    for (int index : triangles) used[static_cast<size_t>(index)] = 1;
    mean = Vector3();
    usedCount = 0;
    for (int i = 0; i < mesh.vertexCount(); ++i)
        if (used[static_cast<size_t>(i)]) {
            mean = mean + mesh.vertices[static_cast<size_t>(i)];
            ++usedCount;
        }
    // The count cannot be zero here: MeshProblem has already turned away meshes without a
    // triangle.
    mean = mean / static_cast<float>(usedCount);
    return used;
}
// The used vertices flattened onto the pane: their outline, its area, and how deep they lie.
void ProjectOutline(const Mesh& mesh, const std::vector<char>& used, int usedCount, MeshFracture::Pane& pane) {
    std::vector<Vector2> projected;
    projected.reserve(static_cast<size_t>(usedCount));
    float depthMin = 1e30f, depthMax = -1e30f;
    for (int i = 0; i < mesh.vertexCount(); ++i) {
        if (!used[static_cast<size_t>(i)]) continue;
        const Vector3& v = mesh.vertices[static_cast<size_t>(i)];
        // Measured from the pane's origin, so origin, axes and normal must be set before this
        // runs.
        float depth = Vector3::Dot(v - pane.origin, pane.normal);
        depthMin = std::min(depthMin, depth);
        depthMax = std::max(depthMax, depth);
        projected.push_back(pane.ToPlane(v));
    }
    pane.depthMin = depthMin;
    pane.depthMax = depthMax;
    pane.outline = MeshFracture::ConvexHull(std::move(projected));
    // An empty hull gets an area of zero, which FindPane then reports as an error.
    pane.area = pane.outline.empty() ? 0.0f : MeshFracture::PolygonArea(pane.outline);
}
}  // namespace

// On failure `error` holds a phrase meant to follow the mesh's name, and `pane` may be partly
// filled; use it only after true.
bool MeshFracture::FindPane(const Mesh& mesh, Pane& pane, std::string& error) {
    const std::vector<int> triangles = mesh.triangles();
    if (const char* problem = MeshProblem(mesh, triangles); *problem) {
        error = problem;
        return false;
    }
    Vector3 normal;
    if (!PaneNormal(mesh, triangles, normal)) {
        error = "has no area";
        return false;
    }
    Vector3 origin;
    int usedCount = 0;
    const std::vector<char> used = UsedVertices(mesh, triangles, origin, usedCount);
    // The helper axis must not run along the normal, or the cross product would vanish. Within
    // about 26 degrees of vertical, forward replaces up.
    Vector3 side = std::fabs(normal.y) < 0.9f ? Vector3::up() : Vector3::forward();
    pane = Pane{};
    pane.origin = origin;
    pane.axisX = Vector3::Cross(side, normal).normalized();
    // Already unit length, being the product of two perpendicular unit vectors. In this order
    // axisX cross axisY gives the normal.
    pane.axisY = Vector3::Cross(normal, pane.axisX);
    pane.normal = normal;
    ProjectOutline(mesh, used, usedCount, pane);
    // Written as a negated comparison so that an area that is not a number is refused too.
    if (!(pane.area > 1e-10f)) {
        error = "has no area";
        return false;
    }
    // The limit grows with the outline's side length, so a pane and an enlarged copy of it get the
    // same verdict. At 4 square units it is twice the ratio.
    const float limit = MAX_THICKNESS_RATIO * std::sqrt(pane.area);
    if (pane.thickness() > limit) {
        char text[160];
        std::snprintf(text, sizeof text, "is not a flat pane (%.4g thick across an outline of %.4g square units)",
            static_cast<double>(pane.thickness()), static_cast<double>(pane.area));
        error = text;
        return false;
    }
    return true;
}

// Returns exactly the clamped count of seeds for a valid outline. A positive radius gathers them
// in a disc round the impact, or round the centroid without one; otherwise they spread over the
// outline, drawn towards the impact if there is one.
std::vector<Vector2> MeshFracture::PlaceSeeds(
    const Pane& pane, int count, const Vector2* impact, float radius, RandomGenerator& random) {
    const std::vector<P> outline = ToP(pane.outline);
    std::vector<Vector2> seeds;
    if (outline.size() < 3) return seeds;
    count = std::clamp(count, 1, MAX_PIECES);

    // Uniform points on the outline: a fan triangle picked by its area, then a point inside it.
    std::vector<double> fan;
    // `fan` holds running totals. For triangles of area 1 and 3 it is {1, 4}, so a draw of 0.5
    // gives r = 2 and picks the second triangle, which then gets three quarters of the draws.
    double total = 0.0;
    for (size_t i = 1; i + 1 < outline.size(); ++i) {
        total += std::fabs(Cross(outline[i] - outline[0], outline[i + 1] - outline[0])) * 0.5;
        fan.push_back(total);
    }
    auto uniformPoint = [&]() {
        double r = static_cast<double>(random.value()) * total;
        size_t t = static_cast<size_t>(std::lower_bound(fan.begin(), fan.end(), r) - fan.begin());
        // Rounding could put r above the last total; this keeps the index on a real triangle.
        t = std::min(t, fan.size() - 1);
        double u = random.value(), v = random.value();
        // u and v cover a parallelogram; the far half is folded back onto the triangle, so 0.8 and
        // 0.7 become 0.2 and 0.3.
        if (u + v > 1.0) {
            u = 1.0 - u;
            v = 1.0 - v;
        }
        P a = outline[0], b = outline[t + 1], c = outline[t + 2];
        return a + (b - a) * u + (c - a) * v;
    };

    const P centre = impact ? ClampInside(outline, ToP(*impact)) : Centroid(outline);
    // A twentieth of the side of an average piece: 16 pieces on 4 square units average 0.25 each,
    // so seeds should stay 0.025 apart.
    const double minDistance = 0.05 * std::sqrt(total / count);
    const int ATTEMPTS = 16;
    std::vector<P> placed;
    for (int i = 0; i < count; ++i) {
        P seed;
        // When all attempts land too close, the last one is kept anyway: the count is met and the
        // loop ends. Cells copes with seeds that coincide.
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            if (radius > 0.0f) {
                Vector2 offset = random.insideUnitCircle() * radius;
                seed = ClampInside(outline, centre + ToP(offset));
            } else {
                seed = uniformPoint();
                // Scaling towards the impact by a uniform factor packs the seeds about 1/r around it;
                // the outline is convex, so the seed stays on the pane.
                if (impact) seed = centre + (seed - centre) * static_cast<double>(random.value());
            }
            bool apart = std::all_of(placed.begin(), placed.end(), [&](P q) { return Length(seed - q) >= minDistance; });
            if (apart) break;
        }
        placed.push_back(seed);
    }
    return ToV(placed);
}

bool MeshFracture::Split(const Mesh& mesh, const Settings& settings, const Vector3* impact, RandomGenerator& random,
    std::vector<Piece>& pieces, std::string& error) {
    // Cleared before anything can fail, so a false return leaves no pieces from an earlier call.
    pieces.clear();
    Pane pane;
    if (!FindPane(mesh, pane, error)) return false;

    Vector2 impactOnPlane;
    // Only the position across the pane counts; how deep the impact lies is dropped.
    if (impact) impactOnPlane = pane.ToPlane(*impact);
    std::vector<Vector2> seeds = PlaceSeeds(pane, settings.pieces, impact ? &impactOnPlane : nullptr, settings.radius, random);

    const std::vector<P> outline = ToP(pane.outline);
    const double tolerance = 1e-9 * std::sqrt(static_cast<double>(pane.area));
    std::vector<P> points = ToP(seeds);
    std::vector<std::vector<P>> cells = Cells(outline, points, tolerance);
    // Each step moves the seeds halfway to the centroids of their cells, which evens out the sizes
    // and loosens the crowding round an impact. A seed at x = 1 whose cell centres on x = 2 moves
    // to 1.5. Zero iterations leave the seeds as placed.
    for (int step = 0; step < settings.iterations; ++step) {
        for (size_t i = 0; i < points.size(); ++i)
            if (!cells[i].empty()) points[i] = points[i] + (Centroid(cells[i]) - points[i]) * 0.5;
        // The cells must be rebuilt after each move, both for the next step's centroids and
        // because the pieces are made from the last set.
        cells = Cells(outline, points, tolerance);
    }

    const float middle = (pane.depthMin + pane.depthMax) * 0.5f;
    const UvSampler uvs(mesh, pane);
    int index = 0;
    for (const std::vector<P>& cell : cells) {
        // Seeds without a cell give no piece, so there may be fewer pieces than asked for; `index`
        // counts only those made, which keeps the names free of gaps.
        if (cell.empty()) continue;
        Piece piece;
        piece.cell = ToV(cell);
        piece.area = static_cast<float>(Area(cell));
        // Halfway through the thickness. Extrude subtracts this same point from the vertices, so
        // the two must stay in step.
        piece.center = pane.FromPlane(ToV(Centroid(cell)), middle);
        piece.mesh = Extrude(pane, uvs, piece.cell, piece.center, mesh.name + " piece " + std::to_string(index++));
        pieces.push_back(std::move(piece));
    }
    if (pieces.empty()) {
        error = "could not be split";
        return false;
    }
    return true;
}

}  // namespace platform
