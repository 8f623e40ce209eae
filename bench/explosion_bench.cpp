// One crate set off in the middle of a whole car (the first car template, every part within the
// blast): the blast itself, each part's hit with its dent and the coins, against the 33.3 ms
// budget of a 30 frames-per-second frame. The car is rebuilt, untimed, before every blast.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../tests/core/GameStage.h"

#include "destruction/DestructibleElement.h"
#include "platform/debug/Trace.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "weapons/TntBehaviour.h"

namespace {

using namespace Tavrin;
using platform::GameObject;

// The game stage is built once; each iteration then puts a fresh car on the turntable, runs one
// frame, sets a crate over the car and times the call to Explode alone. Health summed over the
// car's elements before and after gives the loss, while a trace listener counts the parts named in
// explosion events. All sums are divided by the iterations at the end, so the counters are means
// per blast.
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;

void BM_CrateExplosionOverAWholeCar(benchmark::State& state) {
    platform::Scene scene{"blast"};
    platform::FrameLoop loop;
    StartFresh(scene, loop, 1);
    platform::Resources::SetRoot(WY_TEST_RESOURCES);
    std::string why;
    std::shared_ptr<platform::Prefab> prefab = platform::Resources::Load<platform::Prefab>("Vehicules/Cars/Car0", &why);
    if (!prefab || !prefab->root()) {
        state.SkipWithError(("content missing: " + why).c_str());
        return;
    }
    GameStage stage = BuildGameStage(scene);
    Turntable table = BuildTurntable(stage);
    stage.game->trash = GameObject::Create("Trash", stage.managers->transform())->transform();
    // The wheels ask the catalogue for their smoke when they wake.
    GameObject* smoke = GameObject::Create("WheelSmoke", stage.managers->transform());
    smoke->SetActive(false);
    stage.catalogue->wheelsSmoke = smoke;
    double blastMs = 0.0, parts = 0.0, lost = 0.0, reached = 0.0;
    // The listener holds a reference to the local reached, so it has to be removed before this
    // function returns.
    const int listener = platform::Trace::AddListener([&reached](const nlohmann::json& e) {
        if (e["event"] == "explosion") reached += static_cast<double>(e["parts"].size());
    });
    for (auto _ : state) {
        state.PauseTiming();
        GameObject* copy = platform::Object::Instantiate(prefab->root(), table.container->transform());
        auto* car = copy->GetComponent<DestructibleCar>();
        stage.map->car = car;
        car->CAR_ROTATION_SPEED = 0.0f;
        car->Destructible();
        loop.Frame(1.0f / 30.0f);  // the parts wake and take their health
        // The sum is taken after the frame above; read earlier, the starting health would not yet
        // be there to compare with.
        int before = 0, elements = 0;
        for (DestructibleElement* e : car->GetElements()) {
            before += e->GetRemainingHp();
            ++elements;
        }
        // The crate is created after the frame, so no loop frame passes between its creation and
        // Explode; the fields the blast needs are set by hand.
        GameObject* crateObject = GameObject::Create("Tnt");
        crateObject->transform()->SetPosition(copy->transform()->position() + platform::Vector3(0, 0.7f, 0));
        auto* crate = crateObject->AddComponent<TntBehaviour>();
        crate->damage = 40;
        crate->canHit = true;
        state.ResumeTiming();

        // The clock is read inside the resumed stretch, so blastMs leaves out the cost of pausing
        // and resuming.
        auto begin = std::chrono::steady_clock::now();
        crate->Explode();
        auto end = std::chrono::steady_clock::now();

        state.PauseTiming();
        blastMs += std::chrono::duration<double, std::milli>(end - begin).count();
        // The list is asked for again, so a part no longer in it adds nothing to after and counts
        // as having lost all its health. With 500 before and 380 after, lost grows by 120.
        int after = 0;
        for (DestructibleElement* e : car->GetElements()) after += e->GetRemainingHp();
        lost += before - after;
        parts += elements;
        // Both objects go before the next iteration, otherwise the next blast would find the old
        // car in the same place.
        platform::Object::DestroyImmediate(copy);
        platform::Object::DestroyImmediate(crateObject);
        scene.EndOfFrame();
        state.ResumeTiming();
    }
    // The iteration count is fixed at 20 where the benchmark is registered, so n is not zero here.
    const double n = static_cast<double>(state.iterations());
    state.counters["blast_ms"] = blastMs / n;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["budget_share"] = blastMs / n / FRAME_BUDGET_MS;
    state.counters["car_parts"] = parts / n;
    state.counters["parts_reached"] = reached / n;
    state.counters["health_lost"] = lost / n;
    // The listener goes first, while reached still exists and before the teardown can send it
    // further events.
    platform::Trace::RemoveListener(listener);
    scene.Quit();
    platform::TweenManager::Clear();
    QXBehaviour::ClearRegistry();
    platform::Scene::SetActiveScene(nullptr);
}

}  // namespace

BENCHMARK(BM_CrateExplosionOverAWholeCar)->Iterations(20)->Unit(benchmark::kMillisecond);
