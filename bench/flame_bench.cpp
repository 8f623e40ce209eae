// A frame with the flamethrower held on a whole car (the first car template): the weapon's tick
// ray, the part's hit, the burn mark, the flame's particles and the rest of the frame's work,
// against the 33.3 ms budget of a 30 frames-per-second frame. The nozzle sweeps slowly across the
// car so the flame meets panel after panel, as a player's would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../tests/core/GameStage.h"

#include "destruction/DestructibleElement.h"
#include "platform/debug/Trace.h"
#include "platform/math/Bounds.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "weapons/FlameThrower.h"

namespace {

using namespace Tavrin;
using platform::GameObject;
using platform::Vector3;

// The stage and one weapon are set up once and serve every car; each iteration brings in a new
// car, finds the middle of its parts and then runs 90 frames with the weapon turned a little
// further each time. Only the call to loop.Frame is inside the clock, so aiming and rebuilding are
// left out of frame_ms. A trace listener counts burn events alongside, which shows how much
// burning the measured frames held.
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int FRAMES_PER_CAR = 90;  // three seconds of burning

void BM_FlameThrowerHeldOnAWholeCar(benchmark::State& state) {
    platform::Scene scene{"flame"};
    platform::FrameLoop loop;
    StartFresh(scene, loop, 1);
    platform::Resources::SetRoot(WY_TEST_RESOURCES);
    std::string why;
    auto car0 = platform::Resources::Load<platform::Prefab>("Vehicules/Cars/Car0", &why);
    auto flame = platform::Resources::Load<platform::Prefab>("Weapons/Weapon4", &why);
    if (!car0 || !car0->root() || !flame || !flame->root()) {
        state.SkipWithError(("content missing: " + why).c_str());
        return;
    }
    GameStage stage = BuildGameStage(scene);
    Turntable table = BuildTurntable(stage);
    stage.game->trash = GameObject::Create("Trash", stage.managers->transform())->transform();
    GameObject* smoke = GameObject::Create("WheelSmoke", stage.managers->transform());
    smoke->SetActive(false);
    stage.catalogue->wheelsSmoke = smoke;
    GameObject* weaponObject = platform::Object::Instantiate(flame->root(), stage.player->transform());
    auto* weapon = weaponObject->GetComponent<FlameThrower>();
    weapon->nbMaxMunition = 0;
    // The supply has to outlast 3 cars of 90 frames, 270 frames in all, since it is not refilled
    // between cars.
    weapon->ammunition = 1000000;
    stage.player->weapon = weapon;
    stage.game->state = Game::States::Playing;

    double frameMs = 0.0, frames = 0.0, ticks = 0.0, counted = 0.0;
    // The event name is checked first, because the field counted is read only from burn events.
    // The lambda refers to local sums and must be removed before they go out of scope.
    const int listener = platform::Trace::AddListener([&](const nlohmann::json& e) {
        if (e["event"] != "burn") return;
        ticks += 1.0;
        counted += e["counted"].get<bool>() ? 1.0 : 0.0;
    });
    for (auto _ : state) {
        state.PauseTiming();
        GameObject* copy = platform::Object::Instantiate(car0->root(), table.container->transform());
        auto* car = copy->GetComponent<DestructibleCar>();
        stage.map->car = car;
        car->CAR_ROTATION_SPEED = 0.0f;
        car->Destructible();
        loop.Frame(1.0f / 30.0f);
        // The first centre opens a box of zero size, so the origin is not drawn in by a default
        // box. The result is the middle of the outermost part centres, not their mean: centres at
        // x = -1, 2 and 3 give 1, however many parts crowd one side.
        platform::Bounds bounds;
        bool first = true;
        for (DestructibleElement* e : car->GetElements()) {
            if (first)
                bounds = platform::Bounds(e->GetCenter(), Vector3::zero());
            else
                bounds.Encapsulate(e->GetCenter());
            first = false;
        }
        const Vector3 centre = bounds.center;
        // The weapon stands 5 units from the middle along z and 0.8 above it, and stays there;
        // only its direction changes during the sweep.
        weaponObject->transform()->SetPosition(centre + Vector3(0.0f, 0.8f, -5.0f));
        weapon->isShooting = true;
        state.ResumeTiming();

        // The aim moves evenly along x: frame 0 gives -1.8, frame 45 gives 0 and frame 89 gives
        // 1.76, so 1.8 itself is not reached. Changing FRAMES_PER_CAR changes the speed of the
        // sweep, not its width.
        for (int f = 0; f < FRAMES_PER_CAR; ++f) {
            // Left to right across the car's side, at the height of its doors.
            const float sweep = -1.8f + 3.6f * static_cast<float>(f) / FRAMES_PER_CAR;
            weaponObject->transform()->LookAt(centre + Vector3(sweep, 0.0f, 0.0f));
            // Set again before each frame, so the weapon goes on firing even if the frame before
            // cleared the flag.
            weapon->isShooting = true;
            auto begin = std::chrono::steady_clock::now();
            loop.Frame(1.0f / 30.0f);
            frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            frames += 1.0;
        }

        state.PauseTiming();
        // The car alone is destroyed; the weapon stays for the next one, and EndOfFrame runs
        // before that car is made.
        platform::Object::DestroyImmediate(copy);
        scene.EndOfFrame();
        state.ResumeTiming();
    }
    // frames is 270 after three full iterations, so these divisions hold; ticks can be zero when
    // nothing burned, hence the test for counted_share.
    state.counters["frame_ms"] = frameMs / frames;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["budget_share"] = frameMs / frames / FRAME_BUDGET_MS;
    state.counters["ticks_per_frame"] = ticks / frames;
    state.counters["counted_share"] = ticks > 0 ? counted / ticks : 0.0;
    // Removed before the scene quits, so that the teardown adds nothing to the counts.
    platform::Trace::RemoveListener(listener);
    scene.Quit();
    platform::TweenManager::Clear();
    QXBehaviour::ClearRegistry();
    platform::Scene::SetActiveScene(nullptr);
}

}  // namespace

BENCHMARK(BM_FlameThrowerHeldOnAWholeCar)->Iterations(3)->Unit(benchmark::kMillisecond);
