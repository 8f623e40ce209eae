// The bot's level 1 headless, frame by frame, over several seeds: the lean physics (hulls of at most
// 64 corners, loose parts against meshes' coarse twins, dented meshes refitted in place) side by side
// with the plain ways they replace (Physics::SetFullDetail), in one run. For each seed and both ways:
// the mean frame, p95, p99 and the longest, as shares of the 33.3 ms budget of a 30 frames-per-second
// game, and the frames over the budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/physics/Physics.h"
#include "platform/scene/FrameLoop.h"

namespace {

using namespace Tavrin::App;
using Clock = std::chrono::steady_clock;

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int SEEDS[] = {1, 2, 3, 4, 5};

struct LevelRun {
    std::vector<double> frameMs;
    double levelsWon = 0;
    double completion = 0;
};

// One level played by the bot; every frame's wall time.
LevelRun PlayLevel(int seed, std::string& error) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    LevelRun run;
    std::string dataDir =
        (std::filesystem::temp_directory_path() / ("wy-physics-level-" + std::to_string(::getpid()) + "-" + std::to_string(seed)))
            .string();
    std::filesystem::remove_all(dataDir);
    Options options;
    options.mode = RunMode::Headless;
    options.autoplay = true;
    options.levels = 1;
    options.seed = static_cast<uint64_t>(seed);
    options.dataDir = dataDir;
    options.resourcesDir = WY_TEST_RESOURCES;
    {
        GameApp app(options);
        if (!app.Init()) {
            error = app.error();
            return run;
        }
        Clock::time_point last = Clock::now();
        app.loop()->AddHook(platform::FramePhase::AfterFrame, [&](float) {
            Clock::time_point now = Clock::now();
            run.frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        last = Clock::now();
        app.Run();
        auto summary = app.Summary();
        run.levelsWon = summary.value("levels_won", 0.0);
        app.Shutdown();
    }
    std::filesystem::remove_all(dataDir);
    return run;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void Report(benchmark::State& state, const std::string& prefix, const LevelRun& run) {
    const std::vector<double>& ms = run.frameMs;
    double sum = 0, longest = 0;
    int over = 0;
    for (double m : ms) {
        sum += m;
        longest = std::max(longest, m);
        if (m > FRAME_BUDGET_MS) ++over;
    }
    double mean = ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    state.counters[prefix + "mean_share"] = mean / FRAME_BUDGET_MS;
    state.counters[prefix + "p95_share"] = Percentile(ms, 0.95) / FRAME_BUDGET_MS;
    state.counters[prefix + "p99_share"] = Percentile(ms, 0.99) / FRAME_BUDGET_MS;
    state.counters[prefix + "max_share"] = longest / FRAME_BUDGET_MS;
    state.counters[prefix + "frames_over_budget"] = over;
    state.counters[prefix + "frames"] = static_cast<double>(ms.size());
    state.counters[prefix + "levels_won"] = run.levelsWon;
}

// One seed per benchmark; the plain ways first, then the lean ones, in the same process.
void BM_BotLevel1HeadlessPlainAgainstLeanPhysics(benchmark::State& state) {
    const int seed = static_cast<int>(state.range(0));
    LevelRun plain, lean;
    for (auto _ : state) {
        std::string error;
        platform::Physics::SetFullDetail(true);
        plain = PlayLevel(seed, error);
        platform::Physics::SetFullDetail(false);
        if (error.empty()) lean = PlayLevel(seed, error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    Report(state, "plain_", plain);
    Report(state, "lean_", lean);
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
}

void Seeds(benchmark::internal::Benchmark* b) {
    for (int seed : SEEDS) b->Arg(seed);
}

BENCHMARK(BM_BotLevel1HeadlessPlainAgainstLeanPhysics)->Apply(Seeds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
