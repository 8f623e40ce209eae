#pragma once
// Lines up its active children left to right: padding inside its rectangle, spacing between them,
// the row aligned by childAlignment. With childControlWidth / childControlHeight it sizes them
// too (equal shares of the width, the full inner height); otherwise each keeps its own size.
// fitContentWidth grows or shrinks its own rectangle to the row (a scroll view's content).
// It lays out every frame (LateUpdate) and before each draw; Rebuild does it at once.
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/TextAnchor.h"

namespace platform {

template <class S>
class StructBuilder;

struct RectOffset {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    static void ReflectStruct(StructBuilder<RectOffset>& b);
};

class HorizontalLayoutGroup : public LayoutGroup {
    WY_COMPONENT(HorizontalLayoutGroup, LayoutGroup)
public:
    static void Reflect(TypeBuilder<HorizontalLayoutGroup>& t);

    RectOffset padding;
    float spacing = 0.0f;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool fitContentWidth = false;

    void Rebuild() override;
};

}  // namespace platform
