#include "ui/MenuGame.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuGame)

void MenuGame::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "MenuGame"}, {"visible", true}});
}

void MenuGame::Hide() {
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    platform::Trace::Event("screen", {{"screen", "MenuGame"}, {"visible", false}});
}

void MenuGame::ResetContent() { ++resetCount; }

}  // namespace Tavrin
