// Cutting meshes by a plane: closed capped pieces on solid fixtures (a cube, an L, a plate with a
// hole, planes through vertices and along faces), a seeded sweep of planes over four solids, cap
// triangulation of awkward loops, bad input, the worker-thread path against the direct one, the
// pieces' small hulls, and world planes taken into an object's space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/meshkit/CapTriangulator.h"
#include "platform/meshkit/MeshHull.h"
#include "platform/meshkit/MeshSlicer.h"
#include "platform/meshkit/SliceWorker.h"
#include "platform/render/Mesh.h"
#include "platform/render/PrimitiveMeshes.h"

namespace platform {
namespace {

// Texture coordinates and colours are linear in the position on every fixture, so a vertex made
// on a cut edge must carry exactly f(its position).
Vector2 UvAt(const Vector3& p) { return {0.3f * p.x + 0.7f * p.z, 0.5f * p.y - 0.2f * p.z + 0.1f * p.x}; }
Color ColorAt(const Vector3& p) { return {0.2f + 0.1f * p.x, 0.3f + 0.1f * p.y, 0.4f + 0.1f * p.z, 1.0f}; }

// A closed prism: the outline and its holes (either winding) in x-y, extruded from
// z = 0 to z = depth. `face` triangulates the x-y face over the outline's points then the holes'.
// End faces go in sub-mesh 0, walls in sub-mesh 1; faces share no vertices (seams, as exported).
std::shared_ptr<Mesh> Prism(const std::vector<std::vector<Vector2>>& loops, const std::vector<int>& face, float depth) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "prism";
    std::vector<int> ends, walls;
    auto add = [&](std::vector<int>& out, Vector3 a, Vector3 b, Vector3 c, const Vector3& outward) {
        if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) < 0) std::swap(b, c);
        for (const Vector3& p : {a, b, c}) {
            out.push_back(mesh->vertexCount());
            mesh->vertices.push_back(p);
            mesh->normals.push_back(outward);
            mesh->uv.push_back(UvAt(p));
            mesh->colors.push_back(ColorAt(p));
        }
    };
    std::vector<Vector2> all;
    for (const auto& loop : loops) all.insert(all.end(), loop.begin(), loop.end());
    for (size_t i = 0; i + 2 < face.size(); i += 3) {
        const Vector2 &a = all[static_cast<size_t>(face[i])], &b = all[static_cast<size_t>(face[i + 1])],
                      &c = all[static_cast<size_t>(face[i + 2])];
        add(ends, Vector3(a.x, a.y, 0), Vector3(b.x, b.y, 0), Vector3(c.x, c.y, 0), Vector3::back());
        add(ends, Vector3(a.x, a.y, depth), Vector3(b.x, b.y, depth), Vector3(c.x, c.y, depth), Vector3::forward());
    }
    for (size_t l = 0; l < loops.size(); ++l) {
        const auto& loop = loops[l];
        float area2 = 0;
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vector2 &a = loop[i], &b = loop[(i + 1) % loop.size()];
            area2 += a.x * b.y - b.x * a.y;
        }
        // Outside is right of a counter-clockwise outline's walk and left of a counter-clockwise hole's.
        float toOutside = (l == 0) == (area2 > 0) ? 1.0f : -1.0f;
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vector2 &a = loop[i], &b = loop[(i + 1) % loop.size()];
            Vector3 outward = Vector3(b.y - a.y, a.x - b.x, 0).normalized() * toOutside;
            Vector3 a0(a.x, a.y, 0), b0(b.x, b.y, 0), a1(a.x, a.y, depth), b1(b.x, b.y, depth);
            add(walls, a0, b0, b1, outward);
            add(walls, a0, b1, a1, outward);
        }
    }
    mesh->SetTriangles(ends, 0);
    mesh->SetTriangles(walls, 1);
    return mesh;
}

