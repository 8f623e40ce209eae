#include "platform/meshkit/MeshSlicer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/meshkit/CapTriangulator.h"
#include "platform/meshkit/MeshHull.h"

namespace platform {
namespace {

constexpr int NEGATIVE = 0, POSITIVE = 1;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string MeshName(const Mesh& mesh) {
    const std::string& name = !mesh.name.empty() ? mesh.name : mesh.resourcePath;
    return "mesh '" + (name.empty() ? std::string("(unnamed)") : name) + "'";
}

// Orders an edge's ends by position (then index), so that two triangles sharing the edge, even
// through duplicated seam vertices, compute bit-identical cut points.
bool Before(const Vector3& a, int ia, const Vector3& b, int ib) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    if (a.z != b.z) return a.z < b.z;
    return ia < ib;
}

// Points in the plane, merged when closer than the tolerance (a grid of tolerance-sized cells,
// searched with the cells around).
class Welder {
public:
    explicit Welder(float tolerance) : _tol(tolerance), _inv(1.0f / tolerance) {}

    int Add(const Vector3& p) {
        std::array<int64_t, 3> c = Cell(p);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = _cells.find(Key({c[0] + dx, c[1] + dy, c[2] + dz}));
                    if (it == _cells.end()) continue;
                    for (int id : it->second)
                        if ((points[static_cast<size_t>(id)] - p).sqrMagnitude() <= _tol * _tol) return id;
                }
        int id = static_cast<int>(points.size());
        points.push_back(p);
        _cells[Key(c)].push_back(id);
        return id;
    }

    std::vector<Vector3> points;

private:
    std::array<int64_t, 3> Cell(const Vector3& p) const {
        // Clamped before the cast: far-away points share the outermost cells instead of overflowing.
        auto cell = [this](float v) {
            return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(v) * _inv), -1e15, 1e15));
        };
        return {cell(p.x), cell(p.y), cell(p.z)};
    }
    static uint64_t Key(const std::array<int64_t, 3>& c) {
        auto part = [](int64_t v) { return static_cast<uint64_t>(v) & 0x1FFFFFu; };
        return part(c[0]) | part(c[1]) << 21 | part(c[2]) << 42;
    }

    float _tol, _inv;
    std::unordered_map<uint64_t, std::vector<int>> _cells;
};

// A corner of a clipped triangle: an input vertex (b < 0), or the cut point on edge a-b at t.
struct Corner {
    int a = 0;
    int b = -1;
    float t = 0;
};

struct Piece {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    std::vector<std::vector<int>> subMeshes;
    std::vector<int> weldOf;  // per piece vertex: its weld id, -1 off the plane
    std::unordered_map<int, int> fromInput;  // input vertex -> piece vertex
    std::unordered_map<uint64_t, int> fromCut;  // input edge -> piece vertex at its cut point
};

struct Cap {
    int triangles = 0, loops = 0, holes = 0, openChains = 0;
};

class Slicing {
public:
    Slicing(const Mesh& mesh, const Plane& plane, const SliceOptions& options)
            : _in(mesh), _plane(plane), _options(options), _welder(options.weldTolerance) {}

    MeshSliceResult Run() {
        MeshSliceResult result;
        result.capSubMesh = _in.subMeshCount();
        Classify();
        Split();
        const bool negativeEmpty = TriangleCount(_pieces[NEGATIVE]) == 0;
        if (negativeEmpty || TriangleCount(_pieces[POSITIVE]) == 0) return Missed(result, negativeEmpty ? POSITIVE : NEGATIVE);
        SnapWelded();

        std::array<Cap, 2> caps;
        std::array<std::vector<int>, 2> capTriangles;
        for (int side : {NEGATIVE, POSITIVE})
            capTriangles[static_cast<size_t>(side)] = BuildCap(side, caps[static_cast<size_t>(side)]);
        result.openChains = std::max(caps[NEGATIVE].openChains, caps[POSITIVE].openChains);
        if (result.openChains > 0) {
            result.error = SliceError::OpenSection;
            result.message = MeshName(_in) + ": the cut leaves " + std::to_string(result.openChains) +
                " open edge chain(s) (the mesh is not closed where the plane crosses it)";
            if (_options.openSections == OpenSections::Refuse) {
                result.negative = std::make_shared<Mesh>();
                result.positive = std::make_shared<Mesh>();
                return result;
            }
        }
        for (int side : {NEGATIVE, POSITIVE}) {
            Piece& piece = _pieces[static_cast<size_t>(side)];
            piece.subMeshes.push_back(std::move(capTriangles[static_cast<size_t>(side)]));
            Finish(piece);
        }
        result.negative = _pieces[NEGATIVE].mesh;
        result.positive = _pieces[POSITIVE].mesh;
        result.capTriangles = caps[NEGATIVE].triangles;
        result.capLoops = caps[NEGATIVE].loops;
        result.capHoles = caps[NEGATIVE].holes;
        return result;
    }

private:
    static int TriangleCount(const Piece& piece) {
        size_t n = 0;
        for (const auto& s : piece.subMeshes) n += s.size() / 3;
        return static_cast<int>(n);
    }

