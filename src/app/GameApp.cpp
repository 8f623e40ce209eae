/*
 * Runs one session of the game from a set of options: Init prepares folders, content, devices and
 * the scene with its frame loop, Run drives that loop headless, offscreen or in a window, and
 * Shutdown closes what was opened. Run needs an Init that returned true; after a failed one _error
 * holds the reason, and Shutdown copes with the parts that were never made. SDL events are queued
 * into Input, while drawing, sound and the bot hang on the loop as hooks. Progress comes back
 * through the trace: OnTraceEvent turns state events into the counts and due pictures that
 * ShouldStop, TakeSnapshots and Summary read.
 */
#include "app/GameApp.h"

#include "app/ModFolder.h"
#include "app/PreviewScene.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Layers.h"
#include "core/QXBehaviour.h"
#include "platform/audio/AudioDevice.h"
#include "platform/debug/FrameProfiler.h"
#include "platform/debug/Log.h"
#include "platform/device/ProcessMemory.h"
#include "platform/haptics/Haptics.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/input/Input.h"
#include "platform/input/TouchScript.h"
#include "platform/render/GpuStage.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Renderer.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "app/Bot.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "core/Utils.h"
#include "crowd/ParticlesController.h"
#include "kit/AdsManager.h"
#include "kit/RequestManager.h"
#include "platform/net/Reachability.h"
#include "platform/services/HouseAdNetwork.h"
#include "platform/services/TestAdNetwork.h"
#include "ui/UIItemMenu.h"
#include "weapons/IWeapon.h"
#include "platform/render/Screen.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace Tavrin::App {
using namespace platform;
namespace fs = std::filesystem;

namespace {
// Shared by the whole process, not kept per GameApp, and atomic so that it can be set from another
// thread. Nothing here sets it back to false: once raised, it ends every later run too.
std::atomic<bool> g_quitRequested{false};

// About 33.3 ms. Only the profile figures are measured against it; the pacing of a window follows
// Time::targetFrameRate instead.
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;

// Uses the steady clock, so a change of the system's date or time cannot bend a measured span.
double MsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The scene file called `name` in the resources' Scenes folder, the name compared without regard
// to case (an exact match wins); "" when there is none, with the scenes there listed in `available`.
// The name is a plain name (checked by the command line), so it cannot leave the folder.
std::string FindSceneFile(const std::string& name, std::string& available) {
    const std::string suffix = ".scene.json";
    if (!IsValidSceneName(name)) return "";
    // The name as typed is tried first, so the folder is only scanned when the spelling differs or
    // the scene does not exist.
    std::string exact = Resources::FindFile("Scenes/" + name, {suffix});
    if (!exact.empty()) return exact;
    auto lower = [](std::string text) {
        // The cast matters: std::tolower is undefined for negative values, which a plain char can
        // hold for bytes outside ASCII.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::vector<std::string> names;
    std::error_code ec;
    // The error code versions do not throw: a missing or unreadable Scenes folder ends the loop at
    // once, leaving no names and an empty list for the message.
    for (fs::directory_iterator it(fs::path(Resources::Root()) / "Scenes", ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        // The name must be longer than the 11 characters of the suffix, so a file called just
        // ".scene.json" gives no empty scene name. "Yard.scene.json" has 15, which leaves "Yard".
        if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            it->is_regular_file(ec))
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    // Directory order is unspecified. Sorting makes the choice between names that differ only in
    // case repeatable ("Yard" comes before "yard") and keeps the list in the error message stable.
    std::sort(names.begin(), names.end());
    for (const std::string& candidate : names)
        if (lower(candidate) == lower(name)) return (fs::path(Resources::Root()) / "Scenes" / (candidate + suffix)).string();
    // Appends to what the caller passed, so it should come in empty; two scenes give "Home, Yard".
    for (const std::string& candidate : names) available += (available.empty() ? "" : ", ") + candidate;
    return "";
}
}  // namespace

// Only stores the options; nothing is opened before Init.
GameApp::GameApp(Options options) : _options(std::move(options)) {}

// Shutdown does its work once, so an earlier explicit call does no harm here.
GameApp::~GameApp() { Shutdown(); }

// Only raises the flag. The loops see it through ShouldStop before their next frame, so a frame
// already running is finished first.
void GameApp::RequestQuit() { g_quitRequested = true; }

// A variable that is set but empty counts as unset. With HOME=/home/player and no XDG_DATA_HOME
// the result is /home/player/.local/share/wreckyard; with neither, the folder is relative to the
// working directory.
std::string GameApp::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "wreckyard").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "wreckyard").string();
    return "wreckyard-data";
}

