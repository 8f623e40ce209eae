// Physics costs against the 30 frames-per-second budget: rays against a car built from mesh panels
// (the finger and the guns cast several a frame), and a step with a platform full of loose debris.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;

// A small generator of our own, so the benchmark leaves the game's seeded one alone.
struct Lcg {
    // The fixed seed gives each new generator the same sequence, so runs can be compared.
    uint32_t state = 12345u;
    float Next() {  // 0..1
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result can reach
        // 0 but never 1. The first call takes state to 87628868, shifted to 342300, and returns
        // about 0.0204.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// A unit cube centred on the origin with every face cut into n x n quads (12 n² triangles).
std::shared_ptr<Mesh> SubdividedCube(int n, float jitter, Lcg* random) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "panel";
    std::vector<int> triangles;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = -1; side <= 1; side += 2) {
            // Index of this face's first vertex. Each face pushes its own (n + 1)² vertices and
            // shares none with its neighbours, so the triangle indices below must start from here.
            int base = mesh->vertexCount();
            for (int i = 0; i <= n; ++i) {
                for (int j = 0; j <= n; ++j) {
                    Vector3 v;
                    // One coordinate is pinned to the face at -0.5 or 0.5 and the other two sweep
                    // the grid. The modulo wraps them round: for axis 2 they are 0 and 1.
                    v[axis] = 0.5f * static_cast<float>(side);
                    v[(axis + 1) % 3] = static_cast<float>(i) / static_cast<float>(n) - 0.5f;
                    v[(axis + 2) % 3] = static_cast<float>(j) / static_cast<float>(n) - 0.5f;
                    // One factor scales all three coordinates, so a vertex moves along its line
                    // from the centre; a jitter of 0.25 puts it at 0.75 to 1.25 times its
                    // distance.
                    if (random) v *= 1.0f + random->Range(-jitter, jitter);
                    mesh->vertices.push_back(v);
                    mesh->uv.emplace_back(
                        static_cast<float>(i) / static_cast<float>(n), static_cast<float>(j) / static_cast<float>(n));
                }
            }
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    // A row holds n + 1 vertices, so c lies one row after a. With n = 5, base 0, i
                    // = 1 and j = 2, the corners are a = 8, b = 9, c = 14 and d = 15.
                    int a = base + i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
                    triangles.insert(triangles.end(), {a, c, b, b, c, d});
                }
            }
        }
    }
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->RecalculateBounds();
    return mesh;
}

// Sixty thin panels on the surface of a 2 x 1.4 x 4.5 m car: two rows of eight down each side, a
// two-by-six roof, and two-by-four nose and tail.
void BuildCar(Scene& scene, const std::shared_ptr<Mesh>& panel) {
    GameObject* car = scene.CreateGameObject("car");
    // Panel positions are local to this point, 0.7 m up: rows at -0.35 and 0.35 sit at heights
    // 0.35 and 1.05, and the roof at 1.4.
    car->transform()->SetPosition({0, 0.7f, 0});
    // All sixty colliders share the one mesh and differ only in position and scale.
    auto add = [&](const Vector3& at, const Vector3& scale) {
        GameObject* part = scene.CreateGameObject("panel", car->transform());
        part->transform()->SetLocalPosition(at);
        part->transform()->SetLocalScale(scale);
        part->AddComponent<MeshCollider>()->sharedMesh = panel;
    };
    // Eight panels over 4.5 m give the 0.5625 pitch; at 0.55 long, each leaves a gap of 0.0125 to
    // the next.
    for (int side = -1; side <= 1; side += 2)
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 8; ++i)
                add({1.0f * static_cast<float>(side), -0.35f + 0.7f * static_cast<float>(row),
                        -2.25f + 0.28f + 0.5625f * static_cast<float>(i)},
                    {0.04f, 0.68f, 0.55f});
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 6; ++i)
            add({-0.5f + 1.0f * static_cast<float>(row), 0.7f, -2.25f + 0.375f + 0.75f * static_cast<float>(i)},
                {0.98f, 0.04f, 0.73f});
    for (int end = -1; end <= 1; end += 2)
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 4; ++i)
                add({-0.75f + 0.5f * static_cast<float>(i), -0.35f + 0.7f * static_cast<float>(row),
                        2.25f * static_cast<float>(end)},
                    {0.48f, 0.68f, 0.04f});
}

}  // namespace