std::shared_ptr<Mesh> Cube() {  // [0,1]^3
    return Prism({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {0, 1, 2, 0, 2, 3}, 1);
}
std::shared_ptr<Mesh> BareCube() {  // positions and triangles only
    auto m = Cube();
    m->normals.clear();
    m->uv.clear();
    m->colors.clear();
    return m;
}
std::shared_ptr<Mesh> LShape() {  // an L of three unit squares, 1 deep: volume 3
    return Prism({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, 1);
}
std::shared_ptr<Mesh> Plate() {  // 3 x 3 with a 1 x 1 opening in the middle, 0.5 thick: volume 4
    std::vector<int> ring;
    for (int k = 0; k < 4; ++k) {
        int o0 = k, o1 = (k + 1) % 4, i0 = 4 + k, i1 = 4 + (k + 1) % 4;
        ring.insert(ring.end(), {o0, o1, i1, o0, i1, i0});
    }
    // The hole's corners in the same order as the outline's, so the ring pairs them.
    auto mesh = Prism({{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}, ring, 0.5f);
    return mesh;
}

double Volume(const Mesh& m) {
    double v = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vector3 &a = m.vertices[static_cast<size_t>(t[i])], &b = m.vertices[static_cast<size_t>(t[i + 1])],
                          &c = m.vertices[static_cast<size_t>(t[i + 2])];
            v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
        }
    }
    return v;
}

// Closed and consistently wound: every edge, with vertices taken by position, is walked once each
// way (as often each way, where solids may touch along an edge: `manifold` false). Returns the
// first edge that is not, or "" when all are.
std::string OpenEdge(const Mesh& m, bool manifold = true) {
    auto key = [](const Vector3& p) {
        return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    std::map<std::pair<decltype(key(Vector3())), decltype(key(Vector3()))>, int> directed;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            for (int k = 0; k < 3; ++k) {
                auto a = key(m.vertices[static_cast<size_t>(t[i + static_cast<size_t>(k)])]);
                auto b = key(m.vertices[static_cast<size_t>(t[i + static_cast<size_t>((k + 1) % 3)])]);
                if (a != b) ++directed[{a, b}];
            }
    }
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        if (back == directed.end() || back->second != count || (manifold && count != 1)) {
            auto [x, y, z] = edge.first;
            return "edge from (" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ")e-4 used " +
                std::to_string(count) + " times, back " + std::to_string(back == directed.end() ? 0 : back->second);
        }
    }
    return "";
}

double SurfaceArea(const Mesh& m) {
    double sum = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vector3 &a = m.vertices[static_cast<size_t>(t[i])], &b = m.vertices[static_cast<size_t>(t[i + 1])],
                          &c = m.vertices[static_cast<size_t>(t[i + 2])];
            sum += Vector3::Cross(b - a, c - a).magnitude() * 0.5;
        }
    }
    return sum;
}

// The area-weighted normal of the cap sub-mesh (its length is the cap's area).
Vector3 CapAreaNormal(const Mesh& m, int capSubMesh) {
    Vector3 sum;
    const auto& t = m.GetTriangles(capSubMesh);
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 &a = m.vertices[static_cast<size_t>(t[i])], &b = m.vertices[static_cast<size_t>(t[i + 1])],
                      &c = m.vertices[static_cast<size_t>(t[i + 2])];
        sum += Vector3::Cross(b - a, c - a) * 0.5f;
    }
    return sum;
}

struct CutCase {
    const char* name;
    std::shared_ptr<Mesh> (*fixture)();
    Vector3 normal;
    Vector3 point;
    double sectionArea;  // of the cut (one cap); -1: not worked out by hand
    int loops;
    int holes;
};

class SlicerCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(SlicerCut, GivesTwoClosedPiecesWithCapsAndKeptAttributes) {
    const CutCase& c = GetParam();
    std::shared_ptr<Mesh> mesh = c.fixture();
    ASSERT_EQ(OpenEdge(*mesh), "") << "fixture";
    Plane plane(c.normal, c.point);
    MeshSliceResult r = MeshSlicer::Slice(*mesh, plane);
    ASSERT_TRUE(r.sliced()) << MeshSlicer::ErrorName(r.error) << ": " << r.message;
    EXPECT_EQ(r.error, SliceError::None);
    EXPECT_EQ(r.capSubMesh, mesh->subMeshCount());
    EXPECT_EQ(r.capLoops, c.loops);
    EXPECT_EQ(r.capHoles, c.holes);
    EXPECT_GT(r.capTriangles, 0);

