#include "weapons/ThrowWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ThrowWeapon)

void ThrowWeapon::Reflect(platform::TypeBuilder<ThrowWeapon>& t) {
    t.Field("pfProjectile", &ThrowWeapon::pfProjectile)
        .Field("weaponSkin", &ThrowWeapon::weaponSkin)
        .Field("_cooldown", &ThrowWeapon::_cooldown);
}

}  // namespace Tavrin
