/*
 * Converts points by resolving the rectangle's UiNode afresh and using its screen transform in one
 * direction or the other. World points first go through a camera to the screen, then take the same
 * path into the rectangle. Calls returning bool report failure that way; those returning a point
 * hand back their input instead.
 */
#include "platform/ui/RectTransformUtility.h"

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLayout.h"

namespace platform {

namespace {
bool NodeOf(const RectTransform* rect, UiNode& node) {
    // Resolve needs a game object, so a null or unattached rectangle stops here.
    if (!rect || !rect->gameObject()) return false;
    UiLayout::Resolve(*rect->gameObject(), node);
    return true;
}
}  // namespace

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screen, Vector2& local) {
    UiNode node;
    return NodeOf(rect, node) && node.ScreenToLocal(screen, local);
}

Vector2 RectTransformUtility::LocalPointToScreenPoint(const RectTransform* rect, const Vector2& local) {
    UiNode node;
    return NodeOf(rect, node) ? node.toScreen.Apply(local) : local;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screen) {
    UiNode node;
    return NodeOf(rect, node) && node.ContainsScreenPoint(screen);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& world) {
    if (!camera) camera = Camera::main();
    // With no camera at all, the world x and y pass through unchanged.
    if (!camera) return Vector2(world.x, world.y);
    Vector3 s = camera->WorldToScreenPoint(world);
    return Vector2(s.x, s.y);
}

bool RectTransformUtility::WorldToLocalPointInRectangle(
    const Camera* camera, const Vector3& world, const RectTransform* rect, Vector2& local) {
    if (!camera) camera = Camera::main();
    if (!camera) return false;
    Vector3 s = camera->WorldToScreenPoint(world);
    // A point behind the camera still projects to some x and y, mirrored, so depth has to reject
    // it.
    if (s.z <= 0.0f) return false;
    return ScreenPointToLocalPointInRectangle(rect, Vector2(s.x, s.y), local);
}

Vector2 RectTransformUtility::AnchoredPositionFor(const RectTransform* child, const Vector2& localPoint) {
    if (!child || !child->gameObject()) return localPoint;
    // Without a parent this stays zero-sized, the anchors drop out and localPoint is returned as
    // it is.
    Rect parentRect;
    if (Transform* parent = child->transform()->parent()) {
        UiNode node;
        UiLayout::Resolve(*parent->gameObject(), node);
        parentRect = node.rect;
    }
    // The anchor point is taken at the pivot's fraction of the anchors' span. Anchors 0 to 0.5
    // with pivot 0.5 give 0.25; in a parent from -100, 200 wide, that lies at -50, so a localPoint
    // of 30 yields 80.
    Vector2 anchor = child->anchorMin + (child->anchorMax - child->anchorMin) * child->pivot;
    return localPoint - parentRect.min() - parentRect.size() * anchor;
}

}  // namespace platform