// Looks beside the executable through the /proc link, so the game finds its resources from
// whatever directory it is started. If the link cannot be read, "resources" in the working
// directory is used.
std::string GameApp::DefaultResourcesDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return (exe.parent_path() / "resources").string();
    return "resources";
}

bool GameApp::Init() {
    _startBegin = std::chrono::steady_clock::now();
    FrameProfiler::SetEnabled(_options.profile);
    FrameProfiler::Reset();
    const std::string dataDir = _options.dataDir.empty() ? DefaultDataDir() : _options.dataDir;
    const std::string resources = _options.resourcesDir.empty() ? DefaultResourcesDir() : _options.resourcesDir;
    std::string scenePath;
    // The chain stops at the first step that fails, and that step has already put its reason into
    // _error. The order counts: the data folder must exist before the progress in it is opened,
    // and the resources root must be set before a scene is looked up there.
    if (!OpenLog() || !OpenProgress(dataDir) || !MakeSnapshotFolder() || !UseContent(resources, dataDir) || !LoadTouchScript() ||
        !FindScene(resources, scenePath))
        return false;
    // Comes before OpenTrace, whose start event records the seed, and before the scene is built,
    // so that random numbers drawn while loading follow the seed as well.
    SeedRandomnessAndTime();
    if (!OpenTrace(dataDir, resources)) return false;
    ConnectKit(dataDir);
    OpenDevices();
    ChooseAds();
    // The scene has to be built first: CheckWeapon and StartBot look for the game and its
    // catalogue in the QXBehaviour registry.
    if (!BuildScene(scenePath) || !CheckWeapon() || !StartBot()) return false;
    // Time to a built scene. StartRenderer replaces it with a longer figure once the first picture
    // has been prepared.
    _startupMs = MsSince(_startBegin);
    return true;
}

// No log option counts as success; only a file that was asked for and cannot be opened stops the
// start.
bool GameApp::OpenLog() {
    if (_options.log.empty() || Debug::OpenFile(_options.log)) return true;
    _error = "cannot write the log file " + _options.log;
    return false;
}

// The data folder, made when missing, and the progress in it.
bool GameApp::OpenProgress(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    // Checks the result as well as the error code, because the path may exist as something other
    // than a folder. The message then ends in the system's reason if there is one, otherwise in
    // "not a folder".
    if (ec || !fs::is_directory(dataDir)) {
        _error = "cannot use the data folder " + dataDir + (ec ? ": " + ec.message() : ": not a folder");
        return false;
    }
    std::string prefsError;
    auto prefs = Preferences::Open((fs::path(dataDir) / "prefs.db").string(), &prefsError);
    if (!prefs) {
        _error = "cannot use the data folder " + dataDir + ": " + prefsError;
        return false;
    }
    // Hands the opened store to PlayerPrefs; the local pointer is empty afterwards. Shutdown saves
    // through PlayerPrefs.
    PlayerPrefs::Use(std::move(prefs));
    return true;
}

// Made at the start, so an unusable folder stops the run before it begins and not at the first
// picture.
bool GameApp::MakeSnapshotFolder() {
    if (_options.snapshots.empty()) return true;
    std::error_code ec;
    fs::create_directories(_options.snapshots, ec);
    if (ec || !fs::is_directory(_options.snapshots)) {
        _error = "cannot write pictures into " + _options.snapshots + (ec ? ": " + ec.message() : ": not a folder");
        return false;
    }
    return true;
}

// The shipped content, then what the player added (cars and sceneries after the shipped ones), and
// the screen and input as a fresh start has them.
bool GameApp::UseContent(const std::string& resources, const std::string& dataDir) {
    std::error_code ec;
    if (!fs::is_directory(resources, ec)) {
        _error = "cannot read the resources folder " + resources;
        return false;
    }
    Resources::SetRoot(resources);
    // Unlike a missing resources folder, a user content folder that cannot be used is only a
    // warning: the game goes on with the shipped content.
    if (std::string modsError; !ModFolder::Use(dataDir, modsError)) Debug::LogWarning(modsError + "; no user content is loaded");
    PrimitiveMeshes::RegisterResources();
    Screen::SetSize(_options.windowWidth, _options.windowHeight);
    Input::Reset();
    return true;
}

