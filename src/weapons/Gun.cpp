#include "weapons/Gun.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(Gun)

void Gun::Reflect(platform::TypeBuilder<Gun>& t) {
    t.Field("fxImpactHit", &Gun::fxImpactHit)
        .Field("fxImpactGround", &Gun::fxImpactGround)
        .Field("fxBoost", &Gun::fxBoost)
        .Field("windowDamage", &Gun::windowDamage)
        .Field("deflateTire", &Gun::deflateTire)
        .Field("weaponStrengthAnimation", &Gun::weaponStrengthAnimation)
        .Field("weaponSkin", &Gun::weaponSkin)
        .Field("shootPoint", &Gun::shootPoint)
        .Field("_cooldown", &Gun::_cooldown)
        .Field("_nuseleFX", &Gun::_nuseleFX)
        .Field("_rotatingCanon", &Gun::_rotatingCanon)
        .Field("_laser", &Gun::_laser)
        .Field("_rotatingCannonSpeed", &Gun::_rotatingCannonSpeed)
        .Field("_isShooting", &Gun::_isShooting);
}

}  // namespace Tavrin
