#pragma once
// Cuts the touched part and slices it in two along a vertical plane.
#include <cstdint>

#include "weapons/IWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class CutWeapon : public IWeapon {
    WY_COMPONENT(CutWeapon, IWeapon)
public:
    static constexpr float SPEED = 0.3f;  // seconds of a swing

    static void Reflect(platform::TypeBuilder<CutWeapon>& t);

    float weaponStrengthAnimation = 0.0f;
    platform::Ref<platform::GameObject> weaponSkin;  // first child of "Weapon": the blade copied for every cut
    float _cooldown = 0.0f;
    int32_t _id = 0;  // identifier of the next slice
};

}  // namespace Tavrin
