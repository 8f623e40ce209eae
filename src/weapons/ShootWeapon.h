#pragma once
// A cannon whose cooldown counter is reused as a charge time: the base of the charged weapons.
#include <string>
#include <vector>

#include "weapons/Canon.h"

namespace Tavrin {

class ShootWeapon : public Canon {
    WY_COMPONENT(ShootWeapon, Canon)
public:
    static void Reflect(platform::TypeBuilder<ShootWeapon>& t);

    bool displayGauge = false;  // the in-game charge gauge is shown for this weapon

    // The charge ratio: the charge time between 0 and attackSpeed, clamped to [0, 1].
    float GetLoadPercent() const;

protected:
    // From projectilPower (no charge) to `atFullCharge` by the charge ratio.
    float ForceAtCharge(float atFullCharge) const;
    // A charged weapon's template needs a force at full charge above 0; the problem, or nothing.
    static std::vector<std::string> TopForceProblems(float projectilPowerMax);
};

}  // namespace Tavrin
