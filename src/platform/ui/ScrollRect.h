#pragma once
// A scroll view: the finger drags the content rectangle inside the viewport (this object's own
// rectangle when no viewport is set). At the ends the content is held (Clamped) or pulled back
// (Elastic); let go, it keeps its speed and slows down (inertia). Moves on unscaled time, so menus
// scroll while the game is paused.
#include "platform/math/Vector2.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class ScrollRect : public Behaviour {
    WY_COMPONENT(ScrollRect, Behaviour)
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    static void Reflect(TypeBuilder<ScrollRect>& t);

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = false;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to settle back
    bool inertia = true;
    float decelerationRate = 0.135f;  // speed kept after one second
    UiEvent<Vector2> onValueChanged;  // normalized position

    // 0 = content's left edge at the viewport's, 1 = its right edge at the viewport's.
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    // 0 = bottom, 1 = top.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    Vector2 velocity() const { return _velocity; }  // viewport units per second
    void SetVelocity(const Vector2& value) { _velocity = value; }
    void StopMovement() { _velocity = Vector2::zero(); }
    bool dragging() const { return _dragging; }

    // The EventSystem's drag, in screen pixels.
    void OnBeginDrag(const Vector2& screen);
    void OnDrag(const Vector2& screen);
    void OnEndDrag(const Vector2& screen);

    void LateUpdate() override;
    // One step of the settling and inertia (LateUpdate passes the unscaled frame time).
    void Step(float dt);
    void OnDisable() override;

private:
    bool Bounds(Rect& view, Rect& contentBounds) const;
    Vector2 Offset(const Rect& view, const Rect& contentBounds, const Vector2& delta) const;
    // Moves the content by `delta` in viewport units.
    void Move(const Vector2& delta);
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(int axis, float value);
    bool Scrolls(int axis) const { return axis == 0 ? horizontal : vertical; }
    RectTransform* viewRect() const;

    Vector2 _velocity;
    bool _dragging = false;
    Vector2 _pointerStart;  // viewport space
    Vector2 _contentStart;  // content bounds' min when the drag began, viewport space
    Vector2 _previousMin;
    bool _hasPrevious = false;
};

}  // namespace platform