// Follows UseContent, which resets Input, so the script is given to an input that is already
// fresh. When loading fails, LoadFile writes the reason straight into _error.
bool GameApp::LoadTouchScript() {
    if (_options.touchScript.empty()) return true;
    TouchScript script;
    if (!TouchScript::LoadFile(_options.touchScript, script, _error)) return false;
    Input::SetScript(std::move(script));
    return true;
}

// The scene file to run; a preview builds its own scene and needs none.
bool GameApp::FindScene(const std::string& resources, std::string& scenePath) {
    if (!_options.preview.empty()) return true;
    std::string available;
    scenePath = FindSceneFile(_options.scene, available);
    if (!scenePath.empty()) return true;
    // Lists the scenes that do exist, so a mistyped name can be corrected from the message alone.
    _error = "the resources folder " + resources + " has no Scenes/" + _options.scene +
        ".scene.json (scenes there: " + (available.empty() ? "none" : available) + ")";
    return false;
}

// Replayable randomness and time.
void GameApp::SeedRandomnessAndTime() {
    // A seed that was not given is drawn from the system and kept, since the trace and the summary
    // report it: passing that number back as the option gives the same random sequence.
    _seed = _options.seed ? *_options.seed : std::random_device{}();
    Random::InitState(_seed);
    Time::Reset();
    // The step for headless and offscreen frames, 1/30 s unless a fixed step is given. A window
    // uses it only with a fixed step.
    _frameTime = _options.fixedDt ? *_options.fixedDt : 1.0f / 30.0f;
}

bool GameApp::OpenTrace(const std::string& dataDir, const std::string& resources) {
    if (!_options.trace.empty() && !Trace::Open(_options.trace)) {
        _error = "cannot write the trace file " + _options.trace;
        return false;
    }
    // Added even when no trace file was asked for, because the count of won levels, the car list
    // and the snapshots all depend on these events. The callback holds this object's pointer, so
    // Shutdown has to remove it.
    _traceListener = Trace::AddListener([this](const nlohmann::json& e) { OnTraceEvent(e); });
    Trace::Event("start", {{"seed", _seed}, {"data_dir", dataDir}, {"resources", resources}});
    return true;
}

// The kit's back end, its outbox beside the progress, and a device without network if asked.
void GameApp::ConnectKit(const std::string& dataDir) {
    Mosskit::RequestManager::SetBackend(_options.backend);
    Mosskit::RequestManager::SetOutboxFile((fs::path(dataDir) / "outbox.db").string());
    Reachability::SetOffline(_options.offline);
}

// Sound and vibration: headless runs use the null output and no haptic device.
void GameApp::OpenDevices() {
    std::string audioError;
    // A machine without working sound still plays: the failure is only logged.
    if (!AudioDevice::Open(_options.mode == RunMode::Headless, audioError)) Debug::LogWarning("no sound: " + audioError);
    if (_options.mode != RunMode::Headless) Haptics::Init();
}

// The debug switch the picker's third offer reads, and the ads' scripted answers.
void GameApp::ChooseAds() {
    Utils::FORCE_WEAPON = _options.weapon;
    TestAdNetwork::Answer answer = TestAdNetwork::Answer::Watched;
    // No option gives the house ads, and an answer ParseAnswer knows gives test ads that reply
    // with it. For any other word neither branch runs and the network stays as it was.
    if (_options.ads.empty())
        Mosskit::AdsManager::SetNetwork(std::make_shared<HouseAdNetwork>());
    else if (TestAdNetwork::ParseAnswer(_options.ads, answer))
        Mosskit::AdsManager::SetNetwork(std::make_shared<TestAdNetwork>(answer));
}

// The scene and its frame loop, then its content: the scene file, or the one thing previewed.
bool GameApp::BuildScene(const std::string& scenePath) {
    _scene = std::make_unique<Scene>(_options.preview.empty() ? _options.scene : "Preview");
    // Made active before any content is loaded, so code that asks for the active scene while
    // objects are being built finds this one.
    Scene::SetActiveScene(_scene.get());
    _loop = std::make_unique<FrameLoop>(_scene.get());
    // Sound and haptics are updated once per frame, after the rest of it. The vibration gets the
    // unscaled step, so slow motion in the game does not stretch it.
    _loop->AddHook(FramePhase::AfterFrame, [](float unscaledDt) {
        AudioDevice::Update();
        Haptics::Update(unscaledDt);
    });
    // Only a preview fills _previewCounts. In a normal run it is left alone, and Summary's check
    // for an object then skips it.
    return _options.preview.empty() ? SceneBuilder::LoadSceneFile(*_scene, scenePath, _error)
                                    : PreviewScene::Build(*_scene, _options.preview, _error, &_previewCounts);
}

