/*
 * Places the active children of a group in equal cells by rewriting their anchors and offsets.
 * Rebuild resolves the group's own rectangle, collects the children, measures the block they form,
 * aligns that block inside the padding and then assigns cells in child order. It keeps nothing
 * between calls, so running it again with the same input gives the same layout.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLayout.h"

namespace platform {

WY_REGISTER(GridLayoutGroup)

void GridLayoutGroup::Reflect(TypeBuilder<GridLayoutGroup>& t) {
    t.Field("padding", &GridLayoutGroup::padding)
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraintCount", &GridLayoutGroup::constraintCount)
        .Field("childAlignment", &GridLayoutGroup::childAlignment);
}

void GridLayoutGroup::Rebuild() {
    GameObject* self = gameObject();
    if (!self || !isActiveAndEnabled()) return;
    UiNode node;
    UiLayout::Resolve(*self, node);
    std::vector<RectTransform*> cells;
    for (Transform* child : transform()->children()) {
        GameObject* o = child->gameObject();
        // Inactive children take no cell, so the ones after them move up.
        if (!o->activeSelf() || o->IsDestroyed()) continue;
        auto* rt = o->GetComponent<RectTransform>();
        if (!rt) rt = o->AddComponent<RectTransform>();
        cells.push_back(rt);
    }
    if (cells.empty()) return;
    const int columns = std::max(1, constraintCount);
    // With fewer children than columns, the block is as wide as the cells in use, so alignment
    // works on what is visible.
    const int used = std::min(columns, static_cast<int>(cells.size()));
    // Division rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    const float blockWidth = used * cellSize.x + (used - 1) * spacing.x;
    const float blockHeight = rows * cellSize.y + (rows - 1) * spacing.y;
    const Rect& r = node.rect;
    const float innerWidth = r.width - padding.left - padding.right;
    const float innerHeight = r.height - padding.top - padding.bottom;
    // Offsets from the group's lower-left corner, like the horizontal group's.
    const float left = padding.left + (innerWidth - blockWidth) * HorizontalFraction(childAlignment);
    // Upper edge of the block, measured upwards from the group's bottom. A fraction of 1 puts it
    // at the height less padding.top.
    const float top = padding.bottom + (innerHeight - blockHeight) * VerticalFraction(childAlignment) + blockHeight;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const float x = left + column * (cellSize.x + spacing.x);
        // Rows count down from the top while y grows upwards. With top 300, cells 50 high and
        // spacing 10, row 0 starts at 250 and row 1 at 190, its upper edge at 240.
        const float y = top - (row + 1) * cellSize.y - row * spacing.y;
        cells[i]->anchorMin = cells[i]->anchorMax = Vector2(0.0f, 0.0f);
        cells[i]->offsetMin = Vector2(x, y);
        cells[i]->offsetMax = Vector2(x + cellSize.x, y + cellSize.y);
    }
}

}  // namespace platform