    double whole = Volume(*mesh);
    double neg = Volume(*r.negative), pos = Volume(*r.positive);
    EXPECT_GT(neg, 0.0);
    EXPECT_GT(pos, 0.0);
    EXPECT_NEAR(neg + pos, whole, 1e-4 * whole);

    for (const auto& [piece, side] : {std::pair{r.negative, -1.0f}, std::pair{r.positive, 1.0f}}) {
        SCOPED_TRACE(side < 0 ? "negative piece" : "positive piece");
        std::string why;
        ASSERT_TRUE(piece->Validate(why)) << why;
        EXPECT_EQ(OpenEdge(*piece), "");
        ASSERT_EQ(piece->subMeshCount(), mesh->subMeshCount() + 1);
        EXPECT_EQ(piece->GetTriangles(r.capSubMesh).size() / 3, static_cast<size_t>(r.capTriangles));
        // The cap covers the section, faces out of its piece, and only it is in the cap sub-mesh.
        Vector3 area = CapAreaNormal(*piece, r.capSubMesh);
        if (c.sectionArea >= 0) { EXPECT_NEAR(area.magnitude(), c.sectionArea, 1e-4); }
        EXPECT_GT(Vector3::Dot(area.normalized(), plane.normal) * -side, 0.999f);
        for (int s = 0; s < piece->subMeshCount(); ++s) {
            const auto& t = piece->GetTriangles(s);
            for (int i : t) {
                const size_t v = static_cast<size_t>(i);
                const Vector3& p = piece->vertices[v];
                EXPECT_LE(plane.GetDistanceToPoint(p) * -side, 1e-4f) << "vertex on the wrong side";
                if (mesh->normals.empty()) {
                    EXPECT_TRUE(piece->normals.empty() && piece->uv.empty() && piece->colors.empty());
                    continue;
                }
                if (s == r.capSubMesh) {
                    EXPECT_NEAR(plane.GetDistanceToPoint(p), 0.0f, 1e-4f);
                    EXPECT_EQ(piece->normals[v], plane.normal * -side);
                    continue;
                }
                Vector2 uv = UvAt(p);
                Color col = ColorAt(p);
                EXPECT_NEAR(piece->uv[v].x, uv.x, 1e-4f);
                EXPECT_NEAR(piece->uv[v].y, uv.y, 1e-4f);
                EXPECT_NEAR(piece->colors[v].r, col.r, 1e-4f);
                EXPECT_NEAR(piece->colors[v].b, col.b, 1e-4f);
                EXPECT_NEAR(piece->normals[v].magnitude(), 1.0f, 1e-4f);
            }
        }
    }
}

