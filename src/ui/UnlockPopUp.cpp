/*
 * Shows a weapon and lets one button select it. Display stores the weapon and its sprite; the
 * click handler bound in Awake reads that stored weapon at click time, so it acts on the latest
 * one displayed.
 */
#include "ui/UnlockPopUp.h"

#include "core/Player.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "ui/AMenu.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(UnlockPopUp)

void UnlockPopUp::Reflect(TypeBuilder<UnlockPopUp>& t) {
    t.Field("icon", &UnlockPopUp::icon).Field("button", &UnlockPopUp::button);
}

void UnlockPopUp::Awake() {
    QXBehaviour::Awake();
    if (!button) return;  // optional: the game's flow never opens it
    Ref<UnlockPopUp> self = this;
    AMenu::Bind(button, gameObject(), "button", [self] {
        if (!self) return;
        if (self->_weapon)
            if (Player* holder = self->player()) holder->SelectWeapon(self->_weapon->fixID);
        // Closes even when no weapon was selected, 0.1 s after the click.
        self->InvokeCallback(CLOSE_DELAY, [self] {
            if (self) self->gameObject()->SetActive(false);
        });
    });
}

void UnlockPopUp::Display(IWeapon* newWeapon) {
    gameObject()->SetActive(true);
    _weapon = newWeapon;
    // A null weapon leaves the previous sprite in place, and the button then only closes the
    // pop-up.
    if (icon && newWeapon) icon->sprite = newWeapon->unlockSprite;
}

}  // namespace Tavrin
