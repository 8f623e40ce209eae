/*
 * Decides every frame whether the model in the hand may be seen, then moves this object onto the
 * camera's lens.
 */
#include "weapons/WeaponAtRest.h"

#include "core/Cam.h"
#include "core/Game.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "ui/MenuGame.h"
#include "weapons/IWeapon.h"
#include "weapons/WeaponSwing.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(WeaponAtRest)

void WeaponAtRest::LateUpdate() {
    Show(ShouldShow());
    Cam* camera = cam();
    if (!camera) return;
    // Falls back to the Cam object's own transform when it has no lens camera.
    Transform* lens = camera->qxCamera ? camera->qxCamera->transform() : camera->transform();
    transform()->SetPositionAndRotation(lens->position(), lens->rotation());
}

bool WeaponAtRest::ShouldShow() const {
    // The search starts from here and goes up; the weapon's root is needed because swing pivots
    // hang directly under it.
    const IWeapon* weapon = GetComponentInParent<IWeapon>(true);
    if (weapon && WeaponSwing::Swinging(weapon->transform())) return false;
    const Game* controller = game();
    if (!controller) return true;
    const Game::States state = controller->state.get();
    if (state == Game::States::WillWinning || state == Game::States::Winning) return false;
    const MenuGame* hud = controller->menuGame.get();
    return !(hud && hud->finished());
}

void WeaponAtRest::Show(bool show) {
    if (show == _showing) return;
    _showing = show;
    // Only the children are switched. This object is left alone, so LateUpdate can go on and show
    // them again.
    for (int i = 0; i < transform()->childCount(); ++i) transform()->GetChild(i)->gameObject()->SetActive(show);
}

}  // namespace Tavrin
