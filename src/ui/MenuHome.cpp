#include "ui/MenuHome.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuHome)

void MenuHome::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "MenuHome"}, {"visible", true}});
}

void MenuHome::Hide() {
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    platform::Trace::Event("screen", {{"screen", "MenuHome"}, {"visible", false}});
}

}  // namespace Tavrin
