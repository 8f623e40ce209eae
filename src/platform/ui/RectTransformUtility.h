#pragma once
// Conversions between screen points, interface rectangles and the 3D world: a label that follows a
// car, a coin that flies to the counter.
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    // The screen point in the rectangle's own space (reference pixels from its pivot). False when
    // the rectangle is squashed to nothing.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screen, Vector2& local);
    static Vector2 LocalPointToScreenPoint(const RectTransform* rect, const Vector2& local);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screen);
    // Through `camera` (the main camera when null); z, the distance in front, is dropped.
    static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& world);
    // A world point in the rectangle's space. False when it is behind the camera or there is none.
    static bool WorldToLocalPointInRectangle(
        const Camera* camera, const Vector3& world, const RectTransform* rect, Vector2& local);
    // The anchoredPosition that puts `child`'s pivot at `localPoint` of its parent's space.
    static Vector2 AnchoredPositionFor(const RectTransform* child, const Vector2& localPoint);
};

}  // namespace platform
