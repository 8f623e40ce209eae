#include "weapons/MeleWeapons.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MeleWeapons)

void MeleWeapons::Reflect(platform::TypeBuilder<MeleWeapons>& t) {
    t.Field("weaponStrengthAnimation", &MeleWeapons::weaponStrengthAnimation)
        .Field("weaponHeight", &MeleWeapons::weaponHeight)
        .Field("weaponY", &MeleWeapons::weaponY)
        .Field("special", &MeleWeapons::special)
        .Field("weaponSkin", &MeleWeapons::weaponSkin)
        .Field("_cooldown", &MeleWeapons::_cooldown)
        .Field("_tapTime", &MeleWeapons::_tapTime);
}

}  // namespace Tavrin
