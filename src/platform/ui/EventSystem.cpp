/*
 * Follows each pointer from Down to Up and turns it into button presses, clicks or scroll drags.
 * Down searches for the topmost graphic and stores the button and scroll view above it under the
 * pointer's id; Move and Up then work from that stored press and not from whatever lies under the
 * pointer. A press starts as a button press and can become a drag, but never turns back. Pointers
 * are independent, as each id has its own entry.
 */
#include "platform/ui/EventSystem.h"

#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiLayout.h"

namespace platform {

EventSystem::EventSystem(Scene* scene) : _scene(scene) {}

Scene* EventSystem::scene() const { return _scene ? _scene : Scene::GetActiveScene(); }

Graphic* EventSystem::Raycast(const Vector2& screen) const {
    Scene* s = scene();
    if (!s) return nullptr;
    std::vector<Canvas*> canvases = UiLayout::SortedCanvases(*s);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Graphic* hit = nullptr;
        // The last one drawn under the point is on top.
        UiLayout::Traverse(**it, [&](GameObject& object, const UiNode& node) {
            if (!node.blocksRaycasts) return;
            for (Graphic* g : object.GetComponents<Graphic>())
                if (g->raycastTarget && g->isActiveAndEnabled() && node.ContainsScreenPoint(screen)) hit = g;
        });
        if (hit) return hit;
    }
    return nullptr;
}

namespace {
Button* ButtonOf(Graphic* g) {
    // The button may sit on the graphic or above it. A disabled one gives null; the search does
    // not go on to a button further up.
    Button* b = g ? g->GetComponentInParent<Button>() : nullptr;
    return b && b->isActiveAndEnabled() ? b : nullptr;
}
ScrollRect* ScrollOf(Graphic* g) {
    ScrollRect* s = g ? g->GetComponentInParent<ScrollRect>() : nullptr;
    return s && s->isActiveAndEnabled() ? s : nullptr;
}
}  // namespace

bool EventSystem::HandlePointer(const PointerEvent& event) {
    if (event.type == PointerEvent::Type::Down) {
        auto old = _presses.find(event.pointerId);
        if (old != _presses.end()) {
            // The Up of the earlier press never came: let it go quietly.
            if (Button* b = old->second.button.get()) b->SetPressed(false);
            if (ScrollRect* sr = old->second.scroll.get(); sr && old->second.dragging) sr->OnEndDrag(event.position);
            _presses.erase(old);
        }
        Graphic* hit = Raycast(event.position);
        // A miss is not recorded, so the Move and Up of this pointer also return false and the
        // whole press is left to others.
        if (!hit) return false;
        Press press;
        press.start = event.position;
        // Both targets are kept, since a button inside a scroll view may still turn out to be
        // clicked or dragged.
        press.button = ButtonOf(hit);
        press.scroll = ScrollOf(hit);
        if (Button* b = press.button.get()) b->SetPressed(true);
        _presses[event.pointerId] = press;
        return true;
    }

    auto it = _presses.find(event.pointerId);
    if (it == _presses.end()) return false;
    Press& press = it->second;
    ScrollRect* scroll = press.scroll.get();
    Button* button = press.button.get();

    if (event.type == PointerEvent::Type::Move) {
        // The distance must exceed the threshold: from (100, 100), a move to (106, 108) is exactly
        // 10 pixels and stays a press, while (107, 108) starts a drag.
        if (!press.dragging && scroll && Vector2::Distance(event.position, press.start) > DRAG_THRESHOLD) {
            press.dragging = true;
            if (button) button->SetPressed(false);
            scroll->OnBeginDrag(press.start);
        }
        // The event that starts a drag is also delivered as its first OnDrag. Without a drag, the
        // button looks pressed just while the pointer is over it, so sliding off and back releases
        // and restores it.
        if (press.dragging && scroll)
            scroll->OnDrag(event.position);
        else if (button && !press.dragging)
            button->SetPressed(ButtonOf(Raycast(event.position)) == button);
        return true;
    }

    // Up: the press ends here whatever the handlers do.
    Press ended = press;
    // Erasing invalidates the press reference, so the code below reads the copy.
    _presses.erase(it);
    if (ended.dragging) {
        if (scroll) scroll->OnEndDrag(event.position);
        return true;
    }
    if (button) {
        button->SetPressed(false);
        // The release point is searched again: coming up elsewhere releases the button without a
        // click.
        if (ButtonOf(Raycast(event.position)) == button) button->Click();
    }
    return true;
}

}  // namespace platform