const float R2 = std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(Fixtures, SlicerCut,
    ::testing::Values(CutCase{"cube_across", Cube, Vector3::right(), {0.3f, 0, 0}, 1.0, 1, 0},
        CutCase{"bare_cube_across", BareCube, {0.2f, 1, 0}, {0.5f, 0.5f, 0.5f}, std::sqrt(1.04), 1, 0},
        // Through four vertices and two whole edges (and a face diagonal).
        CutCase{"cube_diagonal_through_vertices", Cube, {1, -1, 0}, {0, 0, 0}, R2, 1, 0},
        // Through three vertices: the corner comes off.
        CutCase{"cube_corner_through_three_vertices", Cube, {-1, -1, -1}, {1, 0, 0}, std::sqrt(3.0) / 2, 1, 0},
        // Through one vertex, crossing the rest.
        CutCase{"cube_through_one_vertex", Cube, {1, 2, 0.5f}, {1, 0, 0}, -1, 1, 0},
        // Across the extrusion: the section is the L itself (concave).
        CutCase{"l_concave_section", LShape, Vector3::forward(), {0, 0, 0.5f}, 3.0, 1, 0},
        CutCase{"l_both_arms", LShape, Vector3::right(), {0.5f, 0, 0}, 2.0, 1, 0},
        // Along the L's inner step face: that face closes the lower piece, a cap closes the rest.
        CutCase{"l_along_inner_face", LShape, Vector3::up(), {0, 1, 0}, 1.0, 1, 0},
        CutCase{"plate_section_with_hole", Plate, Vector3::forward(), {0, 0, 0.25f}, 8.0, 2, 1},
        CutCase{"plate_through_hole", Plate, Vector3::right(), {1.5f, 0, 0}, 1.0, 2, 0},
        // Along the opening's wall: two caps beside a face in the plane.
        CutCase{"plate_along_hole_wall", Plate, Vector3::right(), {1, 0, 0}, 1.0, 2, 0},
        CutCase{"plate_slanted", Plate, {0.1f, 0.05f, 1}, {1.5f, 1.5f, 0.25f}, 8.0 * std::sqrt(1.0125), 2, 1},
        // Tilted so that the opening's corners (2, 2, 0) and (1, 1, 0.5) touch the outline: the
        // section falls into two regions meeting at two points.
        CutCase{"plate_section_pinched_at_hole_corners", Plate, {0.3f, 0.2f, 1}, {1.5f, 1.5f, 0.25f}, -1, 2, 0}),
    [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// Many planes, seeded: at random, and through three vertices of the mesh (so through its vertices,
// along its edges and faces). Every cut must give closed pieces whose volumes add up; a plane that
// does not cut must hand the mesh back whole.
TEST(SlicerSweep, EveryPlaneGivesClosedPiecesOrTheWholeMesh) {
    struct Fixture {
        const char* name;
        std::shared_ptr<Mesh> mesh;
    };
    const std::vector<Fixture> fixtures = {{"l", LShape()}, {"plate", Plate()}, {"sphere", PrimitiveMeshes::Sphere(8, 12)},
        {"cylinder", PrimitiveMeshes::Cylinder(10)}};
    uint32_t seed = 7;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(OpenEdge(*f.mesh), "") << "fixture";
        const double whole = Volume(*f.mesh);
        const Bounds& box = f.mesh->bounds();
        int sliced = 0;
        for (int k = 0; k < 300; ++k) {
            Plane plane;
            if (k % 2 == 0) {
                Vector3 normal(next() - 0.5f, next() - 0.5f, next() - 0.5f);
                Vector3 point = box.min() + (box.max() - box.min()) * Vector3(next(), next(), next());
                plane = Plane(normal, point);
            } else {
                auto vertex = [&] { return f.mesh->vertices[static_cast<size_t>(next() * 0.999f * f.mesh->vertexCount())]; };
                plane = Plane(vertex(), vertex(), vertex());
                if (plane.normal.sqrMagnitude() < 0.5f) continue;  // the three were in a line
            }
            char described[160];
            std::snprintf(described, sizeof described, "plane %d: normal (%.9g, %.9g, %.9g) distance %.9g", k, plane.normal.x,
                plane.normal.y, plane.normal.z, plane.distance);
            SCOPED_TRACE(described);
            MeshSliceResult r = MeshSlicer::Slice(*f.mesh, plane);
            if (!r.sliced()) {
                ASSERT_EQ(r.error, SliceError::PlaneMissesMesh) << r.message;
                EXPECT_NEAR(Volume(*r.negative) + Volume(*r.positive), whole, 1e-5);
                continue;
            }
            ++sliced;
            ASSERT_EQ(r.error, SliceError::None) << r.message;
            // A plane through a reflex edge leaves solids that touch along it.
            EXPECT_EQ(OpenEdge(*r.negative, false), "");
            EXPECT_EQ(OpenEdge(*r.positive, false), "");
            EXPECT_NEAR(Volume(*r.negative) + Volume(*r.positive), whole, 1e-4 * whole);
        }
        EXPECT_GT(sliced, 40);
    }
}

TEST(SlicerCaps, TriangulatesAwkwardLoops) {
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        std::vector<std::vector<int>> loops;
        double area;
        int holes;
    };
    const std::vector<Case> cases = {
        // Points along the sides (every cut edge adds one) are all kept.
        {"collinear_points", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, {{0, 1, 2, 3, 4, 5, 6, 7}}, 4, 0},
        // Clockwise input, a comb with deep notches.
        {"comb_clockwise", {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 1}, {4, 1}, {4, 3}, {5, 3}, {5, 0}},
            {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, 11, 0},
        // Two openings whose rightmost points line up, given before their outline.
        {"two_holes", {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {3, 1}, {4, 1}, {4, 2}, {3, 2}, {0, 0}, {5, 0}, {5, 3}, {0, 3}},
            {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}, 13, 2},
        // An island inside an opening is an outline of its own.
        {"island_in_hole", {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {1, 1}, {5, 1}, {5, 5}, {1, 5}, {2, 2}, {4, 2}, {4, 4}, {2, 4}},
            {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}, 36 - 16 + 4, 1},
        // A sliver 1e-6 thick, and a loop with a point repeated.
        {"sliver", {{0, 0}, {1, 0}, {2, 1e-6f}, {1, 2e-6f}}, {{0, 1, 2, 3}}, 2e-6, 0},
        {"repeated_point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 3, 4}}, 1, 0},
        // Everything on a line: no area, but it ends.
        {"flat", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 1, 2, 3}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapTriangulator::Result r = CapTriangulator::Triangulate(c.points, c.loops);
        EXPECT_EQ(r.holes, c.holes);
        double area = 0;
        for (size_t i = 0; i + 2 < r.triangles.size(); i += 3) {
            double a2 = CapTriangulator::SignedArea2(c.points, {r.triangles[i], r.triangles[i + 1], r.triangles[i + 2]});
            EXPECT_GE(a2, -1e-9) << "triangle " << i / 3 << " turns clockwise";
            area += a2 / 2;
        }
        EXPECT_NEAR(area, c.area, 1e-6 + 1e-6 * c.area);
    }
}

Mesh OpenBox() {  // the cube without its +X face
    auto m = Cube();
    std::vector<int> walls;
    const auto& t = m->GetTriangles(1);
    for (size_t i = 0; i < t.size(); i += 3) {
        bool onRight = true;
        for (size_t k = 0; k < 3; ++k) onRight &= m->vertices[static_cast<size_t>(t[i + k])].x > 0.99f;
        if (!onRight) walls.insert(walls.end(), {t[i], t[i + 1], t[i + 2]});
    }
    m->SetTriangles(walls, 1);
    return *m;
}

TEST(SlicerInput, BadOrMissedInputIsReportedAndNeverSliced) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Mesh mesh;
        Plane plane;
        SliceError error;
        const char* says;  // in the message
        int negativeTriangles;  // the pieces handed back
        int positiveTriangles;
    };
    Mesh nanVertex = *Cube();
    nanVertex.vertices[7].y = nan;
    Mesh point = *Cube();
    for (Vector3& v : point.vertices) v = Vector3(0.5f, 0.5f, 0.5f);
    Mesh badIndex = *Cube();
    badIndex.SetTriangles({0, 1, 99}, 0);
    Plane infinite(Vector3::right(), 0.5f);
    infinite.distance = INFINITY;
    Plane zero;
    zero.normal = Vector3::zero();
    Plane nanNormal;
    nanNormal.normal = Vector3(nan, 0, 1);
    const std::vector<Case> cases = {
        {"no_triangles", Mesh(), Plane(Vector3::up(), 0.0f), SliceError::EmptyMesh, "no triangles", 0, 0},
        {"nan_vertex", nanVertex, Plane(Vector3::right(), Vector3(0.5f, 0, 0)), SliceError::NonFiniteVertex, "vertex 7", 0, 0},
        {"bad_index", badIndex, Plane(Vector3::right(), Vector3(0.5f, 0, 0)), SliceError::InvalidMesh, "vertex 99", 0, 0},
        {"infinite_plane", *Cube(), infinite, SliceError::InvalidPlane, "not finite", 0, 0},
        {"nan_normal", *Cube(), nanNormal, SliceError::InvalidPlane, "not finite", 0, 0},
        {"zero_normal", *Cube(), zero, SliceError::InvalidPlane, "zero", 0, 0},
        {"plane_misses", *Cube(), Plane(Vector3::right(), Vector3(5, 0, 0)), SliceError::PlaneMissesMesh, "does not cut", 12, 0},
        {"plane_along_face", *Cube(), Plane(Vector3::right(), Vector3(1, 0, 0)), SliceError::PlaneMissesMesh, "negative side", 12,
            0},
        {"plane_along_face_outside", *Cube(), Plane(Vector3::right(), Vector3(0, 0, 0)), SliceError::PlaneMissesMesh,
            "positive side", 0, 12},
        {"collapsed_to_a_point", point, Plane(Vector3::right(), Vector3(0.5f, 0, 0)), SliceError::PlaneMissesMesh, "does not cut",
            12, 0},
        {"open_mesh_refused", OpenBox(), Plane(Vector3::up(), Vector3(0, 0.5f, 0)), SliceError::OpenSection, "open edge chain", 0,
            0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSliceResult r = MeshSlicer::Slice(c.mesh, c.plane);
        EXPECT_EQ(r.error, c.error) << MeshSlicer::ErrorName(r.error);
        EXPECT_FALSE(r.sliced());
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("mesh '"), std::string::npos) << r.message;
        ASSERT_TRUE(r.negative && r.positive);
        EXPECT_EQ(r.negative->triangleCount(), c.negativeTriangles);
        EXPECT_EQ(r.positive->triangleCount(), c.positiveTriangles);
        // A whole piece keeps the sub-mesh numbering, with an empty cap sub-mesh after.
        for (const auto& piece : {r.negative, r.positive})
            if (piece->triangleCount() > 0) { EXPECT_EQ(piece->subMeshCount(), c.mesh.subMeshCount() + 1); }
    }
}

