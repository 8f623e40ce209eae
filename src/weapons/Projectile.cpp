#include "weapons/Projectile.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(Projectile)

void Projectile::Reflect(platform::TypeBuilder<Projectile>& t) {
    t.Field("used", &Projectile::used)
        .Field("weapon", &Projectile::weapon)
        .Field("foceDestroy", &Projectile::foceDestroy)
        .Field("detachable", &Projectile::detachable)
        .Field("fxHit", &Projectile::fxHit)
        .Field("fx", &Projectile::fx)
        .Field("damage", &Projectile::damage);
}

}  // namespace Tavrin
