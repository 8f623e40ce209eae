#include "weapons/LoadingWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(LoadingWeapon)

void LoadingWeapon::Reflect(platform::TypeBuilder<LoadingWeapon>& t) {
    t.Field("projectilPowerMax", &LoadingWeapon::projectilPowerMax)
        .Field("onLoadEffect", &LoadingWeapon::onLoadEffect);
}

}  // namespace Tavrin
