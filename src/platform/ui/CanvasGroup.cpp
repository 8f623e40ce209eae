/*
 * Registers the group's three settings as named fields; Button consults interactable when walking
 * up its parents.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(CanvasGroup)

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace platform
