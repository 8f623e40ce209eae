#pragma once
// A one-finger pan on the primary pointer. Each state update reaches onStateUpdated once:
//   Began      on the Down when startThreshold is 0 (delta 0); otherwise at the end of the frame
//              in which the finger got startThreshold pixels from its Down, with all of that
//              movement as its delta (the gesture stays Possible until then),
//   Executing  once per later frame while the finger stays down, moved or not (the moves of one
//              frame add up into its delta),
//   Ended      when it lifts; a press lifted before passing the threshold gives Failed instead.
// delta is the movement since the previous update, so the deltas of a press add up to its path.
// A Down and its Up in one frame still give Began then Ended.
#include <functional>

#include "platform/input/PointerEvent.h"
#include "platform/math/Vector2.h"

namespace platform {

class PanGesture {
public:
    enum class State { Possible, Began, Executing, Ended, Failed };

    // Pixels the finger must travel from its Down before the pan begins; 0 begins on the Down.
    float startThreshold = 0;
    // A disabled gesture ignores presses; disabling it during a pan ends that pan at the next update.
    bool enabled = true;
    // The latest state (read it, the input system writes it). Possible between presses and while
    // a press has not yet passed the threshold.
    State state = State::Possible;
    std::function<void(PanGesture&)> onStateUpdated;

    explicit PanGesture(float threshold = 0) : startThreshold(threshold) {}

    float deltaX() const { return _delta.x; }
    float deltaY() const { return _delta.y; }
    Vector2 delta() const { return _delta; }
    Vector2 position() const { return _position; }
    Vector2 startPosition() const { return _start; }
    // Began or Executing: the finger is down and the pan is running.
    bool active() const { return state == State::Began || state == State::Executing; }

    // Input system only: the primary pointer's events of this frame, in order, then EndFrame.
    void HandlePointer(const PointerEvent& event);
    void EndFrame();
    // Lets go of the press in progress: a running pan gets its Ended now, one still below the
    // threshold is dropped without an update. Used when the gesture is disabled mid-press.
    void Release();
    // Forgets the press in progress without any update.
    void Clear();

private:
    void Report(State next);
    void MoveTo(const Vector2& position);
    void FlushBegin();

    bool _tracking = false;  // a press is down and belongs to this gesture
    bool _reportedThisFrame = false;
    bool _beginPending = false;  // passed the threshold this frame; Began goes out at the frame's end
    Vector2 _start;
    Vector2 _position;
    Vector2 _lastReported;  // position at the previous update; deltas are measured from it
    Vector2 _delta;
};

}  // namespace platform
