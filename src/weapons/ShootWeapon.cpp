#include "weapons/ShootWeapon.h"

#include <algorithm>

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ShootWeapon)

void ShootWeapon::Reflect(platform::TypeBuilder<ShootWeapon>& t) {
    t.Field("displayGauge", &ShootWeapon::displayGauge);
}

float ShootWeapon::GetLoadPercent() const {
    // A zero charge time is a broken template (reported on creation): it reads as uncharged.
    if (!(attackSpeed > 0.0f)) return 0.0f;
    return std::clamp(_cooldown / attackSpeed, 0.0f, 1.0f);
}

}  // namespace Tavrin
