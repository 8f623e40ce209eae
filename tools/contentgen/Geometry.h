#pragma once
// Small mesh-building kit for generated content. Everything is built in the engine's space
// (left-handed, Y up, +Z forward); a triangle (a, b, c) faces the side its cross(b - a, c - a)
// points to. The glTF writer converts to glTF's right-handed space.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace contentgen {

struct V3 {
    float x = 0, y = 0, z = 0;
    V3() = default;
    V3(float ix, float iy, float iz) : x(ix), y(iy), z(iz) {}
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    V3 operator-() const { return {-x, -y, -z}; }
};
inline float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(const V3& a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalize(const V3& a) {
    float l = Length(a);
    return l > 1e-12f ? a * (1.0f / l) : V3(0, 1, 0);
}
inline V3 Lerp(const V3& a, const V3& b, float t) { return a + (b - a) * t; }
inline float Lerpf(float a, float b, float t) { return a + (b - a) * t; }

struct Vertex {
    V3 p, n;
    float u = 0, v = 0;
};

// Faces that lie in one piece in texture space. While a mesh is built, the chart's vertices
// [first, first + count) hold its own flat layout in metres; PackCharts then places every chart
// of the mesh in the unit square, apart from the others.
struct Chart {
    uint32_t first = 0, count = 0;
    float scale = 1.0f;  // texture space per metre, relative to the mesh's main faces
};

// Back faces and the thin borders of panels get this much of the main faces' texture density.
constexpr float HIDDEN_FACE_SCALE = 0.5f;

// One mesh: shared vertices, one triangle list per material slot.
struct MeshData {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::vector<uint32_t>> subMeshes;
    std::vector<Chart> charts;

    std::vector<uint32_t>& Sub(int slot);
    uint32_t Add(const V3& p, const V3& n, float u, float v);
    // Adds another mesh's vertices, triangles (slot for slot) and charts.
    void Append(const MeshData& other);
    // Makes the vertices added since `first` one chart.
    void EndChart(uint32_t first, float scale);
    // Bounds of the vertices.
    void Bounds(V3& lo, V3& hi) const;
    // Moves every vertex by -origin (parts are stored around their own pivot).
    void Translate(const V3& offset);
};

// A surface sampled at the given parameters (each list rising, first 0, last 1), with per-vertex
// normals from the surface. The front faces away from `inside`. thickness > 0 adds a back face
// that far behind and closes the borders, so the panel has no see-through side. The front, the
// back and each of the four borders are a chart, laid out by distances along the surface.
void Grid(MeshData& m, int slot, const std::vector<float>& us, const std::vector<float>& vs,
    const std::function<V3(float, float)>& f, const V3& inside, float thickness);

// Parameters 0..1 spread over a polyline's segments, each corner kept as a sample: n samples
// overall (at least one per segment).
std::vector<float> PolyParams(const std::vector<V3>& points, int n);
// The point at arc-length fraction t of a polyline.
V3 PolyAt(const std::vector<V3>& points, float t);
// n + 1 evenly spread parameters.
std::vector<float> Even(int n);

// A six-sided block from its eight corners: bottom face 0-3, top face 4-7, same order. Each face
// is flat-shaded, faces away from the block's centre and is a chart of its own; `textureScale`
// lowers the texture density of blocks that are hardly seen.
void Block(MeshData& m, int slot, const V3 (&c)[8], float textureScale = 1.0f);
// An axis-aligned box.
void Box(MeshData& m, int slot, const V3& centre, const V3& half, float textureScale = 1.0f);
// A flat convex polygon as a slab `thickness` thick behind it (the front faces away from `inside`).
// Front, back and each side are charts of their own.
void Slab(MeshData& m, int slot, const std::vector<V3>& polygon, const V3& inside, float thickness);
// A surface of revolution around the X axis through `centre`: profile points (x offset, radius),
// `segments` flat facets around. Each facet faces away from the ring at (awayX, awayR) of the
// profile plane (the middle of a closed profile). Stretches of the profile across the axis are
// charted as the rings they make, the others unrolled into bands.
void Revolve(MeshData& m, int slot, const V3& centre, const std::vector<std::pair<float, float>>& profile, int segments,
    float awayX, float awayR, float phase = 0.0f);

// Lays the mesh's charts out side by side in [0,1]² at one texture density (times each chart's
// scale), `padding` apart and from the square's sides, as large as they fit. A mesh of long charts
// may be squeezed along u, at most threefold (paint marks are sized per axis). Vertices outside
// every chart keep their coordinates.
void PackCharts(MeshData& m, float padding = 2.0f / 256.0f);

}  // namespace contentgen
