/*
 * Binds the two buttons once in Awake and switches the cross-promotion box together with the
 * screen.
 */
#include "ui/MenuBegin.h"

#include "core/Game.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuBegin)

void MenuBegin::Reflect(platform::TypeBuilder<MenuBegin>& t) {
    t.Field("bSettings", &MenuBegin::bSettings).Field("bPlay", &MenuBegin::bPlay);
}

void MenuBegin::Awake() {
    AMenu::Awake();
    Bind(bSettings, gameObject(), "bSettings", [] { OpenSettings(); });
    // The play button starts the first level; the controller runs the rest.
    Bind(bPlay, gameObject(), "bPlay", [] {
        // The game is looked up at the press, not at binding, so it may be created after this
        // menu.
        if (Game* g = QXBehaviour::GAME.get()) g->state = Game::States::WillPlaying;
    });
}

void MenuBegin::Display() {
    AMenu::Display();
    ShowCrossPromo(true);
}

void MenuBegin::Hide() {
    // Tested before the base call, which deactivates the object. Hiding a screen that is not up
    // must leave the box alone, since the home screen shows it too.
    if (gameObject()->activeSelf()) ShowCrossPromo(false);
    AMenu::Hide();
}

}  // namespace Tavrin
