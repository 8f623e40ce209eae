#pragma once
// Burns the car: while the trigger is held it shows its flame and casts a short-tick ray from its
// nozzle.
#include "weapons/IWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class FlameThrower : public IWeapon {
    WY_COMPONENT(FlameThrower, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;
    static constexpr float MAX_Y_ANGLE = 25.0f;

    static void Reflect(platform::TypeBuilder<FlameThrower>& t);

    platform::Ref<platform::GameObject> weaponSkin;  // first child: the model
    platform::Ref<platform::GameObject> shootPoint;  // "ShootPoint": nozzle and direction
    float _cooldown = 0.0f;
    platform::Ref<platform::GameObject> fireFX;  // flame effect, shown while firing
    platform::Ref<platform::GameObject> fxBoost;  // shown while a boost is active
    platform::Ref<platform::GameObject> _laser;  // kept hidden
    bool isShooting = false;
};

}  // namespace Tavrin