    // Signed distances; vertices within the tolerance count as in the plane.
    void Classify() {
        size_t n = _in.vertices.size();
        _distance.resize(n);
        _side.resize(n);
        float tol = _options.weldTolerance;
        for (size_t i = 0; i < n; ++i) {
            float d = _plane.GetDistanceToPoint(_in.vertices[i]);
            _distance[i] = d;
            _side[i] = static_cast<int8_t>(d > tol ? 1 : d < -tol ? -1 : 0);
        }
    }

    int8_t SideOf(int v) const { return _side[static_cast<size_t>(v)]; }

    // Every triangle to the piece it lies in, or split between both, sub-mesh by sub-mesh.
    void Split() {
        for (Piece& piece : _pieces) piece.subMeshes.resize(static_cast<size_t>(_in.subMeshCount()));
        for (int s = 0; s < _in.subMeshCount(); ++s) {
            const std::vector<int>& tris = _in.GetTriangles(s);
            for (size_t i = 0; i + 2 < tris.size(); i += 3) SplitTriangle(s, {tris[i], tris[i + 1], tris[i + 2]});
        }
    }

    // Points welded into one take its position, so that the caps meet the pieces exactly.
    void SnapWelded() {
        for (Piece& piece : _pieces)
            for (size_t i = 0; i < piece.weldOf.size(); ++i)
                if (piece.weldOf[i] >= 0) piece.mesh->vertices[i] = _welder.points[static_cast<size_t>(piece.weldOf[i])];
    }

    void SplitTriangle(int subMesh, const std::array<int, 3>& tri) {
        bool anyNeg = false, anyPos = false;
        for (int v : tri) anyNeg |= SideOf(v)<0, anyPos |= SideOf(v)> 0;
        if (!anyNeg && !anyPos) {
            // Lying in the plane: it closes the piece it faces away from.
            const Vector3 &a = _in.vertices[static_cast<size_t>(tri[0])], &b = _in.vertices[static_cast<size_t>(tri[1])],
                          &c = _in.vertices[static_cast<size_t>(tri[2])];
            float facing = Vector3::Dot(Vector3::Cross(b - a, c - a), _plane.normal);
            int side = facing >= 0 ? NEGATIVE : POSITIVE;
            Emit(side, subMesh, {Corner{tri[0]}, Corner{tri[1]}, Corner{tri[2]}});
            return;
        }
        if (!anyPos || !anyNeg) {
            Emit(anyPos ? POSITIVE : NEGATIVE, subMesh, {Corner{tri[0]}, Corner{tri[1]}, Corner{tri[2]}});
            return;
        }
        for (int side : {NEGATIVE, POSITIVE}) {
            int8_t want = side == NEGATIVE ? -1 : 1;
            std::vector<Corner> poly;
            for (int k = 0; k < 3; ++k) {
                int cur = tri[static_cast<size_t>(k)], nxt = tri[static_cast<size_t>((k + 1) % 3)];
                if (SideOf(cur) == want || SideOf(cur) == 0) poly.push_back(Corner{cur});
                if (SideOf(cur) * SideOf(nxt) < 0) poly.push_back(CutOf(cur, nxt));
            }
            // The clip of a triangle is convex: a fan from its first corner.
            for (size_t k = 1; k + 1 < poly.size(); ++k) Emit(side, subMesh, {poly[0], poly[k], poly[k + 1]});
        }
    }

    Corner CutOf(int a, int b) const {
        if (!Before(_in.vertices[static_cast<size_t>(a)], a, _in.vertices[static_cast<size_t>(b)], b)) std::swap(a, b);
        float da = _distance[static_cast<size_t>(a)], db = _distance[static_cast<size_t>(b)];
        return Corner{a, b, da / (da - db)};
    }

