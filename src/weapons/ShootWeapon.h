#pragma once
// A cannon whose cooldown counter is reused as a charge time: the base of the charged weapons.
#include "weapons/Canon.h"

namespace Tavrin {

class ShootWeapon : public Canon {
    WY_COMPONENT(ShootWeapon, Canon)
public:
    static void Reflect(platform::TypeBuilder<ShootWeapon>& t);

    bool displayGauge = false;  // the in-game charge gauge is shown for this weapon

    // The charge ratio: the charge time between 0 and attackSpeed, clamped to [0, 1].
    float GetLoadPercent() const;
};

}  // namespace Tavrin