TEST(SlicerInput, AbsurdlyFarMeshIsCutWithoutOverflowing) {
    Mesh far = *Cube();
    for (Vector3& v : far.vertices) v = v * 1e30f;
    MeshSliceResult r = MeshSlicer::Slice(far, Plane(Vector3::up(), Vector3(0, 0.5e30f, 0)));
    ASSERT_TRUE(r.negative && r.positive);
    EXPECT_TRUE(r.sliced()) << r.message;
}

TEST(SlicerInput, OpenMeshCanBeSlicedWithoutTheOpenCaps) {
    SliceOptions options;
    options.openSections = OpenSections::SliceUncapped;
    MeshSliceResult r = MeshSlicer::Slice(OpenBox(), Plane(Vector3::up(), Vector3(0, 0.5f, 0)), options);
    ASSERT_TRUE(r.sliced()) << r.message;
    EXPECT_EQ(r.error, SliceError::OpenSection);
    EXPECT_EQ(r.openChains, 1);
    EXPECT_EQ(r.capTriangles, 0);
    // Nothing added, nothing lost: the pieces' surfaces make up the open box's.
    EXPECT_NEAR(SurfaceArea(*r.negative) + SurfaceArea(*r.positive), 5.0, 1e-4);
    EXPECT_NEAR(SurfaceArea(*r.positive), 2.5, 1e-4);
}

