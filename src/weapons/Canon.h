#pragma once
// The projectile family (cannons, crossbows, bullet pistols, the ray gun): while the trigger is
// held it fires a physical copy of its loaded projectile from the muzzle every attackSpeed seconds.
// The copy flies under the physics engine with continuous collision detection; its first contact
// decides what it does (see Projectile). The charged weapons reuse all of this and the cooldown
// counter as their charge time.
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/scene/Ref.h"
#include "weapons/IWeapon.h"

namespace Tavrin {

class Projectile;

class Canon : public IWeapon {
    WY_COMPONENT(Canon, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;
    static constexpr float MAX_Y_ANGLE = 20.0f;
    // The shown projectile comes back this long before the next shot may fire.
    static constexpr float RELOAD_SHOW_TIME = 0.1f;
    static constexpr float RECOIL_DISTANCE = 0.05f;
    static constexpr float SOUND_INTERVAL = 0.03f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;
    static inline const char* MODEL_NAME = "Projectil Model";

    static void Reflect(platform::TypeBuilder<Canon>& t);

    float projectilPower = 0.0f;  // force given to a fired projectile
    float _cooldown = 0.0f;
    platform::Ref<platform::GameObject> projectil;  // descendant "Projectile": the loaded projectile shown on the weapon
    platform::Ref<platform::GameObject> projectilModel;  // hidden copy of projectil, the template of fired ones
    platform::Ref<platform::GameObject> _skin;  // descendant "Skin": the model that recoils
    platform::Ref<platform::GameObject> _laser;
    platform::Ref<platform::GameObject> _shootPoint;  // descendant "ShootPoint": muzzle and direction
    bool stayOnCar = false;  // projectiles that strike a valid part stick in it
    bool destroy = false;  // fired projectiles are removed after Projectile::LIFE_TIME
    platform::Ref<platform::GameObject> dropAmmo;  // optional effect created at every shot (a spent case)
    bool _isShooting = false;

    void Awake() override;
    void Update() override;
    // The laser shows exactly while the trigger is held with ammunition left.
    void LateUpdate() override;

    // Finds the shown projectile, makes its hidden firing copy and finds the skin.
    void Init();
    virtual void InitLaser();
    void SetLaserColor(const platform::Color& color);
    virtual float GetForce() const { return projectilPower; }
    void DropAmmo();
    void UpdateLaserScale();
    void Hit(platform::PanGesture& gesture) override;
    // The aim step with this family's limits, steering the platform as it turns.
    void Move(const platform::Vector3& delta);
    using IWeapon::ClampAngle;
    void ClampAngle();
    virtual void Shoot();
    bool IsShooting() const { return _isShooting && ammunition > 0; }

    // What is wrong with a template of this family (names a child or value), empty when fine.
    // Read by the content check, and by an instance on creation: a broken one never fires.
    virtual std::vector<std::string> TemplateProblems() const;
    // False once creation found the template broken (it was logged then).
    bool CanFire() const { return !_broken; }

    // The projectile made by the last shot (null before one, or once it is gone).
    Projectile* lastProjectile() const;
    // Shots fired since creation.
    int shots() const { return _shots; }

protected:
    // Fires one copy of `model` from the muzzle with `force` along its forward axis; returns it.
    Projectile* Fire(platform::GameObject* model, float force);
    void RecoilSkin(float halfDuration);
    void ShakeCamera();
    void SetCarRotate(bool value);
    // The family's finger: while it is down the weapon is held on and turned by its movement; when
    // it lifts the weapon stops and the car turns freely again. True for that lift (the update on
    // which the charged weapons release their shot).
    bool AimGesture(platform::PanGesture& gesture);
    // Hides the shown projectile now and shows it again `delay` seconds later.
    void ReloadShownAfter(float delay);
    virtual void PlayShotSound(const std::string& song, float volume, float pitch, const std::string& key, float interval);

    bool _broken = false;

private:
    void PlayFiringSound();

    platform::Ref<Projectile> _lastProjectile;
    int _shots = 0;
};

}  // namespace Tavrin
