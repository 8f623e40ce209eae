// A frame with 200 shots in flight towards a whole car (the first car template, turning on its
// platform) and 200 more at rest on the platform: the physics step and the whole headless frame,
// against the 33.3 ms budget of a 30 frames-per-second frame. The shots are the pistol's own, with
// the body and the swept detection its muzzle gives them; the resting ones were dropped and have
// settled before the timing starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../tests/core/GameStage.h"

#include "core/Utils.h"
#include "platform/math/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "weapons/Canon.h"
#include "weapons/Projectile.h"

namespace {

using namespace Tavrin;
using platform::GameObject;
using platform::Vector3;
using Clock = std::chrono::steady_clock;

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int IN_FLIGHT = 200;
constexpr int AT_REST = 200;

// One shot from `from` towards `to` at the pistol's speed, set up as the muzzle sets up its shots.
GameObject* Launch(Canon& pistol, const Vector3& from, const Vector3& to, float speed) {
    GameObject* shot = platform::Object::Instantiate(pistol.projectilModel.get(), nullptr);
    shot->transform()->SetPosition(from);
    shot->transform()->SetRotation(platform::Quaternion::LookRotation(to - from));
    shot->SetActive(true);
    if (auto* collider = shot->GetComponent<platform::Collider>()) collider->isTrigger = false;
    if (auto* projectile = shot->GetComponent<Projectile>()) projectile->Init(&pistol);
    auto* body = shot->AddComponent<platform::Rigidbody>();
    body->collisionDetectionMode = platform::CollisionDetectionMode::Continuous;
    body->SetVelocity((to - from).normalized() * speed);
    return shot;
}

void BM_TwoHundredShotsInFlightAndTwoHundredAtRest(benchmark::State& state) {
    platform::Scene scene{"range"};
    platform::FrameLoop loop;
    StartFresh(scene, loop, 1);
    platform::Resources::SetRoot(WY_TEST_RESOURCES);
    std::string why;
    auto car = platform::Resources::Load<platform::Prefab>("Vehicules/Cars/Car0", &why);
    auto weapon = platform::Resources::Load<platform::Prefab>("Weapons/Weapon12", &why);
    if (!car || !car->root() || !weapon || !weapon->root()) {
        state.SkipWithError(("content missing: " + why).c_str());
        return;
    }
    GameStage stage = BuildGameStage(scene);
    Turntable table = BuildTurntable(stage);
    stage.game->trash = GameObject::Create("Trash", stage.managers->transform())->transform();
    stage.game->state = Game::States::Playing;
    GameObject* smoke = GameObject::Create("WheelSmoke", stage.managers->transform());
    smoke->SetActive(false);
    stage.catalogue->wheelsSmoke = smoke;
    auto* deck = table.platform->AddComponent<platform::BoxCollider>();
    deck->size = Vector3(7, 0.2f, 7);
    table.platform->transform()->SetPosition(Vector3(0, -0.1f, 0));
    GameObject* copy = platform::Object::Instantiate(car->root(), table.container->transform());
    auto* destructible = copy->GetComponent<DestructibleCar>();
    stage.map->car = destructible;
    destructible->Destructible();
    Utils::INFINITE_AMO = true;
    auto* pistol = platform::Object::Instantiate(weapon->root(), nullptr)->GetComponent<Canon>();
    loop.Frame(1.0f / 30.0f);
    const float speed = pistol->projectilPower * 0.02f;

    // The resting ones: dropped on the platform around the car, then left to settle for 3 s.
    for (int i = 0; i < AT_REST; ++i) {
        Vector3 at(platform::Random::Range(-3.2f, 3.2f), 0.3f, platform::Random::Range(-3.2f, 3.2f));
        Launch(*pistol, at, at + Vector3::down(), 1.0f);
    }
    for (int i = 0; i < 90; ++i) loop.Frame(1.0f / 30.0f);

    auto& physics = scene.GetSystem<platform::PhysicsWorld>();
    std::vector<GameObject*> flying;
    double frameMs = 0.0, stepMs = 0.0, frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh volley each time, strung out 10 to 25 m in front of the car as a held trigger
        // strings them, towards its parts: still in the air when the timing ends (a volley
        // striking all at once, or 200 shots packed into one spot, is not a frame the game has).
        for (GameObject* o : flying) platform::Object::DestroyImmediate(o);
        flying.clear();
        for (int i = 0; i < IN_FLIGHT; ++i) {
            Vector3 from(platform::Random::Range(-2.0f, 2.0f), platform::Random::Range(1.0f, 2.5f),
                platform::Random::Range(-25.0f, -10.0f));
            Vector3 to(
                platform::Random::Range(-0.9f, 0.9f), platform::Random::Range(0.4f, 1.5f), platform::Random::Range(-2.0f, 2.0f));
            flying.push_back(Launch(*pistol, from, to, speed));
        }
        state.ResumeTiming();
        // Two frames of flight: the volley is still in the air and about to reach the car.
        for (int f = 0; f < 2; ++f) {
            Clock::time_point begin = Clock::now();
            loop.Frame(1.0f / 30.0f);
            frameMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            frames += 1.0;
        }
        Clock::time_point begin = Clock::now();
        physics.FixedStep(0.02f);
        stepMs += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    state.counters["frame_ms"] = frameMs / frames;
    state.counters["physics_step_ms"] = stepMs / static_cast<double>(state.iterations());
    state.counters["frame_budget_share"] = frameMs / frames / FRAME_BUDGET_MS;
    state.counters["step_budget_share"] = stepMs / static_cast<double>(state.iterations()) / FRAME_BUDGET_MS;
    Utils::INFINITE_AMO = false;
    scene.Quit();
    platform::TweenManager::Clear();
    QXBehaviour::ClearRegistry();
    platform::Scene::SetActiveScene(nullptr);
}

}  // namespace

BENCHMARK(BM_TwoHundredShotsInFlightAndTwoHundredAtRest)->Iterations(15)->Unit(benchmark::kMillisecond);
