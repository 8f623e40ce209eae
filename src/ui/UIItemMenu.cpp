#include "ui/UIItemMenu.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(UIItemMenu)

void UIItemMenu::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "UIItemMenu"}, {"visible", true}});
}

void UIItemMenu::ReloadItems() { ++reloadCount; }

}  // namespace Tavrin