    void Emit(int side, int subMesh, const std::array<Corner, 3>& corners) {
        Piece& piece = _pieces[static_cast<size_t>(side)];
        auto& out = piece.subMeshes[static_cast<size_t>(subMesh)];
        for (const Corner& c : corners) out.push_back(VertexFor(piece, c));
    }

    int VertexFor(Piece& piece, const Corner& c) {
        Mesh& m = *piece.mesh;
        if (c.b < 0) {
            auto [it, added] = piece.fromInput.try_emplace(c.a, m.vertexCount());
            if (!added) return it->second;
            size_t i = static_cast<size_t>(c.a);
            m.vertices.push_back(_in.vertices[i]);
            if (!_in.normals.empty()) m.normals.push_back(_in.normals[i]);
            if (!_in.uv.empty()) m.uv.push_back(_in.uv[i]);
            if (!_in.colors.empty()) m.colors.push_back(_in.colors[i]);
            piece.weldOf.push_back(SideOf(c.a) == 0 ? _welder.Add(_in.vertices[i]) : -1);
            return it->second;
        }
        uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(c.a)) << 32 | static_cast<uint32_t>(c.b);
        auto [it, added] = piece.fromCut.try_emplace(key, m.vertexCount());
        if (!added) return it->second;
        size_t a = static_cast<size_t>(c.a), b = static_cast<size_t>(c.b);
        Vector3 p = Vector3::LerpUnclamped(_in.vertices[a], _in.vertices[b], c.t);
        m.vertices.push_back(p);
        if (!_in.normals.empty()) m.normals.push_back(Vector3::LerpUnclamped(_in.normals[a], _in.normals[b], c.t).normalized());
        if (!_in.uv.empty()) m.uv.push_back(_in.uv[a] + (_in.uv[b] - _in.uv[a]) * c.t);
        if (!_in.colors.empty()) m.colors.push_back(Color::LerpUnclamped(_in.colors[a], _in.colors[b], c.t));
        piece.weldOf.push_back(_welder.Add(p));
        return it->second;
    }

    // The cap of one piece: its open edges in the plane, chained into loops, triangulated, and
    // added as vertices of its own; returns the cap's triangles (piece vertex indices).
    std::vector<int> BuildCap(int side, Cap& cap) {
        std::vector<std::pair<int, int>> open = OpenEdges(side);
        if (open.empty()) return {};
        Section section = Project(open);
        std::vector<std::vector<int>> loops = ChainDirected(section.edges, section.flat, cap.openChains);
        if (cap.openChains > 0) {
            // Windings that disagree (or a mesh open here): chain the edges regardless of direction.
            cap.openChains = 0;
            loops = ChainUndirected(section.edges, cap.openChains);
        }
        if (loops.empty()) return {};
        CapTriangulator::Result tri = CapTriangulator::Triangulate(section.flat, loops);
        cap.loops = tri.outlines + tri.holes;
        cap.holes = tri.holes;
        cap.triangles = static_cast<int>(tri.triangles.size() / 3);
        return AddCap(side, section, tri.triangles);
    }

    // The piece's edges in the plane that an odd number of its triangles have: where it is open.
    // Each is directed so that the cap lies on its left in the plane's (u, v) axes: the negative
    // piece's cap faces +normal and runs against the piece's edges, the positive one's faces
    // -normal and runs with them. Sorted, so that the result never depends on hashing order.
    std::vector<std::pair<int, int>> OpenEdges(int side) const {
        const Piece& piece = _pieces[static_cast<size_t>(side)];
        struct Use {
            int count = 0;
            int net = 0;  // walks from the smaller weld id to the larger, minus the other way
        };
        std::unordered_map<uint64_t, Use> edgeUse;
        for (const auto& tris : piece.subMeshes)
            for (size_t i = 0; i + 2 < tris.size(); i += 3)
                for (size_t k = 0; k < 3; ++k) {
                    int wa = piece.weldOf[static_cast<size_t>(tris[i + k])];
                    int wb = piece.weldOf[static_cast<size_t>(tris[i + (k + 1) % 3])];
                    if (wa < 0 || wb < 0 || wa == wb) continue;
                    Use& use = edgeUse[EdgeKey(wa, wb)];
                    ++use.count;
                    use.net += wa < wb ? 1 : -1;
                }
        std::vector<std::pair<int, int>> open;
        for (const auto& [key, use] : edgeUse) {
            if (use.count % 2 == 0) continue;
            int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xFFFFFFFFu);
            if ((use.net > 0) == (side == POSITIVE))
                open.emplace_back(a, b);
            else
                open.emplace_back(b, a);
        }
        std::sort(open.begin(), open.end());
        return open;
    }

    // The open edges' points in the plane's 2D axes u, v (Cross(u, v) = normal, so that
    // counter-clockwise in (u, v) faces +normal), and the edges renumbered over them.
    struct Section {
        std::vector<Vector2> flat;
        std::vector<int> weldIds;  // per flat point
        std::vector<std::pair<int, int>> edges;
    };
    Section Project(const std::vector<std::pair<int, int>>& open) const {
        Vector3 n = _plane.normal;
        Vector3 u = Vector3::Cross(std::fabs(n.y) < 0.9f ? Vector3::up() : Vector3::right(), n).normalized();
        Vector3 v = Vector3::Cross(n, u);
        Section section;
        std::unordered_map<int, int> local;  // weld id -> flat point
        auto flatIndex = [&](int weld) {
            auto [it, added] = local.try_emplace(weld, static_cast<int>(section.flat.size()));
            if (added) {
                const Vector3& p = _welder.points[static_cast<size_t>(weld)];
                section.flat.emplace_back(Vector3::Dot(p, u), Vector3::Dot(p, v));
                section.weldIds.push_back(weld);
            }
            return it->second;
        };
        section.edges.reserve(open.size());
        for (const auto& [a, b] : open) section.edges.emplace_back(flatIndex(a), flatIndex(b));
        return section;
    }

    // Cap vertices of their own (flat normal, planar texture coordinates, white), and the
    // triangles over them, which face +normal: kept for the negative piece, turned for the positive.
    std::vector<int> AddCap(int side, const Section& section, const std::vector<int>& triangles) {
        Piece& piece = _pieces[static_cast<size_t>(side)];
        Mesh& m = *piece.mesh;
        const int base = m.vertexCount();
        const Vector3 capNormal = side == NEGATIVE ? _plane.normal : -_plane.normal;
        for (size_t i = 0; i < section.flat.size(); ++i) {
            m.vertices.push_back(_welder.points[static_cast<size_t>(section.weldIds[i])]);
            if (!_in.normals.empty()) m.normals.push_back(capNormal);
            if (!_in.uv.empty()) m.uv.push_back(section.flat[i] * _options.capUvScale);
            if (!_in.colors.empty()) m.colors.push_back(Color::white());
            piece.weldOf.push_back(section.weldIds[i]);
        }
        std::vector<int> out;
        out.reserve(triangles.size());
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
            int a = base + triangles[i], b = base + triangles[i + 1], c = base + triangles[i + 2];
            if (side == NEGATIVE)
                out.insert(out.end(), {a, b, c});
            else
                out.insert(out.end(), {a, c, b});
        }
        return out;
    }

    static uint64_t EdgeKey(int a, int b) {
        if (a > b) std::swap(a, b);
        return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
    }

    // Follows directed edges with the cap on their left. Where several edges leave a point (sections
    // touching there), it takes the sharpest left turn, which keeps to the boundary of one region,
    // so the loops never cross. A walk that reaches a point with no edge left is an open chain.
    static std::vector<std::vector<int>> ChainDirected(
        const std::vector<std::pair<int, int>>& edges, const std::vector<Vector2>& pts, int& openChains) {
        std::vector<std::vector<int>> out(pts.size());
        for (const auto& [a, b] : edges) out[static_cast<size_t>(a)].push_back(b);
        auto next = [&](int from, int at) {
            auto& list = out[static_cast<size_t>(at)];
            size_t best = 0;
            if (from >= 0 && list.size() > 1) {
                const Vector2 &p = pts[static_cast<size_t>(at)], &q = pts[static_cast<size_t>(from)];
                double rx = q.x - p.x, ry = q.y - p.y, bestTurn = 10;
                for (size_t i = 0; i < list.size(); ++i) {
                    const Vector2& w = pts[static_cast<size_t>(list[i])];
                    double dx = w.x - p.x, dy = w.y - p.y;
                    double a = std::atan2(rx * dy - ry * dx, rx * dx + ry * dy);
                    double clockwise = a <= 0 ? -a : 2 * 3.141592653589793 - a;
                    if (clockwise < 1e-12) clockwise = 2 * 3.141592653589793;  // straight back: last
                    if (clockwise < bestTurn) bestTurn = clockwise, best = i;
                }
            }
            int to = list[best];
            list[best] = list.back();
            list.pop_back();
            return to;
        };
        std::vector<std::vector<int>> loops;
        for (size_t start = 0; start < pts.size(); ++start)
            while (!out[start].empty()) {
                std::vector<int> walk{static_cast<int>(start)};
                int from = -1, at = static_cast<int>(start);
                while (!out[static_cast<size_t>(at)].empty()) {
                    int to = next(from, at);
                    from = at;
                    at = to;
                    if (at == static_cast<int>(start)) break;
                    walk.push_back(at);
                }
                if (at != static_cast<int>(start)) {
                    ++openChains;
                    continue;
                }
                SplitAtRepeats(walk, loops);
            }
        return loops;
    }

    // The same without directions: an open chain is walked from one of its ends.
    static std::vector<std::vector<int>> ChainUndirected(const std::vector<std::pair<int, int>>& edges, int& openChains) {
        std::unordered_map<int, std::vector<int>> around;
        for (const auto& [a, b] : edges) around[a].push_back(b), around[b].push_back(a);
        auto take = [&](int from, int to) {
            auto& list = around[from];
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == to) {
                    list[i] = list.back();
                    list.pop_back();
                    return;
                }
        };
        std::vector<int> starts;
        for (const auto& [w, list] : around)
            if (list.size() % 2 == 1) starts.push_back(w);
        for (const auto& [w, list] : around)
            if (list.size() % 2 == 0) starts.push_back(w);
        std::vector<std::vector<int>> loops;
        for (int start : starts)
            while (!around[start].empty()) {
                std::vector<int> walk{start};
                int at = start;
                while (!around[at].empty()) {
                    int to = around[at].back();
                    take(at, to);
                    take(to, at);
                    at = to;
                    if (at == start) break;
                    walk.push_back(at);
                }
                if (at != start) {
                    ++openChains;
                    continue;
                }
                SplitAtRepeats(walk, loops);
            }
        return loops;
    }

    // A closed walk that passes a point twice (a hole touching its outline there) becomes simple
    // loops that meet at that point.
    static void SplitAtRepeats(const std::vector<int>& walk, std::vector<std::vector<int>>& loops) {
        std::vector<int> stack;
        std::unordered_map<int, size_t> place;
        for (int w : walk) {
            auto seen = place.find(w);
            if (seen == place.end()) {
                place[w] = stack.size();
                stack.push_back(w);
                continue;
            }
            size_t from = seen->second;
            std::vector<int> loop(stack.begin() + static_cast<long>(from), stack.end());
            for (size_t k = from + 1; k < stack.size(); ++k) place.erase(stack[k]);
            stack.resize(from + 1);
            if (loop.size() >= 3) loops.push_back(std::move(loop));
        }
        if (stack.size() >= 3) loops.push_back(std::move(stack));
    }

    void Finish(Piece& piece) {
        Mesh& m = *piece.mesh;
        m.name = _in.name;
        m.SetSubMeshCount(static_cast<int>(piece.subMeshes.size()));
        for (size_t s = 0; s < piece.subMeshes.size(); ++s) m.SetTriangles(std::move(piece.subMeshes[s]), static_cast<int>(s));
        m.MarkModified();
    }

    MeshSliceResult& Missed(MeshSliceResult& result, int wholeSide) {
        auto whole = std::make_shared<Mesh>(_in);
        whole->resourcePath.clear();
        whole->filePath.clear();
        whole->SetSubMeshCount(_in.subMeshCount() + 1);
        auto empty = std::make_shared<Mesh>();
        empty->name = _in.name;
        result.negative = wholeSide == NEGATIVE ? whole : empty;
        result.positive = wholeSide == POSITIVE ? whole : empty;
        result.error = SliceError::PlaneMissesMesh;
        result.message = MeshName(_in) + ": the plane " + _plane.ToString() + " does not cut it (all of it is on its " +
            (wholeSide == NEGATIVE ? "negative" : "positive") + " side)";
        return result;
    }

    const Mesh& _in;
    Plane _plane;
    SliceOptions _options;
    Welder _welder;
    std::vector<float> _distance;
    std::vector<int8_t> _side;
    std::array<Piece, 2> _pieces;
};

