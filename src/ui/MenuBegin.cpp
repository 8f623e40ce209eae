#include "ui/MenuBegin.h"

#include "core/Game.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuBegin)

void MenuBegin::Reflect(platform::TypeBuilder<MenuBegin>& t) {
    t.Field("bSettings", &MenuBegin::bSettings).Field("bPlay", &MenuBegin::bPlay);
}

void MenuBegin::Awake() {
    QXBehaviour::Awake();
    // The play button starts the first level; the controller runs the rest.
    if (bPlay)
        bPlay->onClick.AddListener([] {
            if (Game* g = QXBehaviour::GAME.get()) g->state = Game::States::WillPlaying;
        });
}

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
