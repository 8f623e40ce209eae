#pragma once
// The process-wide pointer input: the window, a touch script and tests queue PointerEvents, and
// the frame loop's input phase calls Update once per frame, which
//   1. queues the events of an installed touch script that are due (unscaled time),
//   2. routes the queued events in order: a Down with no press on its pointer is offered to the
//      interface handler first; if the handler takes it, that whole press (moves, Up) goes to the
//      handler only; otherwise the press belongs to the game and none of its events are offered
//      to the handler, even when the finger passes over an element,
//   3. updates the primary pointer state (the first game finger down; the mouse is pointer 0),
//   4. feeds the primary press to every registered enabled gesture and delivers their updates.
// Callbacks run inside Update on the main thread. Events queued from a callback wait for the next
// Update. Screen points are pixels, origin bottom-left, y up. Nothing here needs a window.
#include <memory>

#include "platform/input/PanGesture.h"
#include "platform/input/PointerEvent.h"
#include "platform/input/TouchScript.h"
#include "platform/math/Vector2.h"

namespace platform {

class Input {
public:
    // Slack when deciding that a script event is due, so float frame times that sum to just
    // under an event's time still deliver it in that frame.
    static constexpr double SCRIPT_TIME_SLACK = 1e-6;

    static void QueueEvent(const PointerEvent& event);
    static void Update();

    // The primary pointer, as the game sees it (presses the interface took are not here).
    static bool GetPointer();        // down now
    static bool GetPointerDown();    // went down during this frame's Update
    static bool GetPointerUp();      // went up during this frame's Update
    static Vector2 pointerPosition();  // last known position, kept while up
    // Game fingers down now (presses the interface took are not counted). When the primary
    // finger lifts while others stay down, there is no primary until the next Down.
    static int touchCount();
    // True while a press the interface took is down, and in the frame it ended.
    static bool IsPointerOverInterface();

    // Not owned; null removes it. The handler must outlive its installation.
    static void SetInterfaceHandler(InterfaceHandler* handler);
    static InterfaceHandler* interfaceHandler();

    // A gesture added or removed mid-press forgets that press (it waits for the next Down).
    static void AddGesture(std::shared_ptr<PanGesture> gesture);
    static void RemoveGesture(const std::shared_ptr<PanGesture>& gesture);

    // Installs a script; its times count from now. Replaces any previous one.
    static void SetScript(TouchScript script);
    static void ClearScript();
    static bool hasScript();
    // True when no script is installed or all of its events have been delivered.
    static bool scriptFinished();

    // Drops queued events, pointer state, gestures, the handler and the script (tests).
    static void Reset();
};

}  // namespace platform
