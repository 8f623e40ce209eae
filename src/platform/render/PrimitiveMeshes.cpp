#include "platform/render/PrimitiveMeshes.h"

#include <cmath>

#include "platform/debug/Log.h"
#include "platform/math/Mathf.h"
#include "platform/resources/Resources.h"

namespace platform {
namespace {

// Adds one flat triangle; the vertices are listed clockwise as seen from the side it faces.
void Triangle(Mesh& m, std::vector<int>& tris, const Vector3& a, const Vector3& b, const Vector3& c, const Vector2& ua,
    const Vector2& ub, const Vector2& uc) {
    Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    int base = m.vertexCount();
    m.vertices.insert(m.vertices.end(), {a, b, c});
    m.normals.insert(m.normals.end(), {n, n, n});
    m.uv.insert(m.uv.end(), {ua, ub, uc});
    tris.insert(tris.end(), {base, base + 1, base + 2});
}

void QuadFace(Mesh& m, std::vector<int>& tris, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // a b c d clockwise from the front: a bottom-left, b top-left, c top-right, d bottom-right.
    Triangle(m, tris, a, b, c, Vector2(0, 0), Vector2(0, 1), Vector2(1, 1));
    Triangle(m, tris, a, c, d, Vector2(0, 0), Vector2(1, 1), Vector2(1, 0));
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, std::vector<int> tris, const char* name) {
    m->name = name;
    m->SetTriangles(std::move(tris), 0);
    return m;
}

// A round outline of n sides strays from the circle by r (1 - cos(pi / n)); a version with n sides
// is drawn while that stays within a quarter pixel. r is in pixels, and the unit shapes' bounds
// span sqrt(3) times their diameter, so r = across / (2 sqrt 3).
float MaxPixelsForSides(int sides) {
    const float radiusPixels = 0.25f / (1.0f - std::cos(Mathf::PI / static_cast<float>(sides)));
    return radiusPixels * 2.0f * std::sqrt(3.0f);
}

void AddLevel(Mesh& mesh, std::shared_ptr<Mesh> simpler, int sides) {
    std::string error;
    if (!mesh.AddDetailLevel(std::move(simpler), MaxPixelsForSides(sides), error)) Debug::LogError("PrimitiveMeshes: " + error);
}

// The sides of the coarser versions, the coarsest first; the full shapes have 24.
constexpr int COARSER_SIDES[] = {8, 12, 16};

}  // namespace

std::shared_ptr<Mesh> PrimitiveMeshes::Cube() {
    auto m = std::make_shared<Mesh>();
    std::vector<int> t;
    const float h = 0.5f;
    Vector3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
    QuadFace(*m, t, p[0], p[3], p[2], p[1]);  // front (-Z)
    QuadFace(*m, t, p[5], p[6], p[7], p[4]);  // back (+Z)
    QuadFace(*m, t, p[4], p[7], p[3], p[0]);  // left (-X)
    QuadFace(*m, t, p[1], p[2], p[6], p[5]);  // right (+X)
    QuadFace(*m, t, p[3], p[7], p[6], p[2]);  // top (+Y)
    QuadFace(*m, t, p[4], p[0], p[1], p[5]);  // bottom (-Y)
    return Finish(m, std::move(t), "Cube");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Cylinder(int sides) {
    sides = std::max(3, sides);
    auto m = std::make_shared<Mesh>();
    std::vector<int> t;
    const float r = 0.5f, h = 0.5f;
    for (int i = 0; i < sides; ++i) {
        float a0 = Mathf::PI * 2.0f * static_cast<float>(i) / static_cast<float>(sides);
        float a1 = Mathf::PI * 2.0f * static_cast<float>(i + 1) / static_cast<float>(sides);
        // Angles run clockwise seen from above (+X toward +Z in a left-handed frame).
        Vector3 b0(r * std::sin(a0), -h, r * std::cos(a0)), b1(r * std::sin(a1), -h, r * std::cos(a1));
        Vector3 t0(b0.x, h, b0.z), t1(b1.x, h, b1.z);
        float u0 = static_cast<float>(i) / static_cast<float>(sides), u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
        Triangle(*m, t, b1, t1, t0, Vector2(u1, 0), Vector2(u1, 1), Vector2(u0, 1));
        Triangle(*m, t, b1, t0, b0, Vector2(u1, 0), Vector2(u0, 1), Vector2(u0, 0));
        Vector3 top(0, h, 0), bottom(0, -h, 0);
        Triangle(*m, t, top, t0, t1, Vector2(0.5f, 0.5f), Vector2(0.5f + b0.x, 0.5f + b0.z), Vector2(0.5f + b1.x, 0.5f + b1.z));
        Triangle(
            *m, t, bottom, b1, b0, Vector2(0.5f, 0.5f), Vector2(0.5f + b1.x, 0.5f + b1.z), Vector2(0.5f + b0.x, 0.5f + b0.z));
    }
    return Finish(m, std::move(t), "Cylinder");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Sphere(int rings, int segments) {
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    std::vector<int> t;
    auto point = [&](int ring, int seg) {
        float theta = Mathf::PI * static_cast<float>(ring) / static_cast<float>(rings);  // 0 at the top
        float phi = Mathf::PI * 2.0f * static_cast<float>(seg) / static_cast<float>(segments);
        return Vector3(0.5f * std::sin(theta) * std::sin(phi), 0.5f * std::cos(theta), 0.5f * std::sin(theta) * std::cos(phi));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            Vector3 a = point(r + 1, s), b = point(r, s), c = point(r, s + 1), d = point(r + 1, s + 1);
            Vector2 ua(static_cast<float>(s) / segments, 1.0f - static_cast<float>(r + 1) / rings);
            Vector2 ub(static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings);
            Vector2 uc(static_cast<float>(s + 1) / segments, 1.0f - static_cast<float>(r) / rings);
            Vector2 ud(static_cast<float>(s + 1) / segments, 1.0f - static_cast<float>(r + 1) / rings);
            if (r > 0) Triangle(*m, t, a, c, b, ua, uc, ub);
            if (r < rings - 1) Triangle(*m, t, a, d, c, ua, ud, uc);
        }
    return Finish(m, std::move(t), "Sphere");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Plane(int cells) {
    cells = std::max(1, cells);
    auto m = std::make_shared<Mesh>();
    std::vector<int> t;
    float size = 10.0f, step = size / static_cast<float>(cells);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            float x0 = -5.0f + step * static_cast<float>(x), z0 = -5.0f + step * static_cast<float>(z);
            QuadFace(*m, t, Vector3(x0, 0, z0), Vector3(x0, 0, z0 + step), Vector3(x0 + step, 0, z0 + step),
                Vector3(x0 + step, 0, z0));
        }
    return Finish(m, std::move(t), "Plane");
}

std::shared_ptr<Mesh> PrimitiveMeshes::Quad() {
    auto m = std::make_shared<Mesh>();
    std::vector<int> t;
    QuadFace(*m, t, Vector3(-0.5f, -0.5f, 0), Vector3(-0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0), Vector3(0.5f, -0.5f, 0));
    return Finish(m, std::move(t), "Quad");
}

std::shared_ptr<Mesh> PrimitiveMeshes::DetailedSphere() {
    auto sphere = Sphere();
    for (int sides : COARSER_SIDES) AddLevel(*sphere, Sphere(sides / 2, sides), sides);
    return sphere;
}

std::shared_ptr<Mesh> PrimitiveMeshes::DetailedCylinder() {
    auto cylinder = Cylinder();
    for (int sides : COARSER_SIDES) AddLevel(*cylinder, Cylinder(sides), sides);
    return cylinder;
}

void PrimitiveMeshes::RegisterResources() {
    static bool done = false;
    if (done) return;
    done = true;
    Resources::RegisterBuiltin("Builtin/Cube", Cube());
    Resources::RegisterBuiltin("Builtin/Cylinder", DetailedCylinder());
    Resources::RegisterBuiltin("Builtin/Sphere", DetailedSphere());
    Resources::RegisterBuiltin("Builtin/Plane", Plane());
    Resources::RegisterBuiltin("Builtin/Quad", Quad());
}

}  // namespace platform

namespace platform {
namespace {
// The "Builtin/..." meshes resolve from the start, in the program and in every test alike.
[[maybe_unused]] const bool g_builtinsRegistered = (PrimitiveMeshes::RegisterResources(), true);
}  // namespace
}  // namespace platform