// --weapon names a weapon of the game's catalogue.
bool GameApp::CheckWeapon() {
    // A scene without a game, such as a preview, has no catalogue to ask, so there the name is
    // accepted unchecked.
    if (!QXBehaviour::GAME || _options.weapon.empty()) return true;
    ResourcesManager* catalogue = QXBehaviour::RESOURCESMANAGER.get();
    // A missing catalogue is treated like an unknown weapon, and the start fails with the message
    // below.
    if (catalogue && catalogue->GetWeapon(_options.weapon)) return true;
    _error = "--weapon " + _options.weapon + ": the catalogue has no weapon with that identifier";
    return false;
}

// Without autoplay no bot is made, which also switches off the bot's own ending in ShouldStop.
bool GameApp::StartBot() {
    if (!_options.autoplay) return true;
    if (!QXBehaviour::GAME) {
        _error = "--autoplay plays the game's scene; \"" + _options.scene + "\" has no game in it";
        return false;
    }
    // The house ads and the watched test ads pay for a video the bot sits through.
    _bot = std::make_unique<Bot>(_options.weapon, _options.ads.empty() || _options.ads == "watched");
    _bot->SetShootCrowd(_options.shootCrowd);
    // The bot looks at the game after the frame's input and queues its touches for the next frame.
    _loop->AddHook(FramePhase::Input, [this](float) {
        if (_bot) _bot->BeforeFrame();
    });
    return true;
}

// Called for every trace event and acts only on "state" events; the defaults given to value() let
// events without those fields pass without an exception.
void GameApp::OnTraceEvent(const nlohmann::json& e) {
    if (e.value("event", "") != "state") return;
    const std::string state = e.value("state", "");
    if (state == "Winning") {
        ++_levelsWon;
        // The won car leaves the platform soon after: the summary reports it as it was sold.
        Map* map = QXBehaviour::MAP.get();
        // Copies the figures out of the car instead of keeping a pointer, since the car is gone by
        // the time a later Summary wants them.
        if (DestructibleCar* car = map ? map->car.get() : nullptr)
            _soldCar =
                nlohmann::json{{"completion", car->GetCompletion()}, {"coins_shed", car->coinsShed()}, {"hits", car->hits()}};
    }
    // Back to null, which is no JSON object, so Summary reports the car in play again.
    if (state == "Playing") _soldCar = nullptr;
    // Records each car as it is about to be played, in order. A car that comes up twice is listed
    // twice.
    if (state == "WillPlaying")
        if (Map* map = QXBehaviour::MAP.get(); map && map->tmpCar) _cars.push_back(map->tmpCar->fixId);
    // ShouldStop compares this with "Home" to tell that the bot has come back after its last
    // level.
    _lastState = state;
    // The screen is settled a second after the change.
    if (!_options.snapshots.empty()) _pendingSnapshots.push_back({Time::unscaledTimeAsDouble() + 1.0, state});
}

// Asked before each frame, and again while drawing to recognise the last one. Any one condition is
// enough; with no bot and no limit, only a quit request ends the run.
bool GameApp::ShouldStop() const {
    if (g_quitRequested) return true;
    // The bot's run ends home again after its last level won and sold.
    if (_bot && _levelsWon >= _options.levels.value_or(1) && _lastState == "Home" && _pendingSnapshots.empty() &&
        ParticlesController::InFlight() == 0)
        return true;
    if (_options.frames && _loop->framesRun() >= *_options.frames) return true;
    // Game time is a sum of steps, and rounding can leave it a hair short. The margin lets
    // 9.9999999995 count as 10 and saves an extra frame.
    if (_options.seconds && Time::timeAsDouble() + 1e-9 >= *_options.seconds) return true;
    return false;
}

