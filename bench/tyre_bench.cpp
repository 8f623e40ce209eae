// A flat tyre's flattening pass on a generated car's tyre (its vertices climbing to the wheel's flat
// line, the normals and bounds recomputed), and the rebuild of the tyre's triangle collider that
// follows it in the same frame, against the 33.3 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "destruction/DeflatedTire.h"
#include "destruction/DestructibleWheel.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace Tavrin {
namespace {
using namespace platform;

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr float FRAME = 1.0f / 30.0f;

// The first tyre of the car template: its mesh and the wheel's flat line. A template keeps its
// meshes' paths; a live copy, made in the active scene and taken away again, loads them.
bool CarTyre(const std::string& car, std::shared_ptr<Mesh>& mesh, float& flatLine, std::string& why) {
    std::shared_ptr<Prefab> prefab = Resources::Load<Prefab>(car, &why);
    if (!prefab || !prefab->root()) return false;
    GameObject* copy = Object::Instantiate(prefab->root(), nullptr);
    std::vector<DestructibleWheel*> wheels = copy->GetComponentsInChildren<DestructibleWheel>(true);
    MeshFilter* filter = wheels.empty() ? nullptr : wheels.front()->GetComponent<MeshFilter>();
    if (wheels.empty())
        why = car + " has no wheel";
    else if (!filter || !filter->sharedMesh)
        why = car + ": the wheel has no mesh";
    if (filter && filter->sharedMesh) {
        mesh = filter->sharedMesh;
        flatLine = wheels.front()->deflatedTire;
    }
    Object::DestroyImmediate(copy);
    return mesh != nullptr;
}

}  // namespace

static void BM_TyreFlatteningPass(benchmark::State& state) {
    Time::Reset();
    Resources::SetRoot(WY_TEST_RESOURCES);
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    FrameLoop loop;
    loop.SetScene(&scene);
    std::shared_ptr<Mesh> source;
    float flatLine = 0.0f;
    std::string why;
    if (!CarTyre("Vehicules/Cars/Car0", source, flatLine, why)) {
        state.SkipWithError(("content missing: " + why).c_str());
        Scene::SetActiveScene(nullptr);
        return;
    }
    GameObject* tire = scene.CreateGameObject("Tire");
    tire->AddComponent<MeshFilter>()->sharedMesh = source;
    tire->AddComponent<MeshCollider>();
    auto* deflated = tire->AddComponent<DeflatedTire>();
    deflated->SetDeflateValue(flatLine);
    deflated->SetEnabled(false);  // the passes are driven here
    Mesh* mesh = tire->GetComponent<MeshFilter>()->sharedMesh.get();
    const std::vector<Vector3> round = mesh->vertices;
    Physics::SyncTransforms();

    double passMs = 0.0, colliderMs = 0.0;
    int64_t passes = 0, rounds = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        bool moved = deflated->FlattenPass(FRAME);
        auto middle = std::chrono::steady_clock::now();
        Physics::SyncTransforms();  // the triangle collider is rebuilt from the new mesh version
        auto end = std::chrono::steady_clock::now();
        passMs += std::chrono::duration<double, std::milli>(middle - begin).count();
        colliderMs += std::chrono::duration<double, std::milli>(end - middle).count();
        ++passes;
        if (!moved) {
            // Flat: start again from the round tyre.
            state.PauseTiming();
            mesh->vertices = round;
            mesh->MarkModified();
            ++rounds;
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(passes);
    state.counters["vertices"] = static_cast<double>(round.size());
    state.counters["passes_to_flat"] = rounds > 0 ? n / static_cast<double>(rounds) : 0.0;
    state.counters["pass_ms"] = passMs / n;
    state.counters["collider_rebuild_ms"] = colliderMs / n;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["share_of_budget"] = (passMs + colliderMs) / n / FRAME_BUDGET_MS;
    scene.Quit();
    Scene::SetActiveScene(nullptr);
    Resources::ClearCache();
}
BENCHMARK(BM_TyreFlatteningPass)->Unit(benchmark::kMicrosecond);

}  // namespace Tavrin
