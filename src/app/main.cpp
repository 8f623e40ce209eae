// Wreckyard: wreck a car on a turning platform, sell the wreck, choose the next car.
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ContentCheck.h"
#include "app/GameApp.h"
#include "platform/resources/Resources.h"

namespace {
void OnSignal(int) { Tavrin::App::GameApp::RequestQuit(); }
}  // namespace

int main(int argc, char** argv) {
    using namespace Tavrin::App;
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        std::fprintf(stderr, "wreckyard: %s\n\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", UsageText().c_str());
        return 0;
    }
    if (options.version) {
        std::printf("wreckyard %s\n", WY_VERSION);
        return 0;
    }
    if (options.checkContent) {
        std::string resources = options.resourcesDir.empty() ? GameApp::DefaultResourcesDir() : options.resourcesDir;
        std::error_code ec;
        if (!std::filesystem::is_directory(resources, ec)) {
            std::fprintf(stderr, "wreckyard: cannot read the resources folder %s\n", resources.c_str());
            return 1;
        }
        platform::Resources::SetRoot(resources);
        ContentReport report = ContentCheck::Run();
        for (const std::string& line : report.problems) std::printf("%s\n", line.c_str());
        for (const std::string& line : report.counts) std::printf("%s\n", line.c_str());
        std::printf("%zu problem%s\n", report.problems.size(), report.problems.size() == 1 ? "" : "s");
        return report.clean() ? 0 : 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    GameApp app(options);
    if (!app.Init()) {
        std::fprintf(stderr, "wreckyard: %s\n", app.error().c_str());
        return 1;
    }
    app.Run();
    app.Shutdown();
    std::printf("%s\n", app.Summary().dump().c_str());
    if (app.screenshotFailed()) {
        std::fprintf(stderr, "wreckyard: the screenshot %s could not be written\n", options.screenshot.c_str());
        return 1;
    }
    return 0;
}
