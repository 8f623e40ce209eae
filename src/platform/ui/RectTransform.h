#pragma once
// The interface rectangle of an object: anchors (fractions of the parent's rectangle), the offsets
// of its corners from the anchors in reference pixels, and its pivot. The object's Transform adds
// its local scale and rotation (about the pivot) and its local position (reference pixels in the
// parent's space). See UiLayout for how a whole hierarchy resolves.
#include "platform/math/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/Rect.h"

namespace platform {

class RectTransform : public Component {
    WY_COMPONENT(RectTransform, Component)
public:
    static void Reflect(TypeBuilder<RectTransform>& t);

    Vector2 anchorMin = Vector2(0.5f, 0.5f);
    Vector2 anchorMax = Vector2(0.5f, 0.5f);
    Vector2 offsetMin = Vector2(-50.0f, -50.0f);
    Vector2 offsetMax = Vector2(50.0f, 50.0f);
    Vector2 pivot = Vector2(0.5f, 0.5f);

    // Size beyond the anchors' span, and the pivot's position relative to the anchors.
    Vector2 sizeDelta() const { return offsetMax - offsetMin; }
    void SetSizeDelta(const Vector2& size);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(const Vector2& position);
    // Makes the rectangle fill its parent exactly.
    void Stretch();
    // Anchors both corners at one point of the parent (fractions), keeping the size given.
    void SetAnchor(const Vector2& anchor, const Vector2& size, const Vector2& position = Vector2::zero());

    // The rectangle in its own space: reference pixels, origin at the pivot.
    Rect rect() const;
    // On screen: pixels, origin bottom-left, y up (the bounds, when the element is turned).
    Rect GetWorldRect() const;
    Rect GetScreenRect() const { return GetWorldRect(); }
    // Bottom-left, top-left, top-right, bottom-right, in screen pixels.
    void GetWorldCorners(Vector2 out[4]) const;
};

}  // namespace platform
