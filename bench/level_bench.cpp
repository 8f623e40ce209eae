// The bot's level 1 on several seeds, headless and offscreen at 720 x 1280 side by side in one run,
// profiled (--profile): for each, the frame-time distribution as shares of the 33.3 ms budget of a
// 30 frames-per-second game (mean, p50, p95, p99, the longest after the first frame), the frames
// over the budget and over twice the budget, the first frame and the start-up in milliseconds, the
// peak memory of the level, and each stage's mean share of the budget. The offscreen drawing stages
// finish the GPU's work at their ends while profiled, so those frames cost a little more than a
// plain run's. The peak memory is reset before each level, but memory the GL driver took for an
// earlier level of the same process stays resident: only the first level's figure is its own (a
// level's peak on its own: time one run of the program with farm-bench).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/debug/FrameProfiler.h"
#include "platform/device/ProcessMemory.h"
#include "platform/resources/Resources.h"

namespace {

using namespace Tavrin::App;

constexpr int SEEDS[] = {1, 2, 3};

// One level played by the bot; the summary's profile, or null with the reason in `error`.
nlohmann::json PlayLevel(RunMode mode, int seed, std::string& error) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (mode == RunMode::Offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string dataDir =
        (std::filesystem::temp_directory_path() / ("wy-level-bench-" + std::to_string(::getpid()) + "-" + std::to_string(seed)))
            .string();
    std::filesystem::remove_all(dataDir);
    // Each run starts cold, as a fresh program would, and its peak memory is its own.
    platform::Resources::ClearCache();
    platform::ProcessMemory::ResetPeak();
    Options options;
    options.mode = mode;
    options.autoplay = true;
    options.levels = 1;
    options.profile = true;
    options.seed = static_cast<uint64_t>(seed);
    options.dataDir = dataDir;
    options.resourcesDir = WY_TEST_RESOURCES;
    nlohmann::json profile;
    {
        GameApp app(options);
        if (!app.Init()) {
            error = app.error();
            return nullptr;
        }
        app.Run();
        nlohmann::json summary = app.Summary();
        profile = summary["profile"];
        profile["levels_won"] = summary.value("levels_won", 0);
        app.Shutdown();
    }
    platform::FrameProfiler::SetEnabled(false);
    std::filesystem::remove_all(dataDir);
    return profile;
}

void Report(benchmark::State& state, const std::string& prefix, const nlohmann::json& p) {
    const double budget = p.value("budget_ms", 1000.0 / 30.0);
    for (const char* key : {"mean", "p50", "p95", "p99", "max"})
        state.counters[prefix + key + "_share"] = p.value(std::string(key) + "_ms", 0.0) / budget;
    state.counters[prefix + "frames"] = p.value("frames", 0.0);
    state.counters[prefix + "over_budget"] = p.value("frames_over_budget", 0.0);
    state.counters[prefix + "over_twice_budget"] = p.value("frames_over_twice_budget", 0.0);
    state.counters[prefix + "first_frame_ms"] = p.value("first_frame_ms", 0.0);
    state.counters[prefix + "startup_ms"] = p.value("startup_ms", 0.0);
    state.counters[prefix + "peak_memory_mb"] = p.value("peak_memory_mb", 0.0);
    state.counters[prefix + "levels_won"] = p.value("levels_won", 0.0);
}

// The two runs side by side, stage by stage, as a table on the console.
void PrintTable(int seed, const nlohmann::json& headless, const nlohmann::json& offscreen) {
    const double budget = headless.value("budget_ms", 1000.0 / 30.0);
    std::printf("\nbot level 1, seed %d: shares of the %.1f ms budget      headless  offscreen\n", seed, budget);
    for (const char* key : {"mean", "p50", "p95", "p99", "max"})
        std::printf("  frame %-44s %9.3f  %9.3f\n", key, headless.value(std::string(key) + "_ms", 0.0) / budget,
            offscreen.value(std::string(key) + "_ms", 0.0) / budget);
    for (const auto& [stage, figures] : offscreen["stages"].items())
        std::printf("  stage %-44s %9.3f  %9.3f\n", stage.c_str(), headless["stages"][stage].value("share_of_budget", 0.0),
            figures.value("share_of_budget", 0.0));
    for (const char* key : {"frames_over_budget", "frames_over_twice_budget", "first_frame_ms", "startup_ms", "peak_memory_mb"})
        std::printf("  %-50s %9.1f  %9.1f\n", key, headless.value(key, 0.0), offscreen.value(key, 0.0));
    std::fflush(stdout);
}

// One seed per benchmark: headless first, then offscreen, in the same process.
void BM_BotLevelHeadlessAndOffscreen(benchmark::State& state) {
    const int seed = static_cast<int>(state.range(0));
    nlohmann::json headless, offscreen;
    for (auto _ : state) {
        std::string error;
        headless = PlayLevel(RunMode::Headless, seed, error);
        if (error.empty()) offscreen = PlayLevel(RunMode::Offscreen, seed, error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    Report(state, "headless_", headless);
    Report(state, "offscreen_", offscreen);
    PrintTable(seed, headless, offscreen);
    state.counters["budget_ms"] = headless.value("budget_ms", 1000.0 / 30.0);
}

void Seeds(benchmark::internal::Benchmark* b) {
    for (int seed : SEEDS) b->Arg(seed);
}

BENCHMARK(BM_BotLevelHeadlessAndOffscreen)->Apply(Seeds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
