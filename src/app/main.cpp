// Wreckyard: wreck a car on a turning platform, sell the wreck, choose the next car.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"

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
    for (const char* flag : {"--autoplay", "--check-content"}) {
        bool asked = (std::string(flag) == "--autoplay" && options.autoplay) ||
                     (std::string(flag) == "--check-content" && options.checkContent);
        if (asked) {
            std::fprintf(stderr, "wreckyard: %s is not available in this build yet\n", flag);
            return 2;
        }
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
