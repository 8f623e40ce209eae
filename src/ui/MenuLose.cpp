/*
 * Ties the retry button, when the screen has one, to the Home state; the game is looked up at the
 * tap, not in Awake.
 */
#include "ui/MenuLose.h"

#include "core/Game.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuLose)

void MenuLose::Reflect(platform::TypeBuilder<MenuLose>& t) { t.Field("bRetry", &MenuLose::bRetry); }

void MenuLose::Awake() {
    AMenu::Awake();
    if (!bRetry) return;  // optional: nothing ever shows this screen
    Bind(bRetry, gameObject(), "bRetry", [] {
        if (Game* g = QXBehaviour::GAME.get()) g->state = Game::States::Home;
    });
}

}  // namespace Tavrin
