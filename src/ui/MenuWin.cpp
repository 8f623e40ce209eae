#include "ui/MenuWin.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuWin)

void MenuWin::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "MenuWin"}, {"visible", true}});
}

void MenuWin::Hide() {
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    platform::Trace::Event("screen", {{"screen", "MenuWin"}, {"visible", false}});
}

}  // namespace Tavrin
