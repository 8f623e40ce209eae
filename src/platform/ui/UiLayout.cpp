/*
 * Works out where each interface object lies on screen, together with the alpha, input flags and
 * clip it inherits. Root makes the node of a canvas and Child derives a node from its parent's, so
 * results are always built from the top down. Traverse does this for the active objects of a
 * canvas, while Resolve climbs from one object to its canvas and replays the chain downwards.
 * Nothing is cached here: each call reads the transforms and groups afresh.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>

#include "platform/math/Matrix4x4.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"

namespace platform {

// Order: bottom left, top left, top right, bottom right, in the node's own axes, before any
// rotation.
void UiNode::GetScreenCorners(Vector2 out[4]) const {
    out[0] = toScreen.Apply(Vector2(rect.xMin(), rect.yMin()));
    out[1] = toScreen.Apply(Vector2(rect.xMin(), rect.yMax()));
    out[2] = toScreen.Apply(Vector2(rect.xMax(), rect.yMax()));
    out[3] = toScreen.Apply(Vector2(rect.xMax(), rect.yMin()));
}

// The upright box around all four corners; for a rotated node it is larger than the node itself.
Rect UiNode::ScreenBounds() const {
    Vector2 c[4];
    GetScreenCorners(c);
    Vector2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = Vector2::Min(lo, c[i]);
        hi = Vector2::Max(hi, c[i]);
    }
    return Rect::MinMax(lo, hi);
}

// Fails when toScreen has no inverse, as with a scale of 0, and then leaves `local` untouched.
bool UiNode::ScreenToLocal(const Vector2& screen, Vector2& local) const {
    Affine2 inverse;
    if (!toScreen.Inverse(inverse)) return false;
    local = inverse.Apply(screen);
    return true;
}

// The clip is in screen pixels and the rect in local units, so each is tested with the point in
// its own space. The local test follows rotation exactly, unlike ScreenBounds.
bool UiNode::ContainsScreenPoint(const Vector2& screen) const {
    if (clipped && !clip.Contains(screen)) return false;
    Vector2 local;
    return ScreenToLocal(screen, local) && rect.Contains(local);
}

UiNode UiLayout::Root(Canvas& canvas) {
    UiNode node;
    node.canvas = &canvas;
    node.scale = canvas.scaleFactor();
    Vector2 pixels = canvas.pixelSize();
    // The rect is in canvas units: 1920 pixels at scale 2 make 960 units, and toScreen multiplies
    // them back.
    node.rect = Rect(0.0f, 0.0f, pixels.x / node.scale, pixels.y / node.scale);
    node.toScreen = Affine2::Scale(node.scale);
    if (canvas.gameObject()) ApplyGroups(*canvas.gameObject(), node);
    return node;
}

// Anchors are fractions of the parent's rect and offsets are added to them. In a parent spanning 0
// to 800, anchors of 0.5 with offsets -100 and 100 give 300 to 500; with pivot 0.5 the pivot lies
// at 400 and the child's own rect runs from -100 to 100. Without a RectTransform the defaults fill
// the parent.
UiNode UiLayout::Child(const UiNode& parent, const GameObject& child) {
    Vector2 anchorMin(0, 0), anchorMax(1, 1), offsetMin(0, 0), offsetMax(0, 0), pivot(0.5f, 0.5f);
    if (const auto* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        offsetMin = rt->offsetMin;
        offsetMax = rt->offsetMax;
        pivot = rt->pivot;
    }
    const Rect& p = parent.rect;
    Vector2 lo = p.min() + p.size() * anchorMin + offsetMin;
    Vector2 hi = p.min() + p.size() * anchorMax + offsetMax;
    Vector2 size = hi - lo;
    Vector2 pivotInParent = lo + size * pivot;

    // Starting from a copy passes on the canvas, scale, alpha, input flags and clip.
    UiNode node = parent;
    // The pivot becomes the local origin, so rotation and scale turn about it.
    node.rect = Rect(-(size * pivot), size);
    const Transform* t = child.transform();
    // The rotation and scale of the transform, about the pivot; its local position adds to it.
    Matrix4x4 m = Matrix4x4::TRS(Vector3::zero(), t->localRotation(), t->localScale());
    Vector3 lp = t->localPosition();
    Affine2 local{m(0, 0), m(1, 0), m(0, 1), m(1, 1), pivotInParent.x + lp.x, pivotInParent.y + lp.y};
    node.toScreen = parent.toScreen * local;
    ApplyGroups(child, node);
    return node;
}

// Needs the node's final rect and toScreen, since a mask clips to its screen bounds. Alpha
// multiplies down the tree (0.5 under 0.5 gives 0.25), a flag once false stays false below, and
// nested masks intersect.
void UiLayout::ApplyGroups(const GameObject& object, UiNode& node) {
    for (CanvasGroup* g : object.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        node.alpha *= g->alpha;
        node.interactable = node.interactable && g->interactable;
        node.blocksRaycasts = node.blocksRaycasts && g->blocksRaycasts;
    }
    if (auto* mask = object.GetComponent<RectMask>(); mask && mask->enabled()) {
        Rect bounds = node.ScreenBounds();
        node.clip = node.clipped ? Rect::Intersect(node.clip, bounds) : bounds;
        node.clipped = true;
    }
}

// The climb does not stop at the first canvas, so the topmost one wins; null when there is none.
Canvas* UiLayout::RootCanvasOf(const GameObject& object) {
    Canvas* found = nullptr;
    for (const Transform* t = object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

// Fills `out` in either case; false only tells that no root canvas was found above the object.
bool UiLayout::Resolve(const GameObject& object, UiNode& out) {
    std::vector<const GameObject*> chain;
    Canvas* canvas = nullptr;
    for (const Transform* t = object.transform(); t; t = t->parent()) {
        const GameObject* o = t->gameObject();
        if (auto* c = o->GetComponent<Canvas>(); c && c->isRootCanvas()) {
            canvas = c;
            break;
        }
        // The root canvas's own object is left out of the chain because Root already applies its
        // groups.
        chain.push_back(o);
    }
    UiNode node;
    if (canvas) {
        node = Root(*canvas);
    } else {
        // No canvas: the topmost object plays the canvas, one screen pixel per unit.
        node.rect = Rect(0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        if (!chain.empty()) {
            ApplyGroups(*chain.back(), node);
            chain.pop_back();
        }
    }
    // The chain was gathered from the object upwards, so it is walked backwards to give each Child
    // its parent's node.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) node = Child(node, **it);
    out = node;
    return canvas != nullptr;
}

namespace {
// Visits a parent before its children. Child nodes are computed after the visit, so changes the
// visitor makes to a child's transform count in the same pass.
void Visit(GameObject& object, const UiNode& node, const std::function<void(GameObject&, const UiNode&)>& visit) {
    visit(object, node);
    // A copy: a visitor may re-parent or create objects.
    std::vector<Transform*> children = object.transform()->children();
    for (Transform* child : children) {
        GameObject* o = child->gameObject();
        // Skipping an object skips its whole branch.
        if (!o || o->IsDestroyed() || !o->activeInHierarchy()) continue;
        Visit(*o, UiLayout::Child(node, *o), visit);
    }
}
}  // namespace

void UiLayout::Traverse(Canvas& canvas, const std::function<void(GameObject&, const UiNode&)>& visit) {
    GameObject* root = canvas.gameObject();
    if (!root || !root->activeInHierarchy()) return;
    Visit(*root, Root(canvas), visit);
}

std::vector<Canvas*> UiLayout::SortedCanvases(const Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (c->enabled() && c->isRootCanvas()) out.push_back(c);
    // Ascending and stable: canvases of equal sortingOrder keep the order in which the scene
    // returned them.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

}  // namespace platform