// Always advances by _frameTime, however long the frame really took, so a headless run goes as
// fast as the machine allows. The real time is added up for the summary's ms_per_frame.
void GameApp::Step() {
    auto begin = std::chrono::steady_clock::now();
    _loop->Frame(_frameTime);
    _simulatedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void GameApp::TakeSnapshots(RenderContext& context) {
    if (_pendingSnapshots.empty()) return;
    const double now = Time::unscaledTimeAsDouble();
    // Entries are added in order of time with the same one-second delay, so the front one is
    // always due first. A state entered at 12.5 s is pictured in the first drawn frame from 13.5 s
    // on; if several are due together, each gets a file of that same frame.
    while (!_pendingSnapshots.empty() && _pendingSnapshots.front().at <= now + 1e-9) {
        const std::string state = _pendingSnapshots.front().state;
        // Removed before saving, so a picture that cannot be written is logged once and not tried
        // again every frame. This also keeps ShouldStop from waiting for it.
        _pendingSnapshots.erase(_pendingSnapshots.begin());
        char number[16];
        // Counts up before printing, so the first file is "001-Home.png" for the state Home. A
        // failed save uses up its number too.
        std::snprintf(number, sizeof number, "%03d", ++_snapshotsTaken);
        std::string file = (fs::path(_options.snapshots) / (std::string(number) + "-" + state + ".png")).string();
        std::string why;
        if (!context.SavePng(file, why))
            Debug::LogError("snapshot: " + why);
        else
            Trace::Event("snapshot", {{"file", file}, {"state", state}});
    }
}

void GameApp::RunHeadless() {
    // Touches reach the interface headless too: a tap on a button clicks it.
    EventSystem events(_scene.get());
    Input::SetInterfaceHandler(&events);
    while (!ShouldStop()) Step();
    // The handler is a local object, so Input must let go of it before this function returns.
    Input::SetInterfaceHandler(nullptr);
}

namespace {
// SDL reports pixels from the top-left corner; the engine's screen points start bottom-left.
void QueuePointer(PointerEvent::Type type, float x, float yFromTop, int pointerId) {
    PointerEvent e;
    e.type = type;
    // Flips the vertical axis: on a screen 720 high, a click 100 from the top becomes y = 620.
    e.position = Vector2(x, static_cast<float>(Screen::height()) - yFromTop);
    e.pointerId = pointerId;
    Input::QueueEvent(e);
}

// Works on scancodes, which name the key's position and not its letter, so W, A, S and D stay
// together on other keyboard layouts. Keys not listed give None, and the caller drops them.
KeyCode KeyOf(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_A: return KeyCode::A;
        case SDL_SCANCODE_D: return KeyCode::D;
        case SDL_SCANCODE_S: return KeyCode::S;
        case SDL_SCANCODE_W: return KeyCode::W;
        case SDL_SCANCODE_Q: return KeyCode::Q;
        case SDL_SCANCODE_E: return KeyCode::E;
        case SDL_SCANCODE_R: return KeyCode::R;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
        case SDL_SCANCODE_RETURN: return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_UP: return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
        default: return KeyCode::None;
    }
}

KeyCode MouseButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
        case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
        case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
        default: return KeyCode::None;
    }
}

// Keyboard, mouse buttons, motion and wheel for the desktop's key and axis input (the finger
// emulation below is separate and unchanged).
void TranslateDeviceEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Holding a key makes the system send repeated key-down events; passing them on would
            // look like new presses.
            if (event.key.repeat) break;
            if (KeyCode key = KeyOf(event.key.keysym.scancode); key != KeyCode::None)
                Input::QueueKey(key, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports touches as mouse events under this id. They are skipped here and
            // below, because the finger events already deliver the same touch.
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            if (KeyCode key = MouseButtonOf(event.button.button); key != KeyCode::None)
                Input::QueueKey(key, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            // The vertical part changes sign because SDL counts downwards: a move of 5 down
            // becomes -5. It is a difference, so the screen height plays no part.
            Input::QueueMouseMotion(Vector2(static_cast<float>(event.motion.xrel), -static_cast<float>(event.motion.yrel)));
            break;
        case SDL_MOUSEWHEEL: {
            float notches = event.wheel.preciseY;
            // With flipped ("natural") scrolling SDL reports the opposite sign; turning it back
            // gives the same direction on every desktop.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // A purely sideways scroll has no vertical part and queues nothing.
            if (notches != 0.0f) Input::QueueMouseScroll(notches);
            break;
        }
        default: break;
    }
}

// Follows the cursor lock the game asks for (relative mouse mode hides and holds the cursor).
void ApplyCursorLock(CursorLockMode& applied) {
    CursorLockMode wanted = Input::cursorLockState();
    // SDL is called only when the wish changes, not on every frame. Every mode other than Locked
    // releases the cursor.
    if (wanted == applied) return;
    if (SDL_SetRelativeMouseMode(wanted == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE) != 0)
        Debug::LogWarning(std::string("cursor lock: ") + SDL_GetError());
    // Noted even when SDL refused, so a failing lock gives one warning per change instead of one
    // per frame.
    applied = wanted;
}