static void BM_RaycastAgainstCarOf60MeshPanels(benchmark::State& state) {
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    BuildCar(scene, SubdividedCube(5, 0.0f, nullptr));  // 300 triangles a panel
    PhysicsWorld& world = scene.GetSystem<PhysicsWorld>();
    // The loop below casts rays without ever stepping the world, so the panels' poses are brought
    // into it once here.
    world.SyncTransforms();

    // Rays from all around towards the car's middle.
    Lcg random;
    // The rays are made beforehand, so generating them costs nothing in the timed loop.
    std::vector<Ray> rays;
    for (int i = 0; i < 1024; ++i) {
        // The height is at least 0.1, so the vector is never zero when normalized. Every start
        // lies 8 m from the origin, outside the car, whose farthest corner is under 3 m away.
        Vector3 from = Vector3(random.Range(-1, 1), random.Range(0.1f, 1), random.Range(-1, 1)).normalized() * 8.0f;
        // Targets stay inside the car's box: 0.9 of its half width of 1, heights up to 1.3 of 1.4,
        // and 2 of its half length of 2.25.
        Vector3 to(random.Range(-0.9f, 0.9f), random.Range(0.1f, 1.3f), random.Range(-2.0f, 2.0f));
        rays.emplace_back(from, to - from);
    }
    size_t next = 0;
    int64_t hits = 0;
    double spentMs = 0;
    for (auto _ : state) {
        // This clock wraps the cast alone, so ray_us leaves out the hit counting and index step
        // that the benchmark's own time includes.
        auto begin = std::chrono::steady_clock::now();
        RaycastHit hit;
        bool found = world.Raycast(rays[next], hit, 50.0f);
        spentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        benchmark::DoNotOptimize(found);
        hits += found ? 1 : 0;
        next = (next + 1) % rays.size();
    }
    double perRayUs = 1000.0 * spentMs / static_cast<double>(state.iterations());
    state.counters["ray_us"] = perRayUs;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    // The scene is a local, so the active pointer is cleared before it is destroyed.
    Scene::SetActiveScene(nullptr);
}
BENCHMARK(BM_RaycastAgainstCarOf60MeshPanels)->Unit(benchmark::kMicrosecond);

static void BM_StepWith300DebrisOnATurningPlatform(benchmark::State& state) {
    // Time and the physics settings are shared by the whole process, so both are reset before the
    // scene is built.
    Time::Reset();
    Physics::ResetSettings();
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    GameObject* platform = scene.CreateGameObject("platform");
    // Half the box's 0.5 m thickness below zero, which puts the top of the platform at y = 0.
    platform->transform()->SetPosition({0, -0.25f, 0});
    platform->AddComponent<BoxCollider>()->size = Vector3(20, 0.5f, 20);

    // Rough convex chunks (26 corners, hulled), in three loose layers.
    Lcg random;
    std::vector<std::shared_ptr<Mesh>> chunks;
    for (int i = 0; i < 8; ++i) chunks.push_back(SubdividedCube(2, 0.25f, &random));
    for (int i = 0; i < 300; ++i) {
        // A hundred chunks a layer in a 10 x 10 grid: i = 237 is layer 2, cell 37, so column 7 and
        // row 3, at x = 1.2, y = 1.3, z = -1.2 before the random shift.
        int layer = i / 100, cell = i % 100;
        GameObject* o = scene.CreateGameObject("debris");
        o->transform()->SetPosition({-3.0f + 0.6f * static_cast<float>(cell % 10) + random.Range(-0.05f, 0.05f),
            0.3f + 0.5f * static_cast<float>(layer), -3.0f + 0.6f * static_cast<float>(cell / 10) + random.Range(-0.05f, 0.05f)});
        o->transform()->SetEulerAngles({random.Range(0, 360), random.Range(0, 360), random.Range(0, 360)});
        o->transform()->SetLocalScale(Vector3::one() * random.Range(0.2f, 0.4f));
        o->AddComponent<Rigidbody>()->mass = 2.0f;
        auto* collider = o->AddComponent<MeshCollider>();
        // Eight shapes are dealt out in turn, so each one serves 37 or 38 chunks.
        collider->sharedMesh = chunks[static_cast<size_t>(i) % chunks.size()];
        collider->convex = true;
    }
    PhysicsWorld& world = scene.GetSystem<PhysicsWorld>();
    auto step = [&] {
        // 20 degrees a second over a 0.02 s step is 0.4 degrees. The turn comes before FixedStep
        // so that the step works with the new pose; the 100 settling steps make 2 s and 40
        // degrees.
        platform->transform()->Rotate(Vector3(0, 20.0f * 0.02f, 0), Space::World);
        world.FixedStep(0.02f);
    };
    for (int i = 0; i < 100; ++i) step();  // let the pile settle onto the turning platform

    double spentMs = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        step();
        spentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    double perStep = spentMs / static_cast<double>(state.iterations());
    state.counters["step_ms"] = perStep;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    // The share is for one step. At 0.02 s a step, a 33.3 ms frame needs about 1.67 steps on
    // average, so physics takes more of a frame than this figure.
    state.counters["share_of_budget"] = perStep / FRAME_BUDGET_MS;
    Scene::SetActiveScene(nullptr);
}
BENCHMARK(BM_StepWith300DebrisOnATurningPlatform)->Unit(benchmark::kMillisecond);

}  // namespace platform
