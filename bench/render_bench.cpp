// Offscreen frame time of a phone-sized frame (720 x 1280): about 50,000 triangles over 20 lit
// objects and a platform, a shadowed sun, a few point lights and 200 particles.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace {

using namespace platform;

// A UV sphere of 2 * rings * segments triangles (roughly), radius 0.5, smooth normals.
std::shared_ptr<Mesh> Sphere(int rings, int segments) {
    auto mesh = std::make_shared<Mesh>();
    // Both loops run to their upper bound inclusive, so the last vertex of a ring repeats the
    // position of its first and each pole is a whole ring of points in one place. Sphere(35, 36)
    // therefore holds 36 x 37 = 1,332 vertices.
    for (int r = 0; r <= rings; ++r) {
        float phi = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float theta = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            mesh->vertices.emplace_back(
                0.5f * std::sin(phi) * std::cos(theta), 0.5f * std::cos(phi), 0.5f * std::sin(phi) * std::sin(theta));
        }
    }
    std::vector<int> tris;
    // The stride counts the repeated seam vertex. With segments alone, every ring after the first
    // would be indexed one vertex too early, and the error would grow ring by ring.
    int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b lie on ring r, c and d right below them on the next. At r = 0, a and b
            // coincide, so the triangle a, b, c has no area there, yet it still counts towards the
            // 2 x 35 x 36 = 2,520.
            int a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            for (int i : {a, b, c, b, d, c}) tris.push_back(i);
        }
    mesh->SetTriangles(tris, 0);
    mesh->RecalculateNormals();
    return mesh;
}

// A flat 20 x 20 square at y = 0, centred on the origin; its two triangles are the ones the
// benchmark's count starts from.
std::shared_ptr<Mesh> Platform() {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh->RecalculateNormals();
    return mesh;
}

void BM_RenderFrame(benchmark::State& state) {
    const int width = 720, height = 1280;
    RenderContext context;
    // The context is declared ahead of the renderer and the scene, and locals are destroyed in
    // reverse order, so it outlives both. A machine without offscreen GL gets a skipped benchmark
    // instead of meaningless numbers.
    if (!context.Create(width, height, true, "render bench")) {
        state.SkipWithError(("no offscreen GL context: " + context.error()).c_str());
        return;
    }
    Renderer renderer;
    std::string error;
    if (!renderer.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Screen::SetSize(width, height);
    Scene scene("bench");
    Scene::SetActiveScene(&scene);

    GameObject* camGo = scene.CreateGameObject("Camera");
    camGo->transform()->SetPosition({0, 7, -14});
    // LookRotation is given a direction, not a point: target minus position is (0, -6, 14),
    // forward and down to a spot one unit above the platform's centre.
    camGo->transform()->SetRotation(Quaternion::LookRotation(Vector3(0, 1, 0) - Vector3(0, 7, -14)));
    camGo->AddComponent<Camera>()->fieldOfView = 50.0f;

    GameObject* sun = scene.CreateGameObject("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(50, -30, 0));
    Light* sunLight = sun->AddComponent<Light>();
    sunLight->shadows = true;
    // The lamps stand at x = -6, -2, 2 and 6. Being 4 apart with a range of 6, their reaches
    // overlap, so many balls are lit by several at once.
    for (int i = 0; i < 4; ++i) {
        GameObject* go = scene.CreateGameObject("Lamp");
        go->transform()->SetPosition({-6.0f + 4.0f * static_cast<float>(i), 2.0f, 0.0f});
        Light* l = go->AddComponent<Light>();
        l->type = LightType::Point;
        l->range = 6.0f;
        l->color = Color(1.0f, 0.7f, 0.4f);
    }

    auto floor = scene.CreateGameObject("Platform");
    floor->AddComponent<MeshFilter>()->sharedMesh = Platform();
    floor->AddComponent<MeshRenderer>()->materials = {std::make_shared<Material>(Color(0.6f, 0.6f, 0.6f))};
    auto ball = Sphere(35, 36);  // 2,520 triangles each: 20 of them make 50,400
    // Starts at the platform's two triangles; with the balls added the counter ends at 2 + 20 x
    // 2,520 = 50,402.
    int triangles = 2;
    for (int i = 0; i < 20; ++i) {
        GameObject* go = scene.CreateGameObject("Ball");
        // Five columns by four rows: i = 7 is column 2, row 1, at x = 0, z = -1. The height 0.8 is
        // the mesh radius 0.5 times the scale 1.6, so each ball just touches the platform.
        go->transform()->SetPosition({-6.0f + 3.0f * static_cast<float>(i % 5), 0.8f, -4.0f + 3.0f * static_cast<float>(i / 5)});
        go->transform()->SetLocalScale(Vector3(1.6f, 1.6f, 1.6f));
        go->AddComponent<MeshFilter>()->sharedMesh = ball;
        auto material = std::make_shared<Material>(Color::HSVToRGB(static_cast<float>(i) / 20.0f, 0.7f, 0.9f));
        material->smoothness = 0.4f;
        // The balls share one mesh but have a material each, and every second one is flat-shaded,
        // so both kinds of shading are part of the frame.
        material->flatShading = i % 2 == 0;
        go->AddComponent<MeshRenderer>()->materials = {material};
        triangles += ball->triangleCount();
    }
    GameObject* smokeGo = scene.CreateGameObject("Smoke");
    smokeGo->transform()->SetPosition({0, 1, 0});
    auto* smoke = smokeGo->AddComponent<ParticleSystem>();
    smoke->playOnAwake = false;
    // With no emission rate and no play on awake, the Emit call below is what supplies the
    // particles. Zero speed and the very long lifetime keep the cloud from spreading or dying out.
    smoke->rateOverTime = 0.0f;
    smoke->maxParticles = 1000;
    smoke->startLifetime = 1000.0f;
    smoke->startSpeed = 0.0f;
    smoke->shape = ParticleShape::Sphere;
    smoke->shapeRadius = 3.0f;
    smoke->startColor = Color(0.5f, 0.5f, 0.5f, 0.4f);
    smoke->Emit(200);

    renderer.Render(scene, width, height);  // first frame uploads the meshes
    // Waits out the upload, which would otherwise still be running when the first timed frame
    // starts.
    glFinish();
    double spentMs = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        renderer.Render(scene, width, height);
        glFinish();  // the frame is only done when the GPU says so
        spentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    // The max guards the division against a count of zero. Its type is spelled out because the
    // literal 1 and the iteration count differ in type.
    double perFrame = spentMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["frame_ms"] = perFrame;
    state.counters["budget_ms"] = 1000.0 / 30.0;
    state.counters["share_of_budget"] = perFrame / (1000.0 / 30.0);
    state.counters["triangles"] = triangles;
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["particles"] = renderer.stats().particles;
    // Shut down by hand while the context still exists, and after its stats have been read.
    renderer.Shutdown();
    // The scene is a local, so the global pointer is cleared before it dangles.
    Scene::SetActiveScene(nullptr);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
