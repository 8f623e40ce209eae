#include "core/Player.h"

#include "core/Game.h"
#include "platform/debug/Trace.h"
#include "platform/input/Input.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using platform::Ref;

WY_REGISTER(Player)

void Player::SelectWeapon(const std::string& fixId) {
    heldWeapon = fixId;
    weaponsHidden = false;
    platform::Trace::Event("weapon", {{"fixID", fixId}});
}

void Player::HideWeapons() { weaponsHidden = true; }

void Player::Awake() {
    QXBehaviour::Awake();
    _gesture = std::make_shared<platform::PanGesture>(0.0f);
    Ref<Player> self = this;
    _gesture->onStateUpdated = [self](platform::PanGesture& g) {
        if (Player* p = self.get()) p->OnGesture(g);
    };
    platform::Input::AddGesture(_gesture);
}

void Player::OnDestroy() {
    if (_gesture) platform::Input::RemoveGesture(_gesture);
    _gesture.reset();
    QXBehaviour::OnDestroy();
}

void Player::OnGesture(platform::PanGesture& g) {
    Game* controller = game();
    if (!controller || controller->state.get() != Game::States::Playing) return;
    ++forwardedUpdates;
    // The held weapon's Hit(gesture) takes it from here once weapons exist.
    (void)g;
}

}  // namespace Tavrin
