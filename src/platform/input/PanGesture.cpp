#include "platform/input/PanGesture.h"

namespace platform {

void PanGesture::Report(State next) {
    state = next;
    _delta = _position - _lastReported;
    _lastReported = _position;
    _reportedThisFrame = true;
    if (onStateUpdated) onStateUpdated(*this);
}

void PanGesture::MoveTo(const Vector2& position) {
    _position = position;
    // Passing the threshold begins the pan at the end of the frame (or at the Up, if first), so
    // its Began carries the whole movement so far, including later moves of the same frame.
    if (_tracking && state == State::Possible && (_position - _start).sqrMagnitude() >= startThreshold * startThreshold)
        _beginPending = true;
}

void PanGesture::FlushBegin() {
    if (!_beginPending) return;
    _beginPending = false;
    Report(State::Began);
}

void PanGesture::HandlePointer(const PointerEvent& event) {
    switch (event.type) {
        case PointerEvent::Type::Down:
            if (_tracking) {
                MoveTo(event.position);
                return;
            }
            _tracking = true;
            state = State::Possible;
            _start = _position = _lastReported = event.position;
            _delta = Vector2::zero();
            if (startThreshold <= 0) Report(State::Began);
            return;
        case PointerEvent::Type::Move:
            if (_tracking) MoveTo(event.position);
            return;
        case PointerEvent::Type::Up:
            if (!_tracking) return;
            MoveTo(event.position);  // an Up away from the last move also counts as movement
            FlushBegin();
            _tracking = false;
            Report(state == State::Possible ? State::Failed : State::Ended);
            return;
    }
}

void PanGesture::EndFrame() {
    if (_beginPending)
        FlushBegin();
    else if (_tracking && active() && !_reportedThisFrame)
        Report(State::Executing);
    _reportedThisFrame = false;
}

void PanGesture::Release() {
    _beginPending = false;
    if (_tracking) {
        _tracking = false;
        if (active())
            Report(State::Ended);
        else
            state = State::Possible;
    }
    _reportedThisFrame = false;
}

void PanGesture::Clear() {
    _tracking = false;
    _beginPending = false;
    _reportedThisFrame = false;
    state = State::Possible;
    _delta = Vector2::zero();
}

}  // namespace platform
