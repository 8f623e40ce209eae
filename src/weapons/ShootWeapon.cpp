#include "weapons/ShootWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ShootWeapon)

void ShootWeapon::Reflect(platform::TypeBuilder<ShootWeapon>& t) {
    t.Field("displayGauge", &ShootWeapon::displayGauge);
}

}  // namespace Tavrin
