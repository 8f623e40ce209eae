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
//
// Beside the pointer it keeps the desktop's keyboard and mouse: keys and mouse buttons (held, and
// pressed or released during this frame's Update), the mouse's motion and wheel summed over the
// frame, named axes read from them, and the cursor lock the window applies.
#include <memory>
#include <string_view>

#include "platform/input/PanGesture.h"
#include "platform/input/PointerEvent.h"
#include "platform/input/TouchScript.h"
#include "platform/math/Vector2.h"

namespace platform {

// The keys the desktop builds read, and the mouse buttons (Mouse0 is the left one).
enum class KeyCode {
    None,
    A,
    D,
    S,
    W,
    Q,
    E,
    R,
    Space,
    LeftShift,
    Return,
    Escape,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Mouse0,
    Mouse1,
    Mouse2,
    Count
};

// Locked: the cursor is hidden and held in the window, and the mouse reports motion only.
enum class CursorLockMode { None, Locked };

class Input {
public:
    // Scale from mouse pixels (and wheel notches) to the "Mouse X", "Mouse Y" and
    // "Mouse ScrollWheel" axes.
    static constexpr float MOUSE_AXIS_SCALE = 0.1f;
    static constexpr float SCROLL_AXIS_SCALE = 0.1f;

    // Slack when deciding that a script event is due, so float frame times that sum to just
    // under an event's time still deliver it in that frame.
    static constexpr double SCRIPT_TIME_SLACK = 1e-6;

    static void QueueEvent(const PointerEvent& event);
    static void Update();

    // The primary pointer, as the game sees it (presses the interface took are not here).
    static bool GetPointer();  // down now
    static bool GetPointerDown();  // went down during this frame's Update
    static bool GetPointerUp();  // went up during this frame's Update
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

    // Keyboard and mouse, queued like pointer events and applied in order by Update. A key pressed
    // and released within one frame reads as pressed and released in that frame, not as held.
    static void QueueKey(KeyCode key, bool down);
    // Mouse motion in pixels, x right, y up (also while the cursor is locked).
    static void QueueMouseMotion(const Vector2& delta);
    // Wheel notches, positive away from the user.
    static void QueueMouseScroll(float notches);

    static bool GetKey(KeyCode key);  // held now
    static bool GetKeyDown(KeyCode key);  // went down during this frame's Update
    static bool GetKeyUp(KeyCode key);  // went up during this frame's Update
    // 0 left, 1 right, 2 middle; other numbers read as up.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // This frame's summed mouse motion (pixels) and wheel notches.
    static Vector2 mouseDelta();
    static float mouseScroll();

    // Named axes: "Horizontal" (D / right minus A / left) and "Vertical" (W / up minus S / down),
    // each -1, 0 or 1; "Mouse X" and "Mouse Y" (this frame's motion × MOUSE_AXIS_SCALE, y up);
    // "Mouse ScrollWheel" (notches × SCROLL_AXIS_SCALE). An unknown name reads 0 and is reported
    // once to the log.
    static float GetAxis(std::string_view name);

    // The requested cursor lock; the window runner applies it (tests and headless runs only read it).
    static CursorLockMode cursorLockState();
    static void SetCursorLockState(CursorLockMode mode);

    // Drops queued events, pointer state, keys, mouse, cursor lock, gestures, the handler and the
    // script (tests).
    static void Reset();
};

}  // namespace platform
