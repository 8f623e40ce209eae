// Frame cost of many behaviours and the cost of copying a large template.
#include <benchmark/benchmark.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/resources/Prefab.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {

// A minimal behaviour: its update is one multiplication and one addition, so a frame of 10,000 of
// them mostly shows what the engine spends on calling them.
class Spinner : public Behaviour {
    WY_COMPONENT(Spinner, Behaviour)
public:
    // These names must match the keys that Tree writes into the template; angle is left out
    // because it is running state.
    static void Reflect(TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed).Field("target", &Spinner::target); }
    float speed = 1.0f;
    float angle = 0.0f;
    Ref<GameObject> target;
    void Update() override { angle += speed * Time::deltaTime(); }
};
WY_REGISTER(Spinner)

static void BM_FrameWith10000Behaviours(benchmark::State& state) {
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    FrameLoop loop(&scene);
    // Create is given no scene, which is why the active scene has to be set first.
    for (int i = 0; i < 10000; ++i) GameObject::Create("o")->AddComponent<Spinner>();
    // One frame outside the clock, so that whatever new components cost on their first frame is
    // not measured.
    loop.Frame(1.0f / 30.0f);
    double spentMs = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        loop.Frame(1.0f / 30.0f);
        spentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    // Side by side: the measured frame and the 30 frames-per-second budget it must fit in.
    double perFrame = spentMs / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = perFrame;
    state.counters["budget_ms"] = 1000.0 / 30.0;
    state.counters["share_of_budget"] = perFrame / (1000.0 / 30.0);
    Scene::SetActiveScene(nullptr);
}
BENCHMARK(BM_FrameWith10000Behaviours)->Unit(benchmark::kMicrosecond);

// Builds a subtree depth first. The counter is shared by reference across the recursion, so it
// limits the whole tree, while each object has at most seven children and depth stops at 4.
static nlohmann::json Tree(int& remaining, int depth) {
    nlohmann::json o;
    std::string name = std::to_string(remaining);
    // Taken before the countdown, so names are unique: the root is n500 and the last object n1.
    o["name"] = name.insert(0, 1, 'n');
    o["position"] = {0.1, 0.2, 0.3};
    o["components"] = nlohmann::json::array({{{"type", "Spinner"}, {"speed", 2.0}, {"target", "."}}});
    --remaining;
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < 7 && remaining > 0 && depth < 4; ++i) children.push_back(Tree(remaining, depth + 1));
    o["children"] = children;
    return o;
}

static void BM_Instantiate500ObjectTemplate(benchmark::State& state) {
    int remaining = 500;
    nlohmann::json description;
    // This call uses up all 500: the root, 400 in its first child's full subtree (1 + 7 + 49 +
    // 343) and 99 in the second. The loop after it adds more only if a larger count outgrows the
    // limits.
    description = Tree(remaining, 0);
    while (remaining > 0) description["children"].push_back(Tree(remaining, 1));
    std::string error;
    auto prefab = Prefab::FromText(description.dump(), "bench", error);
    if (!prefab) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    for (auto _ : state) {
        GameObject* copy = Object::Instantiate(prefab->root(), nullptr);
        // Only the copying is timed. Destroying the copy and ending the frame happen off the
        // clock, in every iteration, so copies do not pile up in the scene.
        state.PauseTiming();
        Object::DestroyImmediate(copy);
        scene.EndOfFrame();
        state.ResumeTiming();
    }
    // Must be kept equal to the starting value of remaining.
    state.counters["objects"] = 500;
    Scene::SetActiveScene(nullptr);
}
BENCHMARK(BM_Instantiate500ObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace platform