// The mesh and plane are usable, or the reason they are not.
bool Check(const Mesh& mesh, const Plane& plane, MeshSliceResult& result) {
    std::string why;
    if (!mesh.Validate(why)) {
        result.error = SliceError::InvalidMesh;
        result.message = MeshName(mesh) + ": " + why;
        return false;
    }
    if (mesh.triangleCount() == 0) {
        result.error = SliceError::EmptyMesh;
        result.message = MeshName(mesh) + ": no triangles to cut";
        return false;
    }
    for (int s = 0; s < mesh.subMeshCount(); ++s)
        for (int i : mesh.GetTriangles(s))
            if (!Finite(mesh.vertices[static_cast<size_t>(i)])) {
                result.error = SliceError::NonFiniteVertex;
                result.message = MeshName(mesh) + ": vertex " + std::to_string(i) + " is not a finite position";
                return false;
            }
    if (!Finite(plane.normal) || !std::isfinite(plane.distance)) {
        result.error = SliceError::InvalidPlane;
        result.message = MeshName(mesh) + ": the cutting plane has a value that is not finite";
        return false;
    }
    if (plane.normal.sqrMagnitude() < 1e-12f) {
        result.error = SliceError::InvalidPlane;
        result.message = MeshName(mesh) + ": the cutting plane's normal is zero";
        return false;
    }
    return true;
}

}  // namespace

