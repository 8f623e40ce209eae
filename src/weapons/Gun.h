#pragma once
// The hit-scan family (pistols, rifles, machine guns, rotary cannons): fires an instant ray from
// its muzzle at its fire rate while the finger is down.
#include <cstdint>

#include "weapons/IWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class Gun : public IWeapon {
    WY_COMPONENT(Gun, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;  // aim limits, degrees
    static constexpr float MAX_Y_ANGLE = 25.0f;
    static constexpr float MAX_ROTATION_SPEED_CANNON = 1000.0f;  // rotary barrel, degrees per second (and per second squared)
    static constexpr float ROTATION_SPEED_CANNON = 450.0f;
    static constexpr float ROTATION_DECELERATION_CANON = 180.0f;

    static void Reflect(platform::TypeBuilder<Gun>& t);

    platform::Ref<platform::GameObject> fxImpactHit;  // impact effect template for a hit on anything but the ground
    platform::Ref<platform::GameObject> fxImpactGround;  // impact effect template for a hit on an object tagged "Ground"
    platform::Ref<platform::GameObject> fxBoost;  // shown on the gun while a boost is active
    int32_t windowDamage = 0;  // used instead of damage on glass parts
    bool deflateTire = false;  // a wheel hit reaches the car with dontAplyAction set
    float weaponStrengthAnimation = 0.0f;  // hit animation strength of the struck part
    platform::Ref<platform::GameObject> weaponSkin;  // first child: the model impact effects face
    platform::Ref<platform::GameObject> shootPoint;  // "ShootPoint": muzzle position and firing direction
    float _cooldown = 0.0f;
    platform::Ref<platform::GameObject> _nuseleFX;  // muzzle effect; the descendant "FX" when left empty
    platform::Ref<platform::GameObject> _rotatingCanon;  // optional "RotatingCannon": the spinning barrel
    platform::Ref<platform::GameObject> _laser;
    float _rotatingCannonSpeed = 0.0f;  // degrees per second, 0 to MAX_ROTATION_SPEED_CANNON
    bool _isShooting = false;
};

}  // namespace Tavrin
