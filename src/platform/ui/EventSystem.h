#pragma once
// Routes pointer events to the interface. A press that lands on an active graphic with
// raycastTarget (not under a CanvasGroup that lets touches through, not clipped away) belongs to
// the interface for its whole length: every later event of it is consumed here. A button clicks
// when the press comes up on it again; a press that moves far enough inside a scroll view drags it
// instead (and clicks nothing). Canvases are searched from the top (highest sortingOrder, later
// siblings over earlier ones).
#include <map>

#include "platform/input/PointerEvent.h"
#include "platform/scene/Ref.h"

namespace platform {

class Button;
class Graphic;
class Scene;
class ScrollRect;

class EventSystem : public InterfaceHandler {
public:
    static constexpr float DRAG_THRESHOLD = 10.0f;  // screen pixels before a press becomes a drag

    // With no scene, the active scene at each event.
    explicit EventSystem(Scene* scene = nullptr);
    void SetScene(Scene* scene) { _scene = scene; }

    bool HandlePointer(const PointerEvent& event) override;

    // The topmost graphic that takes touches at the screen point, or null.
    Graphic* Raycast(const Vector2& screen) const;
    // Whether a press is held by the interface.
    bool IsPointerOverInterface(int pointerId) const { return _presses.count(pointerId) != 0; }

private:
    struct Press {
        Vector2 start;
        Ref<Button> button;
        Ref<ScrollRect> scroll;
        bool dragging = false;
    };
    Scene* scene() const;

    Scene* _scene;
    std::map<int, Press> _presses;
};

}  // namespace platform
