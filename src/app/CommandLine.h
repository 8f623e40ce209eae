#pragma once
// The program's flags.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tavrin::App {

enum class RunMode { Window, Offscreen, Headless };

struct Options {
    RunMode mode = RunMode::Window;
    std::string dataDir;  // "" = the default folder
    std::string resourcesDir;  // "" = the resources folder beside the program
    std::optional<uint64_t> seed;
    std::optional<float> fixedDt;  // frame time of a simulated frame; headless default 1/30 s
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    bool autoplay = false;
    std::optional<int> levels;
    // The bot also fires at a spectator once per level.
    bool shootCrowd = false;
    // The debug switch that fills the picker's third offer ("" = off); the bot takes it.
    std::string weapon;
    // The scripted ad network's answers: "none", "watched" (the default) or "skipped".
    std::string ads;  // "" = the house ads
    // A picture of the screen one second after every state change goes here.
    std::string snapshots;
    std::string screenshot;
    // The back end's base address (http or https; "" = none: records wait in the outbox), and a
    // device without network simulated.
    std::string backend;
    bool offline = false;
    std::string touchScript;
    int windowWidth = 720;  // portrait by default
    int windowHeight = 1280;
    std::string trace;
    std::string log;
    // The summary adds where the frames' time went (FrameProfiler).
    bool profile = false;
    bool checkContent = false;
    std::string preview;  // a template's resource path or a model file: show it alone instead of the game
    // A model file to write into the user content folder as a car (priced) or a scenery.
    std::string importCar;
    std::string importScenery;
    std::optional<int> price;
    std::string importName;
    // The scene to run: resources/Scenes/<scene>.scene.json, the name matched without regard to
    // case. Letters, digits, '_' and '-' only, so it always names a file inside Scenes.
    std::string scene = "Main";
    bool version = false;
    bool help = false;
};

// False with `error` set (naming the flag and what is wrong) when the command line is not valid.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);
std::string UsageText();
// A scene name the program may open: 1 to MAX_SCENE_NAME letters, digits, '_' or '-'.
constexpr size_t MAX_SCENE_NAME = 64;
bool IsValidSceneName(const std::string& name);

}  // namespace Tavrin::App
