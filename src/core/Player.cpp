#include "core/Player.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(Player)

void Player::SelectWeapon(const std::string& fixId) {
    heldWeapon = fixId;
    weaponsHidden = false;
    platform::Trace::Event("weapon", {{"fixID", fixId}});
}

void Player::HideWeapons() { weaponsHidden = true; }

}  // namespace Tavrin