bool MeshSliceResult::sliced() const {
    return (error == SliceError::None || error == SliceError::OpenSection) && negative && positive &&
        negative->triangleCount() > 0 && positive->triangleCount() > 0;
}

MeshSliceResult MeshSlicer::Slice(const Mesh& mesh, const Plane& plane, const SliceOptions& options) {
    MeshSliceResult result;
    if (!Check(mesh, plane, result)) {
        result.negative = std::make_shared<Mesh>();
        result.positive = std::make_shared<Mesh>();
        return result;
    }
    // A plane with a normal of any length is the same plane once both parts are scaled by it.
    float length = plane.normal.magnitude();
    Plane unit;
    unit.normal = plane.normal / length;
    unit.distance = plane.distance / length;
    SliceOptions opts = options;
    if (!(opts.weldTolerance > 1e-7f) || !std::isfinite(opts.weldTolerance)) opts.weldTolerance = SliceOptions{}.weldTolerance;
    if (!std::isfinite(opts.capUvScale)) opts.capUvScale = SliceOptions{}.capUvScale;

    result = Slicing(mesh, unit, opts).Run();
    if (opts.hullCorners >= 4) {
        if (result.negative->triangleCount() > 0) result.negativeHull = MeshHull::Build(*result.negative, opts.hullCorners);
        if (result.positive->triangleCount() > 0) result.positiveHull = MeshHull::Build(*result.positive, opts.hullCorners);
    }
    return result;
}

