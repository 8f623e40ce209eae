// The crowd's cost in a frame: ten animated spectators and two walkers headless (their animators
// posing every bone, the walkers' tweens, the trigger bodies following the bones), and ten
// spectators going limp at once and falling (the ragdolls' joints and contacts). Each prints the
// frame measured beside the 33.3 ms budget of a 30 frames-per-second game.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/QXBehaviour.h"
#include "crowd/Character.h"
#include "crowd/NavPoint.h"
#include "crowd/CrowdMember.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Ragdoll.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

// Each case builds a CrowdStage, steps its loop by a fixed thirtieth of a second and times each of
// those steps with its own steady clock; Report then turns the collected times into counters. The
// walking case keeps one stage for the whole run, so each iteration continues from the last. The
// falling case builds a new stage per iteration, because Die leaves the spectators changed. Frames
// may be timed only after Build has returned true, and the stage's destructor clears the global
// state that Build filled.
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr float FRAME = 1.0f / 30.0f;

// A ground, ten spectators in a ring around the origin facing it, and two walkers going to and
// fro between two points behind them.
struct CrowdStage {
    // The scene stands before the loop because the loop is built from its address; members are
    // destroyed in reverse, so the loop also goes first.
    Scene scene{"crowd bench"};
    FrameLoop loop{&scene};
    std::vector<GameObject*> spectators;

    // A false return comes after the global settings have been made, but the caller's stage still
    // goes out of scope, so the destructor clears up after a failed Build too.
    bool Build() {
        Time::Reset();
        Physics::ResetSettings();
        Physics::SetAutoSimulation(true);
        Scene::SetActiveScene(&scene);
        Resources::SetRoot(WY_TEST_RESOURCES);
        auto person = Resources::Load<Prefab>("Crowd/Person");
        auto walker = Resources::Load<Prefab>("Crowd/Walker");
        if (!person || !walker) return false;
        GameObject* ground = scene.CreateGameObject("Ground");
        // With the box centred on its object, a height of 1 at y = -0.5 puts the top at y = 0, the
        // height at which the spectators are placed.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = Vector3(40, 1, 40);
        for (int i = 0; i < 10; ++i) {
            // Steps of 36 degrees: i = 0 gives (0, 0, 6.4) and i = 5 about (0, 0, -6.4). The
            // position is set before LookAt, since the direction to the centre depends on it.
            float a = 6.2831853f * static_cast<float>(i) / 10.0f;
            GameObject* s = Object::Instantiate(person->root(), nullptr);
            s->transform()->SetPosition({6.4f * std::sin(a), 0, 6.4f * std::cos(a)});
            s->transform()->LookAt(Vector3::zero());
            spectators.push_back(s);
        }
        GameObject* group = scene.CreateGameObject("Walkers");
        // The group stays inactive while it is filled, so the walkers become active with their
        // navPoint already set.
        group->SetActive(false);
        auto point = [&](float x) {
            GameObject* o = scene.CreateGameObject("Nav", group->transform());
            o->transform()->SetLocalPosition({x, 0, 11});
            return o->AddComponent<Tavrin::NavPoint>();
        };
        Tavrin::NavPoint* left = point(-8);
        Tavrin::NavPoint* right = point(8);
        left->navPoints = {Ref<Tavrin::NavPoint>(right)};
        for (int i = 0; i < 2; ++i) {
            GameObject* w = Object::Instantiate(walker->root(), group->transform());
            w->transform()->SetLocalPosition({i ? 8.0f : -8.0f, 0, 11});
            // Each walker starts at the end opposite its target: the first stands at x = -8 and
            // heads for 8, the second the reverse.
            w->GetComponent<Tavrin::Character>()->navPoint = i ? left : right;
        }
        group->SetActive(true);
        // One untimed frame, so the work of the first frame after building stays out of the
        // measured ones.
        loop.Frame(FRAME);
        return true;
    }
    // The body runs before the members are destroyed, so the scene is still whole for Quit, and
    // the active scene is reset before that scene is gone.
    ~CrowdStage() {
        scene.Quit();
        TweenManager::Clear();
        Tavrin::QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
    }
};

void Report(benchmark::State& state, const std::vector<double>& ms) {
    double sum = 0, longest = 0;
    for (double m : ms) {
        sum += m;
        longest = std::max(longest, m);
    }
    // An empty list gives 0 instead of a division by zero. A mean of 8.33 ms is reported as a
    // share of about 0.25.
    const double mean = ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    state.counters["frame_ms"] = mean;
    state.counters["max_frame_ms"] = longest;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["share_of_budget"] = mean / FRAME_BUDGET_MS;
}

void BM_FrameWithTenSpectatorsAndTwoWalkersHeadless(benchmark::State& state) {
    CrowdStage stage;
    if (!stage.Build()) {
        state.SkipWithError("no Crowd/Person or Crowd/Walker in the resources");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto begin = Clock::now();
        stage.loop.Frame(FRAME);
        // The duration is computed before push_back runs, so growing the vector is not counted in
        // the frame.
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    Report(state, ms);
}
BENCHMARK(BM_FrameWithTenSpectatorsAndTwoWalkersHeadless)->Unit(benchmark::kMicrosecond);

// Every frame of the fall, from the moment all ten go limp until two seconds later.
void BM_TenRagdollsFallingAtOnce(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        // Declared inside the loop, so every fall starts from standing spectators. The stage is
        // torn down after timing resumes, which is why the frame counters come from ms and not
        // from the library's own time.
        CrowdStage stage;
        if (!stage.Build()) {
            state.SkipWithError("no Crowd/Person in the resources");
            return;
        }
        state.ResumeTiming();
        // The offset passed to Die is in world axes, not turned with the spectator, so around the
        // ring it lies on a different side of each one.
        for (GameObject* s : stage.spectators)
            if (auto* spectator = s->GetComponent<Tavrin::Spectator>())
                spectator->Die(s->transform()->position() + Vector3(0, 1.2f, 0.3f), s);
        // 60 frames of 1/30 s make the two seconds; three iterations leave 180 entries in ms, over
        // which Report takes one mean and one maximum.
        for (int frame = 0; frame < 60; ++frame) {
            auto begin = Clock::now();
            stage.loop.Frame(FRAME);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
    }
    Report(state, ms);
}
BENCHMARK(BM_TenRagdollsFallingAtOnce)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
