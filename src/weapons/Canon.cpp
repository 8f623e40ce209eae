#include "weapons/Canon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(Canon)

void Canon::Reflect(platform::TypeBuilder<Canon>& t) {
    t.Field("projectilPower", &Canon::projectilPower)
        .Field("_cooldown", &Canon::_cooldown)
        .Field("projectil", &Canon::projectil)
        .Field("projectilModel", &Canon::projectilModel)
        .Field("_skin", &Canon::_skin)
        .Field("_laser", &Canon::_laser)
        .Field("_shootPoint", &Canon::_shootPoint)
        .Field("stayOnCar", &Canon::stayOnCar)
        .Field("destroy", &Canon::destroy)
        .Field("dropAmmo", &Canon::dropAmmo)
        .Field("_isShooting", &Canon::_isShooting);
}

}  // namespace Tavrin
