#pragma once
#include <string>
// The weapon picker. Until its screen exists it stands in for the player's choice: shown, it
// takes the weapon named by `placeholderWeapon` a moment later and sends the game back to play.
#include "core/QXBehaviour.h"

namespace Tavrin {

class UIItemMenu : public QXBehaviour {
    WY_COMPONENT(UIItemMenu, QXBehaviour)
public:
    // Shows the screen.
    void Display();
    // Reloads every weapon tile and refills the held weapon's ammunition.
    void ReloadItems();
    int reloadCount = 0;

    // The weapon the stand-in picks (the command line's --weapon).
    static inline std::string placeholderWeapon = "0";
    static constexpr float PLACEHOLDER_PICK_DELAY = 0.5f;
};

}  // namespace Tavrin
