#pragma once
// Throws a copy of its projectile template along an arc to the touched point.
#include "weapons/IWeapon.h"
#include "weapons/ThrowProjectile.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class ThrowWeapon : public IWeapon {
    WY_COMPONENT(ThrowWeapon, IWeapon)
public:
    static void Reflect(platform::TypeBuilder<ThrowWeapon>& t);

    platform::Ref<ThrowProjectile> pfProjectile;  // the template thrown
    platform::Ref<platform::GameObject> weaponSkin;  // first child: the object shown in the hand
    float _cooldown = 0.0f;
};

}  // namespace Tavrin
