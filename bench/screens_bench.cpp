// The game's screens offscreen at 720 x 1280, each against the 33.3 ms frame of a 30 frames-per-
// second game: a frame of the begin screen, the weapon picker over the HUD, the HUD in play, the
// victory screen and the home screen with its garage; and the garage page build, from the page
// asked for to its six car pictures rendered into their textures.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "kit/BaseManager.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/services/TestAdNetwork.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/CanvasRenderer.h"
#include "ui/MenuHome.h"
#include "ui/UIItemMenu.h"
#include "ui/UiCars.h"
#include "ui/UiCarsItem.h"

namespace {

using namespace platform;
using Tavrin::Game;
using Tavrin::QXBehaviour;

constexpr int WIDTH = 720, HEIGHT = 1280;
constexpr double BUDGET_MS = 1000.0 / 30.0;

// The main scene on an in-memory progress at `level`, with a renderer for the offscreen frame.
class Stage {
public:
    bool Open(int level, std::string& error) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!_context.Create(WIDTH, HEIGHT, true, "screens bench")) return error = _context.error(), false;
        if (!_renderer.Init(error) || !_canvases.Init(error)) return false;
        Time::Reset();
        Random::InitState(3);
        TweenManager::Clear();
        PlayerPrefs::Use(Preferences::OpenInMemory());
        PlayerPrefs::SetInt("LEVEL1", level);
        PlayerPrefs::SetInt("COINS1", 5000);
        Resources::SetRoot(WY_TEST_RESOURCES);
        PrimitiveMeshes::RegisterResources();
        Screen::SetSize(WIDTH, HEIGHT);
        Input::Reset();
        Tavrin::Mosskit::AdsManager::SetNetwork(std::make_shared<TestAdNetwork>());
        _scene = std::make_unique<Scene>("Main");
        Scene::SetActiveScene(_scene.get());
        _loop.SetScene(_scene.get());
        return SceneBuilder::LoadSceneFile(*_scene, Resources::FindFile("Scenes/Main", {".scene.json"}), error);
    }
    ~Stage() {
        if (_scene) _scene->Quit();
        _scene.reset();
        QXBehaviour::ClearRegistry();
        Tavrin::Mosskit::BaseManager::ClearReferences();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
    }
    // One whole frame: the game's step, the world, the interface, and the GPU done.
    double Frame() {
        auto begin = std::chrono::steady_clock::now();
        _loop.Frame(1.0f / 30.0f);
        _renderer.Render(*_scene, WIDTH, HEIGHT);
        _canvases.Render(*_scene, WIDTH, HEIGHT);
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

private:
    RenderContext _context;
    Renderer _renderer;
    CanvasRenderer _canvases;
    std::unique_ptr<Scene> _scene;
    FrameLoop _loop;
};

// Frames of a screen once it has settled: `arrive` brings the game there.
void ScreenFrame(benchmark::State& state, int level, const std::function<void(Stage&)>& arrive) {
    Stage stage;
    std::string error;
    if (!stage.Open(level, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    stage.Frames(2);
    arrive(stage);
    double spent = 0;
    for (auto _ : state) spent += stage.Frame();
    double perFrame = spent / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["frame_ms"] = perFrame;
    state.counters["budget_ms"] = BUDGET_MS;
    state.counters["share_of_budget"] = perFrame / BUDGET_MS;
}

Game* TheGame() { return QXBehaviour::GAME.get(); }

void BM_BeginScreen(benchmark::State& state) {
    ScreenFrame(state, 1, [](Stage& s) { s.Frames(30); });
}

void BM_WeaponPicker(benchmark::State& state) {
    ScreenFrame(state, 1, [](Stage& s) {
        TheGame()->state = Game::States::WillPlaying;
        s.Frames(40);  // play, then the picker slid in
    });
}

void BM_HudInPlay(benchmark::State& state) {
    ScreenFrame(state, 1, [](Stage& s) {
        TheGame()->state = Game::States::WillPlaying;
        s.Frames(40);
        TheGame()->uIItemMenu->PickWeapon("0");
        s.Frames(30);
    });
}

void BM_VictoryScreen(benchmark::State& state) {
    ScreenFrame(state, 1, [](Stage& s) {
        TheGame()->state = Game::States::Winning;
        s.Frames(45);  // the buyers faded in
    });
}

void BM_HomeWithGarage(benchmark::State& state) {
    ScreenFrame(state, 2, [](Stage& s) { s.Frames(45); });
}

// From the page asked for to its six pictures drawn: the tiles come 0.1 s apart, each camera draws
// twice and rests. Reported: the whole build's frames summed, and the worst single frame.
void BM_GaragePageBuild(benchmark::State& state) {
    Stage stage;
    std::string error;
    if (!stage.Open(2, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    stage.Frames(45);
    double total = 0, worst = 0;
    int builds = 0;
    for (auto _ : state) {
        Tavrin::MenuHome* home = TheGame()->menuHome.get();
        home->garage = home->garage == 1 ? 2 : 1;
        home->uiCars->InitGarage();
        double spent = 0;
        for (int frame = 0; frame < 24; ++frame) {  // 0.8 s: six tiles and their pictures
            double ms = stage.Frame();
            spent += ms;
            worst = std::max(worst, ms);
        }
        total += spent;
        ++builds;
        if (home->uiCars->GetItems().size() != 6) state.SkipWithError("the page did not fill");
    }
    state.counters["build_ms_in_frames"] = total / std::max(1, builds);
    state.counters["worst_frame_ms"] = worst;
    state.counters["budget_ms"] = BUDGET_MS;
    state.counters["worst_share_of_budget"] = worst / BUDGET_MS;
}

BENCHMARK(BM_BeginScreen)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeaponPicker)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudInPlay)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VictoryScreen)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeWithGarage)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaragePageBuild)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
