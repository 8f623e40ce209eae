#pragma once
// The energy gun: fires only when fully charged, then at projectilPowerMax.
#include "weapons/ShootWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class LoadingWeapon : public ShootWeapon {
    WY_COMPONENT(LoadingWeapon, ShootWeapon)
public:
    static void Reflect(platform::TypeBuilder<LoadingWeapon>& t);

    float projectilPowerMax = 0.0f;  // force at full charge
    platform::Ref<platform::GameObject> onLoadEffect;  // shown while charging
};

}  // namespace Tavrin
