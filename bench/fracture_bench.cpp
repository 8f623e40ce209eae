// Cracking a windscreen: a generated car's front pane split into 7 pieces at a hit point, as the
// first hit on a pane does it (the shipped piece template, its box collider, the pieces placed
// under the pane), against the 33.3 ms frame; the geometry alone is timed beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Random.h"
#include "platform/meshkit/MeshFracture.h"
#include "platform/meshkit/RuntimeFracture.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace {
using namespace platform;

// Each iteration builds a new pane from the shared mesh and times two things in turn: the whole
// Fracture call on the component, then MeshFracture::Split alone on the same mesh with the same
// hit point and piece count. The difference between the two sums shows what the component's work
// costs beyond the geometry. The pane is destroyed after each round, and the means are reported
// only if iterations were completed.
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
// Used for the component and for the bare split, so both do comparable work. The benchmark's name
// and its error text spell out seven and have to change with it.
constexpr int PIECES = 7;

}  // namespace

static void BM_FractureFrontPaneIntoSevenPieces(benchmark::State& state) {
    Time::Reset();
    // The global generator and the local one passed to Split both start from fixed seeds, so
    // repeated runs draw the same numbers.
    Random::InitState(1);
    Resources::SetRoot(WY_TEST_RESOURCES);
    std::string why;
    std::shared_ptr<Mesh> mesh = Resources::Load<Mesh>("Vehicules/Cars/Meshes/Car0/Window_Front", &why);
    std::shared_ptr<Prefab> piece = Resources::Load<Prefab>("Effects/GlassPiece", &why);
    std::shared_ptr<Material> glass = Resources::Load<Material>("Vehicules/Cars/Materials/Glass", &why);
    std::shared_ptr<Material> inside = Resources::Load<Material>("Materials/GlassInside", &why);
    if (!mesh || !piece || !glass || !inside) {
        state.SkipWithError(("content missing: " + why).c_str());
        return;
    }
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    FrameLoop loop;
    loop.SetScene(&scene);
    GameObject* car = scene.CreateGameObject("Car");
    // A point between the mesh's origin and its second vertex: a vertex at (0.5, 0.2, 0) gives
    // (0.3, 0.12, 0). It is in the mesh's own space, without the pane's offset under the car, and
    // needs a mesh of at least two vertices.
    const Vector3 hit = mesh->vertices[1] * 0.6f;

    double fractureMs = 0.0, splitMs = 0.0;
    RandomGenerator random(1);
    for (auto _ : state) {
        GameObject* pane = GameObject::Create("Window_Front", car->transform());
        pane->transform()->SetLocalPosition(Vector3(0, 1.2f, 0.7f));
        pane->AddComponent<MeshFilter>()->sharedMesh = mesh;
        pane->AddComponent<MeshRenderer>()->materials = {glass};
        // The parent of the pieces hangs under the pane, so destroying the pane takes it along.
        GameObject* parent = GameObject::Create("Window_Front Fratured", pane->transform());
        auto* fracture = pane->AddComponent<RuntimeFracture>();
        fracture->insideMaterial = inside;
        fracture->fractureTemplate = piece->root();
        fracture->piecesParent = parent;
        fracture->pieceCount = PIECES;
        fracture->distributeMass = false;

        auto begin = std::chrono::steady_clock::now();
        bool made = fracture->Fracture(hit);
        auto middle = std::chrono::steady_clock::now();
        // The settings and containers are made inside the second interval, so their small cost
        // counts as geometry.
        MeshFracture::Settings settings;
        settings.pieces = PIECES;
        std::vector<MeshFracture::Piece> pieces;
        std::string error;
        MeshFracture::Split(*mesh, settings, &hit, random, pieces, error);
        auto end = std::chrono::steady_clock::now();
        // Makes the result count as used, so the optimiser cannot drop the split being timed.
        benchmark::DoNotOptimize(pieces.data());
        // Checked after both timings but before the sums, so a failed split adds nothing. It
        // breaks instead of returning, because the scene now exists and the teardown below must
        // still run.
        if (!made || fracture->pieces().size() != PIECES) {
            state.SkipWithError("the pane did not split into 7 pieces");
            break;
        }
        fractureMs += std::chrono::duration<double, std::milli>(middle - begin).count();
        splitMs += std::chrono::duration<double, std::milli>(end - middle).count();
        Object::DestroyImmediate(pane);
        loop.Frame(1.0f / 30.0f);  // releases the destroyed objects
    }
    const double iterations = static_cast<double>(state.iterations());
    // Guards the divisions when the loop stopped before completing an iteration. A mean of 3.33 ms
    // gives about 10 for percent_of_frame.
    if (iterations > 0) {
        state.counters["fracture_ms"] = fractureMs / iterations;
        state.counters["geometry_ms"] = splitMs / iterations;
        state.counters["budget_ms"] = FRAME_BUDGET_MS;
        state.counters["percent_of_frame"] = 100.0 * fractureMs / iterations / FRAME_BUDGET_MS;
    }
    scene.Quit();
    // The local scene dies when the function returns, so it must no longer be the active one.
    Scene::SetActiveScene(nullptr);
    Resources::ClearCache();
}
BENCHMARK(BM_FractureFrontPaneIntoSevenPieces)->Unit(benchmark::kMicrosecond);
