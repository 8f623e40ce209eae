#pragma once
// A timed list of pointer events in screen pixels, played back through Input::QueueEvent so it
// takes the same path as the window's events. Times are seconds of unscaled time since the script
// was installed (Input::SetScript). Built in code or read from JSON:
//   {"events": [{"t": 0.5, "type": "down", "x": 360, "y": 640, "pointer": 0},
//               {"t": 1.0, "type": "drag", "from": [360, 640], "to": [420, 640], "duration": 0.5}]}
// "pointer" is optional (0, the mouse, by default). A drag expands into a down, one move per
// DRAG_STEP along the straight line, and an up at the end.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/input/PointerEvent.h"
#include "platform/math/Vector2.h"

namespace platform {

class TouchScript {
public:
    static constexpr double DRAG_STEP = 1.0 / 30.0;
    // Longest drag a script may ask for (a file asking for more is rejected, code is clamped), so a
    // typo in a duration cannot expand into millions of moves.
    static constexpr double MAX_DRAG_SECONDS = 600.0;

    struct TimedEvent {
        double time = 0;
        PointerEvent event;
    };

    TouchScript() = default;
    // The events in any order; they are kept sorted by time (equal times keep their order).
    explicit TouchScript(const std::vector<TimedEvent>& events);

    TouchScript& Down(double time, const Vector2& position, int pointer = 0);
    TouchScript& Move(double time, const Vector2& position, int pointer = 0);
    TouchScript& Up(double time, const Vector2& position, int pointer = 0);
    TouchScript& Drag(double time, const Vector2& from, const Vector2& to, double duration, int pointer = 0);
    TouchScript& Add(double time, const PointerEvent& event);

    const std::vector<TimedEvent>& events() const { return _events; }
    size_t size() const { return _events.size(); }
    bool empty() const { return _events.empty(); }
    // Time of the last event (0 when empty).
    double duration() const { return _events.empty() ? 0.0 : _events.back().time; }

    // Both leave `out` untouched and set `error` (naming the source, the event index and the
    // field) when the script is broken.
    static bool FromJson(const std::string& text, const std::string& source, TouchScript& out, std::string& error);
    static bool LoadFile(const std::string& path, TouchScript& out, std::string& error);

private:
    // Adds events already in time order, keeping the whole list sorted.
    TouchScript& Merge(std::vector<TimedEvent> sorted);
    static void ExpandDrag(
        double time, const Vector2& from, const Vector2& to, double duration, int pointer, std::vector<TimedEvent>& out);

    std::vector<TimedEvent> _events;
};

}  // namespace platform
