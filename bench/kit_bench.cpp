// The kit's costs per frame and per record: a frame of the kit while 50 requests wait on a slow
// local back end, side by side with an idle frame (the ratio must stay near 1: requests never
// block a frame), and writing the session record with 100 games as JSON.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kit/AnalyticsManager.h"
#include "kit/BaseManager.h"
#include "kit/QXConfig.h"
#include "kit/QXManager.h"
#include "kit/RequestManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace {
using namespace platform;
using namespace Tavrin::Mosskit;

// Microseconds per frame over `frames` frames.
double FrameMicros(FrameLoop& loop, int frames) {
    // Each Frame call is told that 1/30 s has passed, whatever it really took. The wall time of
    // the whole run is divided by the count, so one slow frame is spread over the average.
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) loop.Frame(1.0f / 30.0f);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() / frames;
}

void BM_KitFrameWith50SlowRequests(benchmark::State& state) {
    httplib::Server server;
    server.Get("/v6/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("{}", "application/json");
    });
    // The system picks the port and it is bound before the thread starts, so its number is already
    // known for SetBackend.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { server.listen_after_bind(); });
    PlayerPrefs::Use(Preferences::OpenInMemory());
    Time::Reset();
    RequestManager::SetBackend("http://127.0.0.1:" + std::to_string(port));
    auto scene = std::make_unique<Scene>("KitBench");
    Scene::SetActiveScene(scene.get());
    FrameLoop loop(scene.get());
    GameObject* root = GameObject::Create("Mosskit");
    // The root stays inactive until qxConfig is set, so the kit becomes active with its config in
    // place; requestManager is read only after that.
    root->SetActive(false);
    auto* kit = root->AddComponent<QXManager>();
    kit->qxConfig = std::make_shared<QXConfig>();
    // Twenty times the handler's 1.5 s sleep, which leaves room for requests that have to wait
    // their turn at the server.
    kit->qxConfig->RequestTimeout = 30.0f;
    root->SetActive(true);
    RequestManager& requests = *kit->requestManager;
    FrameMicros(loop, 20);  // past start-up and the loading frames
    // Both are overwritten in each iteration, so their counters show the last one, while answered
    // adds up: two iterations of 50 requests make 100 when each callback runs once.
    double idle = 0, busy = 0;
    int answered = 0;
    for (auto _ : state) {
        idle = FrameMicros(loop, 30);
        // The callback writes to a local by reference, so no request may outlive this function.
        // The drain below runs until none is in flight, which also keeps these requests out of the
        // next idle figure.
        for (int i = 0; i < 50; ++i) requests.SendGet(requests.GetUrl("slow"), [&](const auto&) { ++answered; });
        busy = FrameMicros(loop, 30);
        state.PauseTiming();
        while (requests.InFlight() > 0) loop.Frame(1.0f / 30.0f);  // let them finish outside the timing
        state.ResumeTiming();
    }
    state.counters["idle_frame_us"] = idle;
    state.counters["frame_with_50_in_flight_us"] = busy;
    state.counters["ratio"] = idle > 0 ? busy / idle : 0;
    state.counters["answered"] = answered;
    scene->Quit();
    // The loop was given the bare scene pointer, so no frame may run from here on.
    scene.reset();
    BaseManager::ClearReferences();
    Scene::SetActiveScene(nullptr);
    RequestManager::SetBackend("");
    server.stop();
    // The join has to follow stop: the thread sits in listen_after_bind until then, and destroying
    // a thread that is still joinable would end the program.
    listening.join();
}
BENCHMARK(BM_KitFrameWith50SlowRequests)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SessionRecordJson100Games(benchmark::State& state) {
    AnalyticsManager analytics;
    AnalyticsManager::Session session;
    session.key = "0b9b2e0a-8d3e-4f4e-9c1a-2f3b4c5d6e7f";
    for (int i = 0; i < 100; ++i) {
        AnalyticsManager::GameRecord game;
        game.level = i + 1;
        game.score = static_cast<float>(i + 2);
        // Every third index from 0 loses, so 34 of the 100 games are LOSE and 66 are WIN.
        game.status = i % 3 ? "WIN" : "LOSE";
        game.playtime = 45000 + i;
        session.games.push_back(game);
    }
    for (int i = 0; i < 10; ++i) session.events["event_" + std::to_string(i)] = i;
    size_t bytes = 0;
    for (auto _ : state) {
        // The timing covers both building the JSON value and turning it into text; the session is
        // filled once, before the loop.
        std::string text = analytics.BuildRecord(session, 1710072000000).dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionRecordJson100Games)->Unit(benchmark::kMicrosecond);

}  // namespace
