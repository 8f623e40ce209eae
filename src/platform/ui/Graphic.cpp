/*
 * Registers the fields that graphics have in common and works out the colour they are drawn with.
 */
#include "platform/ui/Graphic.h"

#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace platform {

WY_REGISTER(Graphic)

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

Color Graphic::DrawColor(const UiDrawContext& context) const {
    Color c = color * _tint;
    // Group alpha scales alpha alone: 0.8 with a tint alpha of 0.5 and a group alpha of 0.5 gives
    // 0.2.
    c.a *= context.alpha;
    return c;
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

}  // namespace platform
