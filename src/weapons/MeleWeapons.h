#pragma once
// Strikes where the finger touches: a copy of the model (a bat, a hammer, a glass breaker) swings
// onto the touched point.
#include "weapons/IWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class MeleWeapons : public IWeapon {
    WY_COMPONENT(MeleWeapons, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;
    static constexpr float MAX_Y_ANGLE = 25.0f;
    static constexpr float SPEED = 0.3f;  // seconds of a swing
    static constexpr float TAP_TIME = 0.1f;  // seconds

    static void Reflect(platform::TypeBuilder<MeleWeapons>& t);

    float weaponStrengthAnimation = 0.0f;  // hit animation strength of the struck part
    float weaponHeight = 0.0f;  // sideways offset of the swing pivot on upright surfaces
    float weaponY = 0.0f;  // downward offset of that pivot
    bool special = false;
    platform::Ref<platform::GameObject> weaponSkin;  // first child of "Weapon": the model copied for every swing
    float _cooldown = 0.0f;
    float _tapTime = 0.0f;  // when the current touch began
};

}  // namespace Tavrin
