#include "weapons/ThrowProjectile.h"

#include "weapons/ThrowWeapon.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ThrowProjectile)

void ThrowProjectile::Reflect(platform::TypeBuilder<ThrowProjectile>& t) {
    t.Field("strengthAnimation", &ThrowProjectile::strengthAnimation)
        .Field("lifeTime", &ThrowProjectile::lifeTime)
        .Field("curvePower", &ThrowProjectile::curvePower)
        .Field("delay", &ThrowProjectile::delay)
        .Field("deflateTire", &ThrowProjectile::deflateTire)
        .Field("invertCurve", &ThrowProjectile::invertCurve)
        .Field("curveEase", &ThrowProjectile::curveEase)
        .Field("penetrate", &ThrowProjectile::penetrate)
        .Field("alwaysHit", &ThrowProjectile::alwaysHit)
        .Field("destroySkin", &ThrowProjectile::destroySkin)
        .Field("fxImpactHit", &ThrowProjectile::fxImpactHit)
        .Field("fxBoost", &ThrowProjectile::fxBoost)
        .Field("_weapon", &ThrowProjectile::_weapon)
        .Field("_skin", &ThrowProjectile::_skin)
        .Field("_rb", &ThrowProjectile::_rb)
        .Field("_clampVelocity", &ThrowProjectile::_clampVelocity)
        .Field("_used", &ThrowProjectile::_used)
        .Field("_isThrow", &ThrowProjectile::_isThrow)
        .Field("damage", &ThrowProjectile::damage);
}

}  // namespace Tavrin
