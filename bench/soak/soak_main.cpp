// The long run: the bot plays 100 levels headless in one process, and at levels 10, 50 and 100 the
// program's resident memory, the scene's live objects, the physics world's rigid bodies and the
// mean frame time of the levels since the last report are printed. Nothing a level leaves behind
// may accumulate: the last two reports are checked against the first, and the exit code says
// whether memory and counts stayed flat. `make soak`; not part of the test suites.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/debug/Trace.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"

namespace {

using namespace Tavrin::App;
using Clock = std::chrono::steady_clock;

constexpr int LEVELS = 100;
constexpr double GAME_SECONDS_PER_LEVEL = 300.0;
const int REPORT_AT[] = {10, 50, 100};
// Flat means: memory within this share of the first report (allocator slack and caches that fill
// once), live objects and bodies within these counts of it.
constexpr double MEMORY_GROWTH_ALLOWED = 0.25;
constexpr long OBJECTS_GROWTH_ALLOWED = 200;
constexpr long BODIES_GROWTH_ALLOWED = 20;

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

struct Report {
    int level = 0;
    double rssMb = 0, meanFrameMs = 0;
    long objects = 0, bodies = 0;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Options options;
    options.mode = RunMode::Headless;
    options.autoplay = true;
    options.levels = LEVELS;
    // The program's own cap (an hour of game time) is about what a hundred levels take: the soak
    // gives each level that long instead, so only a bot that stalls runs into it.
    options.seconds = LEVELS * GAME_SECONDS_PER_LEVEL;
    options.seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    options.resourcesDir = WY_TEST_RESOURCES;
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / ("wy-soak-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    options.dataDir = dataDir.string();

    std::vector<Report> reports;
    int won = 0;
    double frameMs = 0;
    long frames = 0;
    {
        GameApp app(options);
        if (!app.Init()) {
            std::fprintf(stderr, "soak: %s\n", app.error().c_str());
            return 2;
        }
        Clock::time_point last = Clock::now();
        app.loop()->AddHook(platform::FramePhase::AfterFrame, [&](float) {
            Clock::time_point now = Clock::now();
            frameMs += std::chrono::duration<double, std::milli>(now - last).count();
            ++frames;
            last = now;
        });
        // A level is counted when it is won, and reported a frame after the game is back home: the
        // wreck, its debris and its coins are cleared there, so what is left is what the level left
        // behind. (While the wreck is being sold, the counts are that level's debris, which varies
        // with the car and the weapon, not what accumulates.)
        bool reportAtHome = false;
        bool due = false;
        const int listener = platform::Trace::AddListener([&](const nlohmann::json& e) {
            if (e.value("event", "") != "state") return;
            const std::string state = e.value("state", "");
            if (state == "Winning") {
                ++won;
                for (int at : REPORT_AT) reportAtHome = reportAtHome || won == at;
            } else if (state == "Home" && reportAtHome) {
                reportAtHome = false;
                due = true;
            }
        });
        app.loop()->AddHook(platform::FramePhase::AfterFrame, [&](float) {
            if (!due) return;
            due = false;
            platform::Scene* scene = app.scene();
            Report r;
            r.level = won;
            r.rssMb = ResidentMegabytes();
            r.objects = scene ? static_cast<long>(scene->objectCount()) : 0;
            r.bodies = scene ? scene->GetSystem<platform::PhysicsWorld>().bodyCount() : 0;
            r.meanFrameMs = frames > 0 ? frameMs / static_cast<double>(frames) : 0;
            frameMs = 0;
            frames = 0;
            reports.push_back(r);
            std::printf("level %3d  resident %7.1f MB  live objects %6ld  rigid bodies %4ld  mean frame %6.2f ms\n", r.level,
                r.rssMb, r.objects, r.bodies, r.meanFrameMs);
            std::fflush(stdout);
        });
        app.Run();
        platform::Trace::RemoveListener(listener);
        app.Shutdown();
    }
    std::filesystem::remove_all(dataDir);

    if (reports.size() < std::size(REPORT_AT)) {
        std::printf("soak: only %d of %d levels won\n", won, LEVELS);
        return 1;
    }
    const Report& first = reports.front();
    bool flat = true;
    for (const Report& r : reports) {
        flat = flat && r.rssMb <= first.rssMb * (1.0 + MEMORY_GROWTH_ALLOWED);
        flat = flat && r.objects <= first.objects + OBJECTS_GROWTH_ALLOWED;
        flat = flat && r.bodies <= first.bodies + BODIES_GROWTH_ALLOWED;
    }
    std::printf("soak: %d levels won; memory, live objects and bodies %s\n", won, flat ? "stay flat" : "GROW");
    return flat ? 0 : 1;
}
