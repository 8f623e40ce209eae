#include "ui/UIItemMenu.h"

#include "core/Game.h"
#include "core/Player.h"
#include "weapons/IWeapon.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(UIItemMenu)

void UIItemMenu::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "UIItemMenu"}, {"visible", true}});
    InvokeCallback(PLACEHOLDER_PICK_DELAY, [this] {
        Game* controller = game();
        if (!controller || controller->state.get() != Game::States::PickWeapon) return;
        if (Player* holder = player()) {
            holder->SelectWeapon(placeholderWeapon);
            if (holder->weapon) holder->weapon->ReloadAmminitions();
        }
        gameObject()->SetActive(false);
        controller->state = Game::States::Playing;
    });
}

void UIItemMenu::ReloadItems() {
    ++reloadCount;
    if (Player* holder = player())
        if (holder->weapon) holder->weapon->ReloadAmminitions();
}

}  // namespace Tavrin
