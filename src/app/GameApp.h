#pragma once
// The program: sets up the log, the data folder and its preferences, the resources folder, the
// random seed and the trace, loads the main scene, runs the frame loop in a window, offscreen or
// headless, and at exit prints one JSON summary line.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"

namespace platform {
class CanvasRenderer;
class RenderContext;
class Renderer;
class Scene;
class FrameLoop;
}  // namespace platform

namespace Tavrin::App {

class Bot;

class GameApp {
public:
    explicit GameApp(Options options);
    ~GameApp();

    // Everything up to a loaded main scene; false (with the reason in error()) when the program cannot run.
    bool Init();
    // Runs until the frame or time limit, the window is closed or a quit is asked for.
    void Run();
    // Quit callbacks, destroys, and the preferences saved.
    void Shutdown();
    // The line printed at exit.
    nlohmann::json Summary() const;

    const std::string& error() const { return _error; }
    // A picture was asked for and could not be written.
    bool screenshotFailed() const { return _screenshotFailed; }
    platform::Scene* scene() const { return _scene.get(); }
    platform::FrameLoop* loop() const { return _loop.get(); }
    // One frame with the configured frame time (tests drive the game with this).
    void Step();

    static std::string DefaultDataDir();
    static std::string DefaultResourcesDir();
    static void RequestQuit();

private:
    // Init's steps, in order; those that can fail give false with the reason in _error.
    bool OpenLog();
    bool OpenProgress(const std::string& dataDir);
    bool MakeSnapshotFolder();
    bool UseContent(const std::string& resources, const std::string& dataDir);
    bool LoadTouchScript();
    bool FindScene(const std::string& resources, std::string& scenePath);
    void SeedRandomnessAndTime();
    bool OpenTrace(const std::string& dataDir, const std::string& resources);
    void ConnectKit(const std::string& dataDir);
    void OpenDevices();
    void ChooseAds();
    bool BuildScene(const std::string& scenePath);
    bool CheckWeapon();
    bool StartBot();

    bool ShouldStop() const;
    void OnTraceEvent(const nlohmann::json& e);
    void TakeSnapshots(platform::RenderContext& context);
    void RunHeadless();
    void RunWithRenderer(bool offscreen);
    // RunWithRenderer's steps: the context, the renderers and their warm-up (false: run headless);
    // one frame drawn (the screenshot taken on the last); the frames run, the window's events read.
    bool StartRenderer(
        bool offscreen, platform::RenderContext& context, platform::Renderer& renderer, platform::CanvasRenderer& canvases);
    void DrawFrame(platform::RenderContext& context, platform::Renderer& renderer, platform::CanvasRenderer& canvases,
        bool& screenshotTaken);
    void RunFrames(bool offscreen);
    void PollEvents();
    // --profile's part of the summary: the frame-time distribution (the first frame apart), each
    // stage's share, start-up time and peak memory.
    nlohmann::json ProfileSummary() const;

    Options _options;
    std::unique_ptr<Bot> _bot;
    std::string _error;
    std::unique_ptr<platform::Scene> _scene;
    std::unique_ptr<platform::FrameLoop> _loop;
    uint64_t _seed = 0;
    float _frameTime = 1.0f / 30.0f;
    int _levelsWon = 0;
    nlohmann::json _soldCar;  // the last car won, as it was at the win; null while one is in play
    int _traceListener = 0;
    double _simulatedMs = 0;  // wall time spent inside frames
    std::chrono::steady_clock::time_point _startBegin;
    double _startupMs = 0;  // Init, and with rendering the context, the renderer and the warm-up too
    bool _shutDown = false;
    bool _screenshotFailed = false;
    nlohmann::json _finalSummary;
    nlohmann::json _previewCounts;  // a previewed model file's nodes, meshes, triangles, materials
    std::vector<std::string> _cars;  // fixIds played, level by level
    std::string _lastState;
    struct PendingSnapshot {
        double at;  // real seconds
        std::string state;
    };
    std::vector<PendingSnapshot> _pendingSnapshots;
    int _snapshotsTaken = 0;
};

}  // namespace Tavrin::App
