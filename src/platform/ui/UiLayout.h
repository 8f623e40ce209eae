#pragma once
// Where an interface element is and what applies to it: its rectangle in its own space (reference
// pixels, origin at its pivot), the map from that space to screen pixels, and what the canvas
// groups and masks above it say (alpha, interactable, touch blocking, clipping).
//
// An element's rectangle comes from its parent's: the anchors pick fractions of the parent's
// rectangle, the offsets move the corners from there, and the pivot is the point it scales and
// turns about (its Transform's local scale and rotation, and its local position as a further
// offset in the parent's space). Objects without a RectTransform fill their parent.
#include <functional>
#include <vector>

#include "platform/ui/Affine2.h"
#include "platform/ui/Rect.h"

namespace platform {

class Canvas;
class GameObject;
class Scene;

struct UiNode {
    Affine2 toScreen;
    Rect rect;
    Canvas* canvas = nullptr;
    float scale = 1.0f;  // the canvas's screen pixels per reference pixel
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped

    // The four corners on screen: bottom-left, top-left, top-right, bottom-right.
    void GetScreenCorners(Vector2 out[4]) const;
    Rect ScreenBounds() const;
    // The screen point in local space; false when the element is squashed to nothing.
    bool ScreenToLocal(const Vector2& screen, Vector2& local) const;
    // Inside the rectangle and not clipped away.
    bool ContainsScreenPoint(const Vector2& screen) const;
};

class UiLayout {
public:
    // The canvas itself: the whole screen.
    static UiNode Root(Canvas& canvas);
    static UiNode Child(const UiNode& parent, const GameObject& child);
    // Walks up to the object's root canvas and back down. Objects under no canvas are laid out in
    // a screen-sized space of scale 1 and this returns false.
    static bool Resolve(const GameObject& object, UiNode& out);
    // The topmost Canvas above (or on) the object, or null.
    static Canvas* RootCanvasOf(const GameObject& object);
    // Every active object of the canvas in drawing order (parents before children, earlier
    // siblings first), with its node.
    static void Traverse(Canvas& canvas, const std::function<void(GameObject&, const UiNode&)>& visit);
    // The scene's active root canvases in drawing order (sortingOrder, then scene order).
    static std::vector<Canvas*> SortedCanvases(const Scene& scene);

private:
    static void ApplyGroups(const GameObject& object, UiNode& node);
};

}  // namespace platform
