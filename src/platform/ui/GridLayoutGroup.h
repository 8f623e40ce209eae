#pragma once
// Lines up its active children in a grid of cells of one size: `constraintCount` columns filled
// left to right, then top to bottom, with padding and spacing; the block of cells is aligned in the
// rectangle by childAlignment. Children are sized to the cell.
#include "platform/math/Vector2.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/TextAnchor.h"

namespace platform {

class GridLayoutGroup : public LayoutGroup {
    WY_COMPONENT(GridLayoutGroup, LayoutGroup)
public:
    static void Reflect(TypeBuilder<GridLayoutGroup>& t);

    RectOffset padding;
    Vector2 cellSize = Vector2(100.0f, 100.0f);
    Vector2 spacing = Vector2(0.0f, 0.0f);
    int constraintCount = 2;  // columns
    TextAnchor childAlignment = TextAnchor::UpperCenter;

    void Rebuild() override;
};

}  // namespace platform