Plane MeshSlicer::LocalPlane(const Plane& worldPlane, const Matrix4x4& localToWorld) {
    // For a local point x: n · (M x + t) + d = (Mᵀ n) · x + (n · t + d).
    const Vector3& n = worldPlane.normal;
    Vector3 local(localToWorld(0, 0) * n.x + localToWorld(1, 0) * n.y + localToWorld(2, 0) * n.z,
        localToWorld(0, 1) * n.x + localToWorld(1, 1) * n.y + localToWorld(2, 1) * n.z,
        localToWorld(0, 2) * n.x + localToWorld(1, 2) * n.y + localToWorld(2, 2) * n.z);
    float distance = Vector3::Dot(n, localToWorld.GetPosition()) + worldPlane.distance;
    float length = local.magnitude();
    Plane plane;
    if (length > 0.0f && std::isfinite(length)) {
        plane.normal = local / length;
        plane.distance = distance / length;
    } else {
        plane.normal = Vector3::zero();  // a degenerate matrix: Slice reports the zero normal
        plane.distance = distance;
    }
    return plane;
}

const char* MeshSlicer::ErrorName(SliceError error) {
    switch (error) {
        case SliceError::None: return "none";
        case SliceError::EmptyMesh: return "empty_mesh";
        case SliceError::InvalidMesh: return "invalid_mesh";
        case SliceError::NonFiniteVertex: return "non_finite_vertex";
        case SliceError::InvalidPlane: return "invalid_plane";
        case SliceError::PlaneMissesMesh: return "plane_misses_mesh";
        case SliceError::OpenSection: return "open_section";
    }
    return "unknown";
}

}  // namespace platform
