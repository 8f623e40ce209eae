#include "weapons/GaugeWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(GaugeWeapon)

void GaugeWeapon::Reflect(platform::TypeBuilder<GaugeWeapon>& t) {
    t.Field("iFill", &GaugeWeapon::iFill)
        .Field("iBackground", &GaugeWeapon::iBackground);
}

}  // namespace Tavrin
