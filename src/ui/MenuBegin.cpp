#include "ui/MenuBegin.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuBegin)

void MenuBegin::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "MenuBegin"}, {"visible", true}});
}

void MenuBegin::Hide() {
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    platform::Trace::Event("screen", {{"screen", "MenuBegin"}, {"visible", false}});
}

}  // namespace Tavrin
