/*
 * Switches on the result panel whose index equals the star count, and switches all panels off
 * again in Hide. Display does not turn off a panel shown earlier, so Hide belongs between two
 * results.
 */
#include "ui/VictoryScreen.h"

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(VictoryScreen)

void VictoryScreen::Reflect(platform::TypeBuilder<VictoryScreen>& t) {
    t.Field("victoryScreens", &VictoryScreen::victoryScreens);
}

void VictoryScreen::Display(int nbEtoile) {
    gameObject()->SetActive(true);
    // With four panels, 0 to 3 are valid; otherwise the screen stays active without a panel.
    if (nbEtoile < 0 || nbEtoile >= static_cast<int>(victoryScreens.size()) || !victoryScreens[nbEtoile]) {
        platform::Debug::LogError(gameObject()->name + " has no panel for " + std::to_string(nbEtoile) + " stars");
        return;
    }
    victoryScreens[nbEtoile]->SetActive(true);
}

void VictoryScreen::Hide() {
    gameObject()->SetActive(false);
    for (auto& panel : victoryScreens)
        if (panel) panel->SetActive(false);
}

}  // namespace Tavrin