// One event can feed both paths: a left click is queued as Mouse0 by the call below and as pointer
// 0 by the switch, where the mouse stands in for a finger.
void TranslateEvent(const SDL_Event& event) {
    TranslateDeviceEvent(event);
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            QueuePointer(event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                static_cast<float>(event.button.x), static_cast<float>(event.button.y), 0);
            break;
        case SDL_MOUSEMOTION:
            // A finger that is not down cannot move, so mouse motion counts only while the left
            // button is held.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK)) break;
            QueuePointer(PointerEvent::Type::Move, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), 0);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            PointerEvent::Type type = event.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                : event.type == SDL_FINGERUP                       ? PointerEvent::Type::Up
                                                                   : PointerEvent::Type::Move;
            // SDL gives finger positions as fractions of the window: on 1280 by 720, (0.5, 0.25)
            // becomes (640, 180) from the top, and QueuePointer turns that into y = 540. Ids start
            // at 1 to stay clear of the mouse's 0, so finger 1003 becomes 4.
            QueuePointer(type, event.tfinger.x * static_cast<float>(Screen::width()),
                event.tfinger.y * static_cast<float>(Screen::height()), static_cast<int>(event.tfinger.fingerId % 1000) + 1);
            break;
        }
        default: break;
    }
}
}  // namespace

// A false result is not fatal and leaves _error alone: the reason is logged and the caller plays
// the run headless. The scene must already be built, because the warm-up draws it.
bool GameApp::StartRenderer(bool offscreen, RenderContext& context, Renderer& renderer, CanvasRenderer& canvases) {
    if (!context.Create(_options.windowWidth, _options.windowHeight, offscreen)) {
        Debug::LogError(context.error() + ": running headless instead");
        return false;
    }
    renderer.highlightLayer = Layers::HighLight;  // the parts the held weapon is meant for
    std::string error;
    if (!renderer.Init(error) || !canvases.Init(error)) {
        Debug::LogError("the renderer cannot start (" + error + "): running headless instead");
        return false;
    }
    // What the first frames would stop for (shader variants, meshes, pictures, the font's glyphs) is
    // made ready now, drawn into a frame nobody sees.
    int w = 0, h = 0;
    // The size in real pixels, which can be larger than the window's size on a high-density
    // display.
    context.GetDrawableSize(w, h);
    renderer.WarmUp(*_scene, w, h);
    canvases.Render(*_scene, w, h);
    // Waits until the GPU has finished the warm-up, so that the start-up time below includes it
    // and the first real frame does not pay for it.
    glFinish();
    _startupMs = MsSince(_startBegin);
    return true;
}

// Runs as the loop's Render hook, inside FrameLoop::Frame. The flag belongs to RunWithRenderer and
// outlives the single frame, so the picture is written once.
void GameApp::DrawFrame(RenderContext& context, Renderer& renderer, CanvasRenderer& canvases, bool& screenshotTaken) {
    int w = 0, h = 0;
    context.GetDrawableSize(w, h);
    // The interface first gathers what it draws: an opaque backdrop over the whole screen (a
    // full-screen ad) leaves the world under it undrawn.
    canvases.Prepare(*_scene, w, h);
    // coversScreen is the outcome of Prepare above, so the two calls cannot change places.
    renderer.Render(*_scene, w, h, canvases.coversScreen());
    canvases.Draw();
    GpuStage readBack(FrameStage::ReadBack);
    // Has to come before the swap, after which the contents of the back buffer are no longer
    // defined.
    TakeSnapshots(context);
    // The last frame of the run is the one the picture shows; read it before the swap.
    if (!_options.screenshot.empty() && ShouldStop() && !screenshotTaken) {
        std::string why;
        if (context.SavePng(_options.screenshot, why)) {
            // Set only after a successful save; if it stays false, RunWithRenderer reports the
            // screenshot as failed.
            screenshotTaken = true;
            Trace::Event("screenshot",
                {{"file", _options.screenshot}, {"width", w}, {"height", h}, {"draw_calls", renderer.stats().drawCalls},
                    {"shadow_draw_calls", renderer.stats().shadowDrawCalls}, {"triangles", renderer.stats().triangles}});
        } else {
            Debug::LogError("screenshot: " + why);
        }
    }
    context.SwapBuffers();
}

void GameApp::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Only raises the flag. The rest of the queue is still emptied, and RunFrames looks at the
        // flag right after this function.
        if (event.type == SDL_QUIT) g_quitRequested = true;
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_RESTORED)) {
            // A minimised window is the desktop's "application in the background".
            bool paused = event.window.event == SDL_WINDOWEVENT_MINIMIZED;
            // Both directions pass here: minimising pauses the scene and the sound together,
            // restoring resumes them.
            _scene->SendApplicationPause(paused);
            AudioDevice::Pause(paused);
        }
        TranslateEvent(event);
    }
}

