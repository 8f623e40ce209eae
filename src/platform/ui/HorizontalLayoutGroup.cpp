/*
 * Places the active children of a group in a row by rewriting their anchors and offsets. Rebuild
 * resolves the group's rectangle and measures the children first, then settles their sizes, then
 * optionally fits the group to the row, and last walks from left to right assigning positions. The
 * order matters: the fit needs the final widths, and the alignment needs the fitted width.
 */
#include "platform/ui/HorizontalLayoutGroup.h"

#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLayout.h"

namespace platform {

WY_REGISTER(HorizontalLayoutGroup)

void RectOffset::ReflectStruct(StructBuilder<RectOffset>& b) {
    b.Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
}

void HorizontalLayoutGroup::Reflect(TypeBuilder<HorizontalLayoutGroup>& t) {
    t.Field("padding", &HorizontalLayoutGroup::padding)
        .Field("spacing", &HorizontalLayoutGroup::spacing)
        .Field("childAlignment", &HorizontalLayoutGroup::childAlignment)
        .Field("childControlWidth", &HorizontalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalLayoutGroup::childControlHeight)
        .Field("fitContentWidth", &HorizontalLayoutGroup::fitContentWidth);
}

void HorizontalLayoutGroup::Rebuild() {
    GameObject* self = gameObject();
    if (!self || !isActiveAndEnabled()) return;
    UiNode node;
    UiLayout::Resolve(*self, node);
    struct Item {
        RectTransform* rt;
        Vector2 size;
    };
    std::vector<Item> items;
    for (Transform* child : transform()->children()) {
        GameObject* o = child->gameObject();
        if (!o->activeSelf() || o->IsDestroyed()) continue;
        auto* rt = o->GetComponent<RectTransform>();
        if (!rt) rt = o->AddComponent<RectTransform>();
        // Measured before the loop at the end changes the anchors. After that the size lies in the
        // offsets alone, so the next Rebuild reads the same size back.
        items.push_back({rt, UiLayout::Child(node, *o).rect.size()});
    }
    Rect r = node.rect;
    float innerHeight = r.height - padding.top - padding.bottom;
    // One gap fewer than items. The empty case is kept apart because size() - 1 is unsigned and
    // would wrap to a huge number.
    float spacingTotal = items.empty() ? 0.0f : spacing * static_cast<float>(items.size() - 1);
    if (childControlWidth && !items.empty()) {
        // A width of 320 with 10 padding on each side and three children 15 apart gives (320 - 20
        // - 30) / 3 = 90 each.
        float share = (r.width - padding.left - padding.right - spacingTotal) / static_cast<float>(items.size());
        for (Item& item : items) item.size.x = std::max(0.0f, share);
    }
    if (childControlHeight)
        for (Item& item : items) item.size.y = std::max(0.0f, innerHeight);
    float total = spacingTotal;
    for (const Item& item : items) total += item.size.x;

    // Not combined with childControlWidth, where the children's widths come from the group's width
    // and there is no independent row to fit.
    if (fitContentWidth && !childControlWidth) {
        auto* own = GetComponent<RectTransform>();
        if (!own) own = self->AddComponent<RectTransform>();
        // Negative when the row is narrower than the group, which then shrinks. A row of 500 with
        // 20 padding in a width of 400 grows by 120; with pivot.x 0.25 the left edge moves 30 left
        // and the right edge 90 right.
        float grow = total + padding.left + padding.right - r.width;
        // The pivot stays put: a content anchored by its left edge grows to the right.
        own->offsetMin.x -= grow * own->pivot.x;
        own->offsetMax.x += grow * (1.0f - own->pivot.x);
        // The local copy follows the change, so the alignment below sees the new width without
        // resolving again.
        r.x -= grow * own->pivot.x;
        r.width += grow;
    }
    float innerWidth = r.width - padding.left - padding.right;
    // The slack is negative when the row is too wide: a fraction of 0.5 then lets it stick out
    // equally on both sides.
    float x = padding.left + (innerWidth - total) * HorizontalFraction(childAlignment);
    float vertical = VerticalFraction(childAlignment);
    for (const Item& item : items) {
        float y = padding.bottom + (innerHeight - item.size.y) * vertical;
        // Anchored at the group's lower-left corner; offsets give the rectangle directly.
        item.rt->anchorMin = item.rt->anchorMax = Vector2(0.0f, 0.0f);
        item.rt->offsetMin = Vector2(x, y);
        item.rt->offsetMax = Vector2(x + item.size.x, y + item.size.y);
        x += item.size.x + spacing;
    }
}

}  // namespace platform
