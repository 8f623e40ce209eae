/*
 * Collects queued pointer, key and mouse events and turns them into the per-frame state that the
 * getters read. Queued input shows no effect until Update, which clears the last frame's edges,
 * applies keys and mouse, adds due script events, routes pointer events to the interface handler
 * or the game, and runs the gestures last. Everything lives in one state object, which Reset
 * replaces as a whole.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Who owns a press is decided at its Down and kept until its Up.
struct Press {
    bool interface = false;  // the handler took its Down
};

constexpr size_t KEY_COUNT = static_cast<size_t>(KeyCode::Count);

// One keyboard or mouse event, applied in the order it was queued.
struct DeviceEvent {
    enum class Kind { Key, Motion, Scroll };
    Kind kind = Kind::Key;
    KeyCode key = KeyCode::None;
    bool down = false;
    Vector2 motion;
    float scroll = 0;
};

struct KeyState {
    bool held = false;
    bool pressed = false;  // this frame
    bool released = false;  // this frame
};

struct InputState {
    std::vector<PointerEvent> queue;
    std::vector<DeviceEvent> deviceQueue;
    std::array<KeyState, KEY_COUNT> keys{};
    Vector2 mouseDelta;
    float mouseScroll = 0;
    CursorLockMode cursorLock = CursorLockMode::None;
    std::set<std::string, std::less<>> unknownAxes;  // reported once each
    std::map<int, Press> presses;  // pointers down now, by id
    // The pointer id whose game press drives the position and the gestures. It can be empty while
    // `presses` still holds other game fingers.
    std::optional<int> primary;
    Vector2 position;
    bool pointerDown = false;
    bool pointerUp = false;
    // Keeps IsPointerOverInterface true in the frame of the Up, when the press has already left
    // the map.
    bool interfaceEnded = false;
    InterfaceHandler* handler = nullptr;
    std::vector<std::shared_ptr<PanGesture>> gestures;
    std::vector<PointerEvent> primaryEvents;  // this frame's events of the primary press, for gestures

    TouchScript script;
    bool hasScript = false;
    size_t scriptNext = 0;
    double scriptStart = 0;
};

InputState& S() {
    static InputState state;
    return state;
}

// Compares addresses only; used to notice that a callback has removed a gesture.
bool Registered(const PanGesture* gesture) {
    const auto& all = S().gestures;
    return std::any_of(all.begin(), all.end(), [gesture](const auto& g) { return g.get() == gesture; });
}

// Sends one event to its owner. A pointer already in `presses` goes to the side that took its
// Down; otherwise the handler is asked first, and a Down creates the entry that later events
// follow.
void Route(const PointerEvent& e) {
    InputState& s = S();
    auto it = s.presses.find(e.pointerId);
    if (it != s.presses.end()) {
        if (it->second.interface) {
            // If the handler was removed during the press, the events are swallowed: the press
            // does not pass to the game.
            if (s.handler) s.handler->HandlePointer(e);
            if (e.type == PointerEvent::Type::Up) {
                s.presses.erase(it);
                s.interfaceEnded = true;
            }
            return;
        }
        // A game press: its events stay with the game wherever the finger goes.
        if (e.type == PointerEvent::Type::Up) s.presses.erase(it);
        // Other game fingers are tracked for touchCount alone. The erase comes first, so their Up
        // is counted even though they never move the pointer or reach a gesture.
        if (s.primary != e.pointerId) return;
        s.position = e.position;
        PointerEvent forGestures = e;
        // A second Down without an Up (a lost Up from the window) continues the same press.
        if (forGestures.type == PointerEvent::Type::Down) forGestures.type = PointerEvent::Type::Move;
        s.primaryEvents.push_back(forGestures);
        if (e.type == PointerEvent::Type::Up) {
            s.primary.reset();
            s.pointerUp = true;
        }
        return;
    }

    // Without a press, hover moves and stray Ups are offered to the handler as well as Downs.
    bool consumed = s.handler && s.handler->HandlePointer(e);
    switch (e.type) {
        case PointerEvent::Type::Down:
            s.presses[e.pointerId] = Press{consumed};
            // With finger 1 as primary, a Down of finger 2 enters `presses`, so touchCount becomes
            // 2, but finger 1 stays primary. The entry is stored before this return so that later
            // events of finger 2 find their owner.
            if (consumed || s.primary) return;
            s.primary = e.pointerId;
            s.position = e.position;
            s.pointerDown = true;
            s.primaryEvents.push_back(e);
            return;
        case PointerEvent::Type::Move:  // hovering with no press
            if (!consumed && !s.primary) s.position = e.position;
            return;
        case PointerEvent::Type::Up:  // its Down never reached us (or came before a Reset)
            return;
    }
}

// KeyCode::None and values out of range map to 0, which callers treat as no key.
size_t KeyIndex(KeyCode key) {
    size_t i = static_cast<size_t>(key);
    return i < KEY_COUNT ? i : 0;
}

// Rebuilds this frame's key edges and mouse sums from the device queue.
void ApplyDeviceEvents() {
    InputState& s = S();
    // Edges and sums belong to a single frame, so they are cleared even when nothing was queued;
    // `held` carries over.
    for (KeyState& k : s.keys) k.pressed = k.released = false;
    s.mouseDelta = Vector2();
    s.mouseScroll = 0;
    std::vector<DeviceEvent> events;
    events.swap(s.deviceQueue);
    for (const DeviceEvent& e : events) {
        switch (e.kind) {
            case DeviceEvent::Kind::Key: {
                size_t i = KeyIndex(e.key);
                if (i == 0) break;
                KeyState& k = s.keys[i];
                // Repeats of a held key and releases of a key never pressed change nothing.
                if (e.down && !k.held)
                    k.held = k.pressed = true;
                else if (!e.down && k.held) {
                    k.held = false;
                    // `pressed` is not touched here, so a tap inside one frame keeps both edges. A
                    // held key released and pressed again in one frame ends with both edges set
                    // and `held` true.
                    k.released = true;
                }
                break;
            }
            case DeviceEvent::Kind::Motion: s.mouseDelta = s.mouseDelta + e.motion; break;
            case DeviceEvent::Kind::Scroll: s.mouseScroll += e.scroll; break;
        }
    }
}

// Unlisted buttons become None, which KeyIndex turns into 0, so the button getters return false
// for them.
KeyCode MouseKey(int button) {
    switch (button) {
        case 0: return KeyCode::Mouse0;
        case 1: return KeyCode::Mouse1;
        case 2: return KeyCode::Mouse2;
        default: return KeyCode::None;
    }
}

// Two keys for the same side count once and opposite sides cancel: D with the right arrow gives 1,
// D with A gives 0.
float KeyAxis(KeyCode positive, KeyCode positiveAlt, KeyCode negative, KeyCode negativeAlt) {
    float value = 0;
    if (Input::GetKey(positive) || Input::GetKey(positiveAlt)) value += 1.0f;
    if (Input::GetKey(negative) || Input::GetKey(negativeAlt)) value -= 1.0f;
    return value;
}

}  // namespace

void Input::QueueEvent(const PointerEvent& event) { S().queue.push_back(event); }

void Input::Update() {
    InputState& s = S();
    s.pointerDown = s.pointerUp = s.interfaceEnded = false;
    ApplyDeviceEvents();

    // Script events are appended behind those already queued and before the queue is taken below,
    // so they are routed in this same Update.
    if (s.hasScript) {
        const auto& events = s.script.events();
        double elapsed = Time::unscaledTimeAsDouble() - s.scriptStart;
        // With 0.4999995 s elapsed, an event at 0.5 is due, because the slack raises the limit to
        // 0.5000005. After a long frame several events can be queued at once, in script order.
        while (s.scriptNext < events.size() && events[s.scriptNext].time <= elapsed + SCRIPT_TIME_SLACK)
            QueueEvent(events[s.scriptNext++].event);
    }

    std::vector<PointerEvent> events;
    // Swapping empties the queue before routing, so an event queued by the handler goes into the
    // fresh queue and waits for the next Update.
    events.swap(s.queue);
    s.primaryEvents.clear();
    for (const PointerEvent& e : events) Route(e);

    // Copies: callbacks may add or remove gestures, queue events or even reset the input.
    std::vector<PointerEvent> primaryEvents = s.primaryEvents;
    // The copied shared pointers also keep a gesture alive while its own callback removes it.
    // Gestures added by a callback are not in the copy and start with the next Update.
    std::vector<std::shared_ptr<PanGesture>> gestures = s.gestures;
    for (const auto& gesture : gestures) {
        if (!Registered(gesture.get())) continue;  // removed by an earlier callback this frame
        if (!gesture->enabled) {
            // A disabled gesture gets Release in place of the frame's events and EndFrame.
            gesture->Release();
            continue;
        }
        for (const PointerEvent& e : primaryEvents) {
            gesture->HandlePointer(e);
            if (!Registered(gesture.get())) break;  // its own callback removed it
        }
        // EndFrame runs even in frames without events, but not after the gesture was removed.
        if (Registered(gesture.get())) gesture->EndFrame();
    }
}

bool Input::GetPointer() { return S().primary.has_value(); }
bool Input::GetPointerDown() { return S().pointerDown; }
bool Input::GetPointerUp() { return S().pointerUp; }
Vector2 Input::pointerPosition() { return S().position; }

int Input::touchCount() {
    const auto& presses = S().presses;
    return static_cast<int>(std::count_if(presses.begin(), presses.end(), [](const auto& p) { return !p.second.interface; }));
}

bool Input::IsPointerOverInterface() {
    const InputState& s = S();
    return s.interfaceEnded || std::any_of(s.presses.begin(), s.presses.end(), [](const auto& p) { return p.second.interface; });
}

void Input::SetInterfaceHandler(InterfaceHandler* handler) { S().handler = handler; }
InterfaceHandler* Input::interfaceHandler() { return S().handler; }

void Input::AddGesture(std::shared_ptr<PanGesture> gesture) {
    // Null is ignored, and so is a gesture already in the list, which would otherwise get each
    // event twice.
    if (!gesture || Registered(gesture.get())) return;
    gesture->Clear();
    S().gestures.push_back(std::move(gesture));
}

void Input::RemoveGesture(const std::shared_ptr<PanGesture>& gesture) {
    auto& all = S().gestures;
    auto it = std::find(all.begin(), all.end(), gesture);
    // Removing a gesture that is not registered does nothing and does not clear it.
    if (it == all.end()) return;
    (*it)->Clear();
    all.erase(it);
}

void Input::SetScript(TouchScript script) {
    InputState& s = S();
    s.script = std::move(script);
    s.hasScript = true;
    s.scriptNext = 0;
    // Event times are relative to this moment: installed at 12.0 s, an event at 0.5 is due at 12.5
    // s.
    s.scriptStart = Time::unscaledTimeAsDouble();
}

void Input::ClearScript() {
    InputState& s = S();
    // Events that Update has already moved to the pointer queue are not withdrawn.
    s.script = TouchScript();
    s.hasScript = false;
    s.scriptNext = 0;
}

bool Input::hasScript() { return S().hasScript; }

bool Input::scriptFinished() {
    const InputState& s = S();
    return !s.hasScript || s.scriptNext >= s.script.size();
}

void Input::QueueKey(KeyCode key, bool down) {
    DeviceEvent e;
    e.kind = DeviceEvent::Kind::Key;
    e.key = key;
    e.down = down;
    S().deviceQueue.push_back(e);
}

void Input::QueueMouseMotion(const Vector2& delta) {
    DeviceEvent e;
    e.kind = DeviceEvent::Kind::Motion;
    e.motion = delta;
    S().deviceQueue.push_back(e);
}

void Input::QueueMouseScroll(float notches) {
    DeviceEvent e;
    e.kind = DeviceEvent::Kind::Scroll;
    e.scroll = notches;
    S().deviceQueue.push_back(e);
}

bool Input::GetKey(KeyCode key) {
    size_t i = KeyIndex(key);
    // The test for 0 makes None and unknown codes read as up.
    return i != 0 && S().keys[i].held;
}

bool Input::GetKeyDown(KeyCode key) {
    size_t i = KeyIndex(key);
    return i != 0 && S().keys[i].pressed;
}

bool Input::GetKeyUp(KeyCode key) {
    size_t i = KeyIndex(key);
    return i != 0 && S().keys[i].released;
}

bool Input::GetMouseButton(int button) { return GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return GetKeyUp(MouseKey(button)); }
Vector2 Input::mouseDelta() { return S().mouseDelta; }
float Input::mouseScroll() { return S().mouseScroll; }

float Input::GetAxis(std::string_view name) {
    if (name == "Horizontal") return KeyAxis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow);
    if (name == "Vertical") return KeyAxis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow);
    if (name == "Mouse X") return S().mouseDelta.x * MOUSE_AXIS_SCALE;
    if (name == "Mouse Y") return S().mouseDelta.y * MOUSE_AXIS_SCALE;
    if (name == "Mouse ScrollWheel") return S().mouseScroll * SCROLL_AXIS_SCALE;
    // The set's transparent comparator lets find take the string_view without building a string.
    auto& unknown = S().unknownAxes;
    if (unknown.find(name) == unknown.end()) {
        // Remembering the name stops an axis that is polled every frame from logging every frame.
        // Reset empties the set, after which the name is reported again.
        unknown.emplace(name);
        Debug::LogError("Input: there is no axis named \"" + std::string(name) + "\"");
    }
    return 0.0f;
}

CursorLockMode Input::cursorLockState() { return S().cursorLock; }
// Only stores the request; no window call is made here.
void Input::SetCursorLockState(CursorLockMode mode) { S().cursorLock = mode; }

// Assigns into the existing object, so a reference to the state held by a running Update stays
// valid and then sees the cleared values.
void Input::Reset() { S() = InputState{}; }

}  // namespace platform
