#include "weapons/DeflateTireWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DeflateTireWeapon)

void DeflateTireWeapon::Reflect(platform::TypeBuilder<DeflateTireWeapon>& t) {
    t.Field("weaponStrengthAnimation", &DeflateTireWeapon::weaponStrengthAnimation)
        .Field("isStayOnCar", &DeflateTireWeapon::isStayOnCar)
        .Field("weaponSkin", &DeflateTireWeapon::weaponSkin)
        .Field("_cooldown", &DeflateTireWeapon::_cooldown);
}

}  // namespace Tavrin
