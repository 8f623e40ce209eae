#include "platform/input/Input.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/time/Time.h"

namespace platform {
namespace {

struct Press {
    bool interface = false;  // the handler took its Down
};

struct InputState {
    std::vector<PointerEvent> queue;
    std::map<int, Press> presses;  // pointers down now, by id
    std::optional<int> primary;
    Vector2 position;
    bool pointerDown = false;
    bool pointerUp = false;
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

bool Registered(const PanGesture* gesture) {
    const auto& all = S().gestures;
    return std::any_of(all.begin(), all.end(), [gesture](const auto& g) { return g.get() == gesture; });
}

void Route(const PointerEvent& e) {
    InputState& s = S();
    auto it = s.presses.find(e.pointerId);
    if (it != s.presses.end()) {
        if (it->second.interface) {
            if (s.handler) s.handler->HandlePointer(e);
            if (e.type == PointerEvent::Type::Up) {
                s.presses.erase(it);
                s.interfaceEnded = true;
            }
            return;
        }
        // A game press: its events stay with the game wherever the finger goes.
        if (e.type == PointerEvent::Type::Up) s.presses.erase(it);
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

    bool consumed = s.handler && s.handler->HandlePointer(e);
    switch (e.type) {
        case PointerEvent::Type::Down:
            s.presses[e.pointerId] = Press{consumed};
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

}  // namespace

void Input::QueueEvent(const PointerEvent& event) { S().queue.push_back(event); }

void Input::Update() {
    InputState& s = S();
    s.pointerDown = s.pointerUp = s.interfaceEnded = false;

    if (s.hasScript) {
        const auto& events = s.script.events();
        double elapsed = Time::unscaledTimeAsDouble() - s.scriptStart;
        while (s.scriptNext < events.size() && events[s.scriptNext].time <= elapsed + SCRIPT_TIME_SLACK)
            QueueEvent(events[s.scriptNext++].event);
    }

    std::vector<PointerEvent> events;
    events.swap(s.queue);
    s.primaryEvents.clear();
    for (const PointerEvent& e : events) Route(e);

    // Copies: callbacks may add or remove gestures, queue events or even reset the input.
    std::vector<PointerEvent> primaryEvents = s.primaryEvents;
    std::vector<std::shared_ptr<PanGesture>> gestures = s.gestures;
    for (const auto& gesture : gestures) {
        if (!Registered(gesture.get())) continue;  // removed by an earlier callback this frame
        if (!gesture->enabled) {
            gesture->Release();
            continue;
        }
        for (const PointerEvent& e : primaryEvents) {
            gesture->HandlePointer(e);
            if (!Registered(gesture.get())) break;  // its own callback removed it
        }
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
    return s.interfaceEnded ||
           std::any_of(s.presses.begin(), s.presses.end(), [](const auto& p) { return p.second.interface; });
}

void Input::SetInterfaceHandler(InterfaceHandler* handler) { S().handler = handler; }
InterfaceHandler* Input::interfaceHandler() { return S().handler; }

void Input::AddGesture(std::shared_ptr<PanGesture> gesture) {
    if (!gesture || Registered(gesture.get())) return;
    gesture->Clear();
    S().gestures.push_back(std::move(gesture));
}

void Input::RemoveGesture(const std::shared_ptr<PanGesture>& gesture) {
    auto& all = S().gestures;
    auto it = std::find(all.begin(), all.end(), gesture);
    if (it == all.end()) return;
    (*it)->Clear();
    all.erase(it);
}

void Input::SetScript(TouchScript script) {
    InputState& s = S();
    s.script = std::move(script);
    s.hasScript = true;
    s.scriptNext = 0;
    s.scriptStart = Time::unscaledTimeAsDouble();
}

void Input::ClearScript() {
    InputState& s = S();
    s.script = TouchScript();
    s.hasScript = false;
    s.scriptNext = 0;
}

bool Input::hasScript() { return S().hasScript; }

bool Input::scriptFinished() {
    const InputState& s = S();
    return !s.hasScript || s.scriptNext >= s.script.size();
}

void Input::Reset() { S() = InputState{}; }

}  // namespace platform
