#pragma once
// The interface rectangle of an object: anchors (fractions of the parent's rectangle), the offsets
// of its corners from the anchors in reference pixels, and its pivot.
#include "platform/math/Vector2.h"
#include "platform/scene/Component.h"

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
};

}  // namespace platform
