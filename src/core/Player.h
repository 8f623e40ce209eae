#pragma once
// The player's weapon holder: one instance of every catalogue weapon, the held one, switching
// (with the camera moving to the weapon's viewing distance), and the touch gesture handed to the
// held weapon while the level is being played.
#include <memory>
#include <string>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/input/PanGesture.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class IWeapon;

class Player : public QXBehaviour {
    WY_COMPONENT(Player, QXBehaviour)
public:
    // The held weapon.
    platform::Ref<IWeapon> weapon;
    // One instance per catalogue template: the first list in order, then the second.
    std::vector<platform::Ref<IWeapon>> weapons;
    // A boost is running (set and cleared by the boost).
    bool isBoost = false;

    void SelectWeapon(const std::string& fixId);
    void HideWeapons();
    // Sets off the explosive crate under a screen point, seen from the game camera; true when one
    // was hit. A touch that begins while playing looks for one first (and still reaches the weapon).
    bool SearchTnt(const platform::Vector2& screenPosition);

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