void GameApp::RunFrames(bool offscreen) {
    auto last = std::chrono::steady_clock::now();
    CursorLockMode cursorLock = CursorLockMode::None;
    while (!ShouldStop()) {
        // Offscreen runs never take hold of the user's cursor.
        if (!offscreen) ApplyCursorLock(cursorLock);
        PollEvents();
        // Checked again after the events, so closing the window does not run one more frame.
        if (g_quitRequested) break;
        auto now = std::chrono::steady_clock::now();
        float real = std::chrono::duration<float>(now - last).count();
        last = now;
        // Real time in a window (a long stall counts as at most a quarter second); fixed when asked.
        float dt = _options.fixedDt || offscreen ? _frameTime : std::min(real, 0.25f);
        auto begin = std::chrono::steady_clock::now();
        _loop->Frame(dt);
        auto end = std::chrono::steady_clock::now();
        // Drawing is included, because it happens in a hook within Frame; polling events and the
        // wait below are not. Figures from headless runs therefore leave out drawing.
        _simulatedMs += std::chrono::duration<double, std::milli>(end - begin).count();
        // A window keeps to the target frame rate; offscreen runs go as fast as they can.
        if (!offscreen && Time::targetFrameRate() > 0) {
            double budget = 1.0 / Time::targetFrameRate();
            double spent = std::chrono::duration<double>(end - now).count();
            // At 30 frames a second the budget is 33.3 ms; a frame that took 20 ms asks for 13 ms,
            // the fraction being cut off. A frame over budget is not waited for, and its delay is
            // not made up later.
            if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
    }
    // Gives the cursor back if the run ended while the game still held it.
    if (cursorLock == CursorLockMode::Locked) SDL_SetRelativeMouseMode(SDL_FALSE);
}

void GameApp::RunWithRenderer(bool offscreen) {
    // Declared first so that it is destroyed last: the renderer and the canvases below still have
    // their context when they go.
    RenderContext context;
    Renderer renderer;
    CanvasRenderer canvases;
    if (!StartRenderer(offscreen, context, renderer, canvases)) {
        RunHeadless();
        return;
    }
    EventSystem events(_scene.get());
    Input::SetInterfaceHandler(&events);
    bool screenshotTaken = false;
    // The hook refers to this function's local objects, so it must be removed before they are
    // destroyed; the loop itself lives on in the GameApp.
    int renderHook = _loop->AddHook(FramePhase::Render, [&](float) { DrawFrame(context, renderer, canvases, screenshotTaken); });
    RunFrames(offscreen);
    _loop->RemoveHook(renderHook);
    Input::SetInterfaceHandler(nullptr);
    // The picture is taken in a frame that ShouldStop calls the last. Closing the window leaves
    // the loop before such a frame is drawn, so that run is marked as failed as well.
    if (!_options.screenshot.empty() && !screenshotTaken) _screenshotFailed = true;
}

void GameApp::Run() {
    // Headless runs without a limit play ten seconds of the game; the bot plays until it is done,
    // within an hour of game time.
    if (_options.mode != RunMode::Window && !_options.frames && !_options.seconds)
        _options.seconds = _options.autoplay ? 3600.0 : 10.0;
    // By now a headless or offscreen run has a limit in frames or seconds; a window may run
    // without one until it is closed.
    switch (_options.mode) {
        case RunMode::Headless: RunHeadless(); break;
        case RunMode::Offscreen: RunWithRenderer(true); break;
        case RunMode::Window: RunWithRenderer(false); break;
    }
}

nlohmann::json GameApp::Summary() const {
    // After Shutdown the objects read below are gone, so the copy taken at its start is returned.
    if (_shutDown) return _finalSummary;
    nlohmann::json s = nlohmann::json::object();
    // Every source may be missing, for example after an Init that failed early: there is no loop
    // before BuildScene, and without a game the values fall back to zeros, "None" and an empty
    // weapon.
    int64_t frames = _loop ? _loop->framesRun() : 0;
    s["frames"] = frames;
    s["game_seconds"] = Time::timeAsDouble();
    Game* game = QXBehaviour::GAME.get();
    DataManager* data = QXBehaviour::DATAMANAGER.get();
    s["level"] = data ? data->GetLevel() : 0;
    s["coins"] = data ? data->GetCoins() : 0;
    s["state"] = game ? Game::StateName(game->state.get()) : "None";
    s["levels_won"] = _levelsWon;
    // Guards the division for a run that ended before its first frame.
    s["ms_per_frame"] = frames > 0 ? _simulatedMs / static_cast<double>(frames) : 0.0;
    s["cars"] = _cars;
    if (!_options.snapshots.empty()) s["snapshots"] = _snapshotsTaken;
    if (_options.profile) s["profile"] = ProfileSummary();
    Map* map = QXBehaviour::MAP.get();
    DestructibleCar* car = map ? map->car.get() : nullptr;
    // The car in play; once one is won and until the next is played, the car that was won.
    if (_soldCar.is_object()) {
        for (const char* key : {"completion", "coins_shed", "hits"}) s[key] = _soldCar[key];
    } else {
        s["completion"] = car ? car->GetCompletion() : 0.0f;
        s["coins_shed"] = car ? car->coinsShed() : 0;
        s["hits"] = car ? car->hits() : 0;
    }
    Player* player = QXBehaviour::PLAYER.get();
    s["weapon"] = player && player->weapon ? player->weapon->fixID : "";
    s["seed"] = _seed;
    // Merged last, so a preview count with the same key as an entry above replaces it.
    if (_previewCounts.is_object())
        for (auto it = _previewCounts.begin(); it != _previewCounts.end(); ++it) s[it.key()] = it.value();
    return s;
}

nlohmann::json GameApp::ProfileSummary() const {
    const FrameProfiler::Report r = FrameProfiler::GetReport(FRAME_BUDGET_MS);
    nlohmann::json stages = nlohmann::json::object();
    for (int i = 0; i < FRAME_STAGE_COUNT; ++i) {
        const FrameProfiler::StageFigures& f = r.stages[static_cast<size_t>(i)];
        // The share of the budget is the mean over 33.3 ms: a stage that takes 8.33 ms on average
        // shows 0.25. The share of the frame comes from the profiler and relates to the measured
        // frames instead.
        stages[FrameProfiler::StageName(static_cast<FrameStage>(i))] = {{"mean_ms", f.meanMs}, {"max_ms", f.maxMs},
            {"share_of_frame", f.shareOfFrame}, {"share_of_budget", f.meanMs / FRAME_BUDGET_MS}};
    }
    return {{"budget_ms", FRAME_BUDGET_MS}, {"startup_ms", _startupMs}, {"first_frame_ms", r.firstFrameMs}, {"frames", r.frames},
        {"mean_ms", r.meanMs}, {"p50_ms", r.p50Ms}, {"p95_ms", r.p95Ms}, {"p99_ms", r.p99Ms}, {"max_ms", r.maxMs},
        {"frames_over_budget", r.framesOverBudget}, {"frames_over_twice_budget", r.framesOverTwiceBudget},
        {"peak_memory_mb", ProcessMemory::PeakResidentMegabytes()}, {"stages", stages}};
}

void GameApp::Shutdown() {
    if (_shutDown) return;
    // Must come before the flag is set: once _shutDown is true, Summary returns _finalSummary and
    // would hand back the empty one.
    _finalSummary = Summary();  // the game's last state, before the scene goes
    _shutDown = true;
    if (_scene) {
        // The scene quits while the trace, its listener and the preferences are still there, so
        // what it reports or stores on leaving is not lost.
        _scene->Quit();
        Trace::Event("quit", {});
    }
    TweenManager::KillAll(false);
    AudioDevice::Close();
    Haptics::Shutdown();
    // Follows the scene's Quit, so values written there are saved too.
    PlayerPrefs::Save();
    // These settings are static and outlive this object, so what ConnectKit chose is replaced here
    // and not left for a later GameApp in the same process.
    Mosskit::RequestManager::SetBackend("");
    Mosskit::RequestManager::SetOutboxFile("");
    Reachability::SetOffline(false);
    // Zero when Init stopped before OpenTrace added the listener. Otherwise it must go now, or the
    // next event would call into a destroyed object.
    if (_traceListener) Trace::RemoveListener(_traceListener);
    Trace::Close();
    QXBehaviour::ClearRegistry();
    // Cleared only if this scene is still the active one, so a scene made active by someone else
    // is left in place. Without it, the active pointer would outlive the scene, which dies with
    // this object.
    if (_scene && Scene::GetActiveScene() == _scene.get()) Scene::SetActiveScene(nullptr);
}

}  // namespace Tavrin::App
