#include "weapons/FlameThrower.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(FlameThrower)

void FlameThrower::Reflect(platform::TypeBuilder<FlameThrower>& t) {
    t.Field("weaponSkin", &FlameThrower::weaponSkin)
        .Field("shootPoint", &FlameThrower::shootPoint)
        .Field("_cooldown", &FlameThrower::_cooldown)
        .Field("fireFX", &FlameThrower::fireFX)
        .Field("fxBoost", &FlameThrower::fxBoost)
        .Field("_laser", &FlameThrower::_laser)
        .Field("isShooting", &FlameThrower::isShooting);
}

}  // namespace Tavrin
