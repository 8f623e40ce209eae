/*
 * Edits a rectangle held as two corner offsets from its anchors. Size and pivot position are not
 * stored but derived from those offsets, so the setters rewrite both corners together. The queries
 * run UiLayout::Resolve on the object at each call and read the resulting node, so nothing is
 * cached here.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/Reflect.h"
#include "platform/ui/UiLayout.h"

namespace platform {

WY_REGISTER(RectTransform)

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("offsetMin", &RectTransform::offsetMin)
        .Field("offsetMax", &RectTransform::offsetMax)
        .Field("pivot", &RectTransform::pivot);
}

// Resizes about the pivot, whose position is read first because it derives from the offsets being
// replaced. With pivot x 0.25 at position 10, a width of 100 gives offsets -15 and 85.
void RectTransform::SetSizeDelta(const Vector2& size) {
    Vector2 pos = anchoredPosition();
    offsetMin = Vector2(pos.x - size.x * pivot.x, pos.y - size.y * pivot.y);
    offsetMax = Vector2(pos.x + size.x * (1.0f - pivot.x), pos.y + size.y * (1.0f - pivot.y));
}

Vector2 RectTransform::anchoredPosition() const {
    Vector2 size = sizeDelta();
    return Vector2(offsetMin.x + size.x * pivot.x, offsetMin.y + size.y * pivot.y);
}

void RectTransform::SetAnchoredPosition(const Vector2& position) {
    // The same shift on both corners leaves the size alone.
    Vector2 delta = position - anchoredPosition();
    offsetMin = offsetMin + delta;
    offsetMax = offsetMax + delta;
}

void RectTransform::Stretch() {
    anchorMin = Vector2(0.0f, 0.0f);
    anchorMax = Vector2(1.0f, 1.0f);
    offsetMin = Vector2(0.0f, 0.0f);
    offsetMax = Vector2(0.0f, 0.0f);
}

void RectTransform::SetAnchor(const Vector2& anchor, const Vector2& size, const Vector2& position) {
    anchorMin = anchorMax = anchor;
    offsetMin = Vector2::zero();
    offsetMax = Vector2::zero();
    SetSizeDelta(size);
    SetAnchoredPosition(position);
}

Rect RectTransform::rect() const {
    UiNode node;
    // An unattached transform skips Resolve and answers from a default UiNode.
    if (gameObject()) UiLayout::Resolve(*gameObject(), node);
    return node.rect;
}

Rect RectTransform::GetWorldRect() const {
    UiNode node;
    if (gameObject()) UiLayout::Resolve(*gameObject(), node);
    return node.ScreenBounds();
}

void RectTransform::GetWorldCorners(Vector2 out[4]) const {
    UiNode node;
    if (gameObject()) UiLayout::Resolve(*gameObject(), node);
    node.GetScreenCorners(out);
}

}  // namespace platform
