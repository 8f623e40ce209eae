#include "ui/MenuLose.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuLose)

void MenuLose::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "MenuLose"}, {"visible", true}});
}

void MenuLose::Hide() {
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    platform::Trace::Event("screen", {{"screen", "MenuLose"}, {"visible", false}});
}

}  // namespace Tavrin
