// The bot's level 1 on several seeds, headless and offscreen at 720 x 1280 side by side in one run,
// profiled (--profile): for each, the frame-time distribution as shares of the 33.3 ms budget of a
// 30 frames-per-second game (mean, p50, p95, p99, the longest after the first frame), the frames
// over the budget and over twice the budget, the first frame and the start-up in milliseconds, the
// peak memory of the level, and each stage's mean share of the budget. The offscreen drawing stages
// finish the GPU's work at their ends while profiled, so those frames cost a little more than a
// plain run's. Each level is played by the game program in a process of its own, as a player
// starts it: its peak memory (the summary's peak_memory_mb, the process's resident high-water mark)
// is that level's alone, with nothing the GL driver or the heap kept from an earlier level.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

constexpr int SEEDS[] = {1, 2, 3, 4, 5};

// What the program printed on stdout, and its exit status; false with the reason when it could not run.
bool RunProgram(const std::vector<std::string>& args, std::string& out, int& status, std::string& error) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return error = "no pipe for the level's program", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return error = args[0] + ": cannot be started (" + std::to_string(spawned) + ")", false;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, &status, 0);
    return true;
}

// One level played by the bot in the game program; the summary's profile, or null with the reason in `error`.
nlohmann::json PlayLevel(bool offscreen, int seed, std::string& error) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string dataDir =
        (std::filesystem::temp_directory_path() / ("wy-level-bench-" + std::to_string(::getpid()) + "-" + std::to_string(seed)))
            .string();
    std::filesystem::remove_all(dataDir);
    std::string out;
    int status = 0;
    const bool ran = RunProgram({WY_BINARY, offscreen ? "--offscreen" : "--headless", "--autoplay", "--levels", "1", "--seed",
                                    std::to_string(seed), "--data-dir", dataDir, "--resources", WY_TEST_RESOURCES, "--profile"},
        out, status, error);
    std::filesystem::remove_all(dataDir);
    if (!ran) return nullptr;
    // The summary is the last line the program prints.
    const size_t end = out.find_last_not_of('\n');
    const size_t begin = end == std::string::npos ? std::string::npos : out.find_last_of('\n', end);
    nlohmann::json summary = nlohmann::json::parse(
        end == std::string::npos ? std::string() : out.substr(begin == std::string::npos ? 0 : begin + 1, end - begin), nullptr,
        false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !summary.is_object() || !summary["profile"].is_object()) {
        error = std::string(WY_BINARY) + " (seed " + std::to_string(seed) + (offscreen ? ", offscreen" : ", headless") +
            ") ended with status " + std::to_string(status) + " and no summary";
        return nullptr;
    }
    nlohmann::json profile = summary["profile"];
    profile["levels_won"] = summary.value("levels_won", 0);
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

// One seed per benchmark: headless first, then offscreen, each a program of its own.
void BM_BotLevelHeadlessAndOffscreen(benchmark::State& state) {
    const int seed = static_cast<int>(state.range(0));
    nlohmann::json headless, offscreen;
    for (auto _ : state) {
        std::string error;
        headless = PlayLevel(false, seed, error);
        if (error.empty()) offscreen = PlayLevel(true, seed, error);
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
