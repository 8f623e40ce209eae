#include "weapons/CutWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(CutWeapon)

void CutWeapon::Reflect(platform::TypeBuilder<CutWeapon>& t) {
    t.Field("weaponStrengthAnimation", &CutWeapon::weaponStrengthAnimation)
        .Field("weaponSkin", &CutWeapon::weaponSkin)
        .Field("_cooldown", &CutWeapon::_cooldown)
        .Field("_id", &CutWeapon::_id);
}

}  // namespace Tavrin
