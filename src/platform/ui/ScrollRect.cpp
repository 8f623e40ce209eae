/*
 * Scrolls by measuring, not by keeping a scroll value: Bounds finds where the content now lies in
 * the viewport's space, Offset says how far it is out of range, and Move shifts its anchored
 * position. Dragging sets the content from the positions stored when the drag began, while Step,
 * run once a frame, settles it, applies inertia, or, during a drag, samples its speed for the
 * throw. The velocity is shared between those phases, and OnBeginDrag must succeed before OnDrag
 * has an effect.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/ui/UiLayout.h"

namespace platform {

WY_REGISTER(ScrollRect)

void ScrollRect::Reflect(TypeBuilder<ScrollRect>& t) {
    t.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate);
}

namespace {
// How far the content follows a finger that pulls it `overStretch` past its end.
float RubberDelta(float overStretch, float viewSize) {
    // Guards the division below when the viewport has no extent.
    if (viewSize <= 0.0f) return 0.0f;
    // Resistance grows with the pull and the result stays below viewSize. In a view of 500, a pull
    // of 100 moves the content about 50.
    return (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretch);
}
}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

// The viewport's rectangle and the content's bounds, both in the viewport's space.
bool ScrollRect::Bounds(Rect& view, Rect& contentBounds) const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return false;
    UiNode viewNode, contentNode;
    UiLayout::Resolve(*v->gameObject(), viewNode);
    UiLayout::Resolve(*c->gameObject(), contentNode);
    view = viewNode.rect;
    Vector2 corners[4];
    // Corners travel through screen space, so content that is scaled or turned relative to the
    // viewport still gets bounds in the viewport's units.
    contentNode.GetScreenCorners(corners);
    Vector2 lo, hi;
    for (int i = 0; i < 4; ++i) {
        Vector2 p;
        // Fails when the viewport's transform cannot be inverted; callers then leave the content
        // where it is.
        if (!viewNode.ScreenToLocal(corners[i], p)) return false;
        // The first corner seeds both extremes, so the initial values of lo and hi never count as
        // a point.
        lo = i == 0 ? p : Vector2::Min(lo, p);
        hi = i == 0 ? p : Vector2::Max(hi, p);
    }
    contentBounds = Rect::MinMax(lo, hi);
    return true;
}

// What must be added to the content's position (already moved by `delta`) to bring it back inside.
Vector2 ScrollRect::Offset(const Rect& view, const Rect& bounds, const Vector2& delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (!Scrolls(axis)) continue;
        float lo = bounds.min()[axis] + delta[axis], hi = bounds.max()[axis] + delta[axis];
        float viewLo = view.min()[axis], viewHi = view.max()[axis];
        if (hi - lo <= viewHi - viewLo) {
            // Smaller than the view: held at the start (left, or top).
            offset[axis] = axis == 0 ? viewLo - lo : viewHi - hi;
        } else if (lo > viewLo) {
            // A gap has opened at the low end: with the view from 0 to 100 and content from 30 to
            // 230, the offset is -30.
            offset[axis] = viewLo - lo;
        } else if (hi < viewHi) {
            // The gap is at the high end: content from -150 to 80 in the same view needs +20.
            offset[axis] = viewHi - hi;
        }
    }
    return offset;
}

void ScrollRect::Move(const Vector2& delta) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    // A zero delta returns before the event, so a view at rest does not notify its listeners each
    // frame.
    if (!c || !v || delta.sqrMagnitude() <= 0.0f) return;
    // From the viewport's space to that of the content's parent, where anchoredPosition lives.
    UiNode viewNode, parentNode;
    UiLayout::Resolve(*v->gameObject(), viewNode);
    Transform* parent = c->transform()->parent();
    Vector2 d = delta;
    if (parent) {
        UiLayout::Resolve(*parent->gameObject(), parentNode);
        Affine2 inverse;
        // Only the linear part of the transforms applies, as delta is a direction and not a point.
        // If the viewport draws at scale 1 and the content's parent at 0.5, a delta of 10 becomes
        // 20. With no usable inverse, delta is taken unconverted.
        if (parentNode.toScreen.Inverse(inverse)) d = inverse.ApplyVector(viewNode.toScreen.ApplyVector(delta));
    }
    c->SetAnchoredPosition(c->anchoredPosition() + d);
    onValueChanged.Invoke(Vector2(horizontalNormalizedPosition(), verticalNormalizedPosition()));
}

float ScrollRect::NormalizedPosition(int axis) const {
    Rect view, bounds;
    if (!Bounds(view, bounds)) return 0.0f;
    float hidden = bounds.size()[axis] - view.size()[axis];
    // Nothing is hidden when the content fits, so the division is avoided and the answer is one
    // end or the other.
    if (hidden <= 0.0f) return view.min()[axis] > bounds.min()[axis] ? 1.0f : 0.0f;
    // With the view from 0 to 100 and content from -50 to 250, 200 units are hidden and the
    // position is 50 / 200 = 0.25.
    return (view.min()[axis] - bounds.min()[axis]) / hidden;
}

void ScrollRect::SetNormalizedPosition(int axis, float value) {
    Rect view, bounds;
    if (!Bounds(view, bounds)) return;
    float hidden = bounds.size()[axis] - view.size()[axis];
    // Inverse of NormalizedPosition: 0.25 with 200 hidden puts the content's low edge 50 below the
    // view's. The value is not clamped, and content that fits has its low edge aligned with the
    // view's.
    float wantedMin = view.min()[axis] - value * std::max(0.0f, hidden);
    Vector2 delta;
    delta[axis] = wantedMin - bounds.min()[axis];
    Move(delta);
}

float ScrollRect::horizontalNormalizedPosition() const { return NormalizedPosition(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(0, value); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedPosition(1); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(1, value); }

void ScrollRect::OnBeginDrag(const Vector2& screen) {
    RectTransform* v = viewRect();
    Rect view, bounds;
    if (!v || !Bounds(view, bounds)) return;
    UiNode viewNode;
    UiLayout::Resolve(*v->gameObject(), viewNode);
    // Returning before _dragging is set means a press that cannot be mapped starts no drag.
    if (!viewNode.ScreenToLocal(screen, _pointerStart)) return;
    _contentStart = bounds.min();
    _velocity = Vector2::zero();
    _dragging = true;
}

void ScrollRect::OnDrag(const Vector2& screen) {
    if (!_dragging) return;
    RectTransform* v = viewRect();
    Rect view, bounds;
    if (!v || !Bounds(view, bounds)) return;
    UiNode viewNode;
    UiLayout::Resolve(*v->gameObject(), viewNode);
    Vector2 pointer;
    if (!viewNode.ScreenToLocal(screen, pointer)) return;
    // Measured from the start of the drag, not from the last event, so rounding and rubber
    // resistance do not build up over many events.
    Vector2 wanted = _contentStart + (pointer - _pointerStart);
    Vector2 delta;
    for (int axis = 0; axis < 2; ++axis)
        if (Scrolls(axis)) delta[axis] = wanted[axis] - bounds.min()[axis];
    Vector2 offset = Offset(view, bounds, delta);
    for (int axis = 0; axis < 2; ++axis) {
        if (offset[axis] == 0.0f) continue;
        // Clamped cancels the whole overshoot, while Elastic leaves the damped part: 100 too far
        // in a view of 500 ends about 50 too far. Unrestricted never gets here, since its offset
        // is zero.
        if (movementType == MovementType::Clamped)
            delta[axis] += offset[axis];
        else
            delta[axis] += offset[axis] - RubberDelta(offset[axis], view.size()[axis]);
    }
    Move(delta);
}

void ScrollRect::OnEndDrag(const Vector2&) { _dragging = false; }

void ScrollRect::OnDisable() {
    _dragging = false;
    // Otherwise the first drag step after enabling again could take a speed from a position
    // recorded before the pause.
    _hasPrevious = false;
    StopMovement();
}

void ScrollRect::LateUpdate() { Step(Time::unscaledDeltaTime()); }

void ScrollRect::Step(float dt) {
    Rect view, bounds;
    // The drag branch divides by dt, so a zero step has to stop here.
    if (dt <= 0.0f || !Bounds(view, bounds)) return;
    if (!_dragging) {
        Vector2 offset = Offset(view, bounds, Vector2::zero());
        Vector2 delta;
        for (int axis = 0; axis < 2; ++axis) {
            if (!Scrolls(axis)) {
                _velocity[axis] = 0.0f;
                continue;
            }
            if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
                float speed = _velocity[axis];
                // Eases from 0 towards the offset, so the result is this frame's movement; speed
                // goes in as the current velocity and comes back updated. The floor on elasticity
                // keeps the smoothing time above zero.
                float moved = Mathf::SmoothDamp(0.0f, offset[axis], speed, std::max(1e-3f, elasticity), Mathf::Infinity, dt);
                // Snapping the last hundredth ends the easing, which would otherwise keep moving
                // the content by ever smaller amounts.
                if (std::fabs(offset[axis] - moved) < 0.01f) {
                    moved = offset[axis];
                    speed = 0.0f;
                }
                _velocity[axis] = speed;
                delta[axis] = moved;
            } else if (inertia) {
                // Raising to dt makes the slowdown independent of frame rate: at 0.135, a speed of
                // 1000 is 135 after one second, however many steps that took.
                _velocity[axis] *= std::pow(decelerationRate, dt);
                // Exponential decay does not reach zero by itself, so speeds under one unit per
                // second are cut off.
                if (std::fabs(_velocity[axis]) < 1.0f) _velocity[axis] = 0.0f;
                delta[axis] = _velocity[axis] * dt;
            } else {
                _velocity[axis] = 0.0f;
            }
        }
        // Checked with this frame's movement included, so a fast throw stops exactly at the end
        // and loses its speed there.
        if (movementType == MovementType::Clamped) {
            Vector2 back = Offset(view, bounds, delta);
            for (int axis = 0; axis < 2; ++axis)
                if (back[axis] != 0.0f) {
                    delta[axis] += back[axis];
                    _velocity[axis] = 0.0f;
                }
        }
        Move(delta);
    } else if (inertia && _hasPrevious) {
        // The finger's speed, smoothed, for the throw when it lets go.
        Vector2 speed = (bounds.min() - _previousMin) / dt;
        // At dt 0.02 the velocity closes a fifth of the gap to the measured speed. A finger held
        // still measures zero, so the throw fades before release.
        _velocity = Vector2::Lerp(_velocity, speed, dt * 10.0f);
    }
    Rect after;
    // Measured again after Move, so the next step's difference covers only what happens from here
    // on, including the OnDrag calls in between.
    if (Bounds(view, after)) {
        _previousMin = after.min();
        _hasPrevious = true;
    }
}

}  // namespace platform
