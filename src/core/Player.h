#pragma once
// The player's weapon holder. Weapons arrive with the weapon work; the controller already hides
// them on the home screen and while a weapon is being picked.
#include <string>

#include "core/QXBehaviour.h"

namespace Tavrin {

class Player : public QXBehaviour {
    WY_COMPONENT(Player, QXBehaviour)
public:
    // Identifier of the held weapon ("" before the first selection).
    std::string heldWeapon;
    bool weaponsHidden = true;

    void SelectWeapon(const std::string& fixId);
    void HideWeapons();
};

}  // namespace Tavrin