TEST(SliceWorkerTest, GivesTheDirectResultOnThePollingThreadAndRefusesWhileBusy) {
    std::shared_ptr<Mesh> mesh = Plate();
    Plane plane(Vector3(0.1f, 0.05f, 1), Vector3(1.5f, 1.5f, 0.25f));
    SliceOptions options;
    options.hullCorners = 16;
    MeshSliceResult direct = MeshSlicer::Slice(*mesh, plane, options);
    ASSERT_TRUE(direct.sliced());

    SliceWorker worker;
    MeshSliceResult delivered;
    int calls = 0;
    std::thread::id caller = std::this_thread::get_id(), calledOn;
    ASSERT_TRUE(worker.Start(*mesh, plane, options, [&](MeshSliceResult& r) {
        ++calls;
        calledOn = std::this_thread::get_id();
        delivered = r;
    }));
    EXPECT_TRUE(worker.busy());
    std::string why;
    EXPECT_FALSE(worker.Start(
        *mesh, plane, options, [&](MeshSliceResult&) { ++calls; }, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(worker.Finish());
    EXPECT_FALSE(worker.busy());
    EXPECT_FALSE(worker.Poll());
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(calledOn, caller);

    EXPECT_EQ(delivered.error, direct.error);
    EXPECT_EQ(delivered.capTriangles, direct.capTriangles);
    for (const auto& [a, b] : {std::pair{delivered.negative, direct.negative}, std::pair{delivered.positive, direct.positive},
             std::pair{delivered.negativeHull, direct.negativeHull}}) {
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->vertexCount(), b->vertexCount());
        for (int i = 0; i < a->vertexCount(); ++i) {
            const size_t v = static_cast<size_t>(i);
            ASSERT_EQ(a->vertices[v].x, b->vertices[v].x);
            ASSERT_EQ(a->vertices[v].y, b->vertices[v].y);
            ASSERT_EQ(a->vertices[v].z, b->vertices[v].z);
        }
        EXPECT_EQ(a->uv.size(), b->uv.size());
        ASSERT_EQ(a->subMeshCount(), b->subMeshCount());
        for (int s = 0; s < a->subMeshCount(); ++s) EXPECT_EQ(a->GetTriangles(s), b->GetTriangles(s));
    }

    // Free again once delivered; a worker destroyed mid-slice waits for it and never calls back.
    bool calledAfterDestroy = false;
    {
        SliceWorker doomed;
        ASSERT_TRUE(doomed.Start(*mesh, plane, options, [&](MeshSliceResult&) { calledAfterDestroy = true; }));
    }
    EXPECT_FALSE(calledAfterDestroy);
    EXPECT_TRUE(worker.Start(*mesh, plane, options, [&](MeshSliceResult&) { ++calls; }));
    EXPECT_TRUE(worker.Finish());
    EXPECT_EQ(calls, 2);
}

TEST(SlicerHull, PiecesGetSmallHullsInsideThem) {
    std::shared_ptr<Mesh> sphere = PrimitiveMeshes::Sphere(24, 48);  // about 1,200 corners
    SliceOptions options;
    options.hullCorners = MeshHull::MAX_CORNERS;
    MeshSliceResult r = MeshSlicer::Slice(*sphere, Plane(Vector3(0.2f, 1, 0.1f), Vector3(0, 0.1f, 0)), options);
    ASSERT_TRUE(r.sliced()) << r.message;
    for (const auto& [piece, hull] : {std::pair{r.negative, r.negativeHull}, std::pair{r.positive, r.positiveHull}}) {
        ASSERT_TRUE(hull);
        EXPECT_GE(hull->vertexCount(), 4);
        EXPECT_LE(hull->vertexCount(), MeshHull::MAX_CORNERS);
        EXPECT_EQ(OpenEdge(*hull), "");
        double pieceVolume = Volume(*piece), hullVolume = Volume(*hull);
        // Convex pieces: the simplified hull lies inside and stays close.
        EXPECT_LE(hullVolume, pieceVolume * 1.0001);
        EXPECT_GT(hullVolume, pieceVolume * 0.85);
    }
    // A flat mesh has no hull.
    EXPECT_EQ(MeshHull::Build(*PrimitiveMeshes::Quad()), nullptr);
}

TEST(SlicerPlane, WorldPlaneIntoTheObjectsSpace) {
    // Scaled 2 x 1 x 1, turned 90 degrees about Y, moved to x = 5.
    Matrix4x4 localToWorld = Matrix4x4::TRS(Vector3(5, 0, 0), Quaternion::Euler(0, 90, 0), Vector3(2, 1, 1));
    Plane world(Vector3::forward(), Vector3(5, 0, -1));  // z = -1 in the world
    Plane local = MeshSlicer::LocalPlane(world, localToWorld);
    for (const Vector3& p : {Vector3(0.5f, 0, 0), Vector3(0.5f, 3, 7), Vector3(-1, 0, 0), Vector3(2, -1, 4)}) {
        Vector3 w = localToWorld.MultiplyPoint3x4(p);
        EXPECT_NEAR(local.GetDistanceToPoint(p) * 2.0f, world.GetDistanceToPoint(w), 1e-4f) << p.ToString();
    }
    EXPECT_NEAR(local.normal.magnitude(), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace platform
