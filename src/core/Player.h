#pragma once
// The player's weapon holder. Weapons arrive with the weapon work; the controller already hides
// them on the home screen and while a weapon is being picked.
#include <memory>
#include <string>

#include "core/QXBehaviour.h"
#include "platform/input/PanGesture.h"

namespace Tavrin {

class Player : public QXBehaviour {
    WY_COMPONENT(Player, QXBehaviour)
public:
    // Identifier of the held weapon ("" before the first selection).
    std::string heldWeapon;
    bool weaponsHidden = true;

    void SelectWeapon(const std::string& fixId);
    void HideWeapons();

    void Awake() override;
    void OnDestroy() override;
    // The player's one pan gesture (start threshold 0); its updates reach the held weapon while
    // the game is playing, and nothing in any other state.
    const std::shared_ptr<platform::PanGesture>& gesture() const { return _gesture; }
    // Gesture updates handed on while playing (the held weapon's input, counted for the trace).
    int forwardedUpdates = 0;

private:
    void OnGesture(platform::PanGesture& gesture);
    std::shared_ptr<platform::PanGesture> _gesture;
};

}  // namespace Tavrin
