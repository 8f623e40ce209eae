// A whole level played by the bot: level 1, weapon "0", until the car is destroyed. Milliseconds
// per simulated frame headless and offscreen at 720 x 1280, printed against the 33.3 ms budget of
// a 30 frames-per-second game.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "app/GameApp.h"

namespace {

using namespace Tavrin::App;

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;

void RunLevel(benchmark::State& state, RunMode mode) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (mode == RunMode::Offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    double msPerFrame = 0, frames = 0, completion = 0;
    for (auto _ : state) {
        std::string dataDir = (std::filesystem::temp_directory_path() / ("wy-level-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(dataDir);
        Options options;
        options.mode = mode;
        options.autoplay = true;
        options.seed = 1;
        options.dataDir = dataDir;
        options.resourcesDir = WY_TEST_RESOURCES;
        GameApp app(options);
        if (!app.Init()) {
            state.SkipWithError(app.error().c_str());
            return;
        }
        app.Run();
        auto summary = app.Summary();
        msPerFrame = summary.value("ms_per_frame", 0.0);
        frames = summary.value("frames", 0.0);
        completion = summary.value("levels_won", 0.0);
        app.Shutdown();
        std::filesystem::remove_all(dataDir);
    }
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["budget_share"] = msPerFrame / FRAME_BUDGET_MS;
    state.counters["frames"] = frames;
    state.counters["levels_won"] = completion;
}

void BM_BotLevelHeadless(benchmark::State& state) { RunLevel(state, RunMode::Headless); }
void BM_BotLevelOffscreen720x1280(benchmark::State& state) { RunLevel(state, RunMode::Offscreen); }

BENCHMARK(BM_BotLevelHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BotLevelOffscreen720x1280)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
