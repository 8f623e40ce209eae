#include "weapons/ShootWeapon.h"

#include <algorithm>

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ShootWeapon)

void ShootWeapon::Reflect(platform::TypeBuilder<ShootWeapon>& t) { t.Field("displayGauge", &ShootWeapon::displayGauge); }

float ShootWeapon::GetLoadPercent() const {
    // A zero charge time is a broken template (reported on creation): it reads as uncharged.
    if (!(attackSpeed > 0.0f)) return 0.0f;
    return std::clamp(_cooldown / attackSpeed, 0.0f, 1.0f);
}

float ShootWeapon::ForceAtCharge(float atFullCharge) const {
    return projectilPower + (atFullCharge - projectilPower) * GetLoadPercent();
}

std::vector<std::string> ShootWeapon::TopForceProblems(float projectilPowerMax) {
    if (projectilPowerMax > 0.0f) return {};
    return {"projectilPowerMax " + std::to_string(projectilPowerMax) + " is not above 0"};
}

}  // namespace Tavrin
