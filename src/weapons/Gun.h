#pragma once
// The hit-scan family (pistols, rifles, machine guns, rotary cannons): while the finger is down
// the gun turns with the finger and fires an instant ray from its muzzle at its fire rate. A ray
// that reaches the car damages the struck part through the car, leaves a paint mark and an
// impact effect, and shakes the gun. A laser sight shows where it points; a rotary barrel, when
// the model has one, spins up while firing.
#include <cstdint>
#include <string>

#include "platform/math/Vector3.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Ref.h"
#include "weapons/IWeapon.h"

namespace Tavrin {

class Gun : public IWeapon {
    WY_COMPONENT(Gun, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;  // aim limits, degrees
    static constexpr float MAX_Y_ANGLE = 25.0f;
    static constexpr float MAX_ROTATION_SPEED_CANNON = 1000.0f;  // rotary barrel, degrees per second (and per second squared)
    static constexpr float ROTATION_SPEED_CANNON = 450.0f;
    static constexpr float ROTATION_DECELERATION_CANON = 180.0f;
    // Spin every trigger update gives the barrel, degrees per second.
    static constexpr float ROTATION_SPEED_ON_TRIGGER = 360.0f;
    static constexpr float IMPACT_FX_LIFETIME = 3.0f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;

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
    // The paint-mark maker among the gun's children (found on creation).
    platform::Ref<platform::HitPainter> hitPainter;

    // Creation: the weapon base's step, then the named children, the laser sight, a cold barrel.
    void Awake() override;
    void Update() override;
    // The muzzle effect and the laser show exactly while the trigger is held with ammunition left.
    void LateUpdate() override;

    void Hit(platform::PanGesture& gesture) override;
    // Trigger state, at most one shot (cooldown and ammunition allowing), laser length, firing sound.
    virtual void Shoot(platform::PanGesture& gesture);
    void UpdateIsShooting(platform::PanGesture& gesture);
    // The aim step with this family's limits.
    void Move(const platform::Vector3& delta);
    using IWeapon::ClampAngle;
    void ClampAngle();
    // Paint mark, muzzle effect and (when a car is on the map) the impact effect of one ray hit.
    void DropTheFX(const platform::RaycastHit& hit);
    bool IsShooting() const { return _isShooting && ammunition > 0; }
    void InitLaser();

protected:
    // The kit's sound and vibration players; every shot's feedback goes through these two, so what
    // a gun asks for can also be observed on its own.
    virtual void PlayShotSound(const std::string& song, float volume, float pitch, const std::string& key, float delta);
    virtual void Vibrate(bool heavy);

private:
    void SetCarRotate(bool value);
    void PlayFiringSound();
    // The wheel that owns a struck rim shakes.
    static void ShakeRim(platform::Transform* rim);
};

}  // namespace Tavrin
