// Wreckyard: wreck a car on a turning platform, sell the wreck, choose the next car.
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CarImport.h"
#include "app/CommandLine.h"
#include "app/ContentCheck.h"
#include "app/GameApp.h"
#include "app/ModFolder.h"
#include "app/SceneryImport.h"
#include "platform/resources/Resources.h"

namespace {
using namespace Tavrin::App;

// Reads the command line and hands over to one of three runs: an import, a content check or the
// game itself. Both content runs set the resources root first and the user content folder second,
// before the work that reads them. The exit code is 2 for a command line that cannot be parsed, 1
// for a run that fails or finds problems, and 0 otherwise. The signal handler only asks the game
// to quit, so the shutdown and the summary line are left to RunGame.
void OnSignal(int) { GameApp::RequestQuit(); }

// The resources root for the runs that only look at content; false (said) when it is unreadable.
bool UseResources(const Options& options) {
    std::string resources = options.resourcesDir.empty() ? GameApp::DefaultResourcesDir() : options.resourcesDir;
    // With an error code passed in, is_directory reports a failed lookup as false instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(resources, ec)) {
        std::fprintf(stderr, "wreckyard: cannot read the resources folder %s\n", resources.c_str());
        return false;
    }
    platform::Resources::SetRoot(resources);
    return true;
}

std::string DataDir(const Options& options) { return options.dataDir.empty() ? GameApp::DefaultDataDir() : options.dataDir; }

int RunImport(const Options& options) {
    if (!UseResources(options)) return 1;
    std::string error;
    if (!ModFolder::Use(DataDir(options), error)) {
        std::fprintf(stderr, "wreckyard: %s\n", error.c_str());
        return 1;
    }
    // When both import options are given, the car wins and the scenery is ignored.
    bool car = !options.importCar.empty();
    ImportRequest request{
        car ? options.importCar : options.importScenery, options.importName, options.price.value_or(0), DataDir(options)};
    std::vector<std::string> report;
    bool ok = car ? CarImport::Run(request, report, error) : SceneryImport::Run(request, report, error);
    // Printed before the result is looked at, so the findings of a refused file are shown ahead of
    // its error.
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
    if (!ok) {
        std::fprintf(stderr, "wreckyard: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// --check-content: every problem a line, the counts, exit 0 only when clean.
int RunContentCheck(const Options& options) {
    if (!UseResources(options)) return 1;
    std::string modsError;
    // Unlike an import, the check goes on without the user content folder, after saying why it
    // could not be used.
    if (!ModFolder::Use(DataDir(options), modsError)) std::fprintf(stderr, "wreckyard: %s\n", modsError.c_str());
    ContentReport report = ContentCheck::Run();
    for (const std::string& line : report.problems) std::printf("%s\n", line.c_str());
    for (const std::string& line : report.counts) std::printf("%s\n", line.c_str());
    std::printf("%zu problem%s\n", report.problems.size(), report.problems.size() == 1 ? "" : "s");
    return report.clean() ? 0 : 1;
}

// The game (or a scene, or a preview) until it stops, then the summary line.
int RunGame(const Options& options) {
    // Installed before Init, so an interrupt during a slow start also becomes a quit request.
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
    // A lost screenshot fails the run, but only after the summary has been printed.
    if (app.screenshotFailed()) {
        std::fprintf(stderr, "wreckyard: the screenshot %s could not be written\n", options.screenshot.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Leaves out argv[0], the program's own name.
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
    // The order sets the precedence: an import is run even if a content check was asked for too.
    if (!options.importCar.empty() || !options.importScenery.empty()) return RunImport(options);
    if (options.checkContent) return RunContentCheck(options);
    return RunGame(options);
}
