#pragma once
// A stabbing weapon: a copy of the model jabs into the touched point; tyres go flat through the
// car's hit.
#include "weapons/IWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DeflateTireWeapon : public IWeapon {
    WY_COMPONENT(DeflateTireWeapon, IWeapon)
public:
    static constexpr float SPEED = 0.1f;  // seconds of the jab movement

    static void Reflect(platform::TypeBuilder<DeflateTireWeapon>& t);

    float weaponStrengthAnimation = 0.0f;  // hit animation strength of the struck part
    bool isStayOnCar = false;  // a jab that sticks leaves the model in the surface
    platform::Ref<platform::GameObject> weaponSkin;  // first child of "Weapon": the model copied for every jab
    float _cooldown = 0.0f;
};

}  // namespace Tavrin
