#pragma once
// Throws a copy of its projectile template along a jump arc to the point under the finger, once
// per attackSpeed while the finger is down (see ThrowProjectile for what happens at the far end).
#include <string>
#include <vector>

#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"
#include "weapons/IWeapon.h"
#include "weapons/ThrowProjectile.h"

namespace Tavrin {

class ThrowWeapon : public IWeapon {
    WY_COMPONENT(ThrowWeapon, IWeapon)
public:
    static constexpr float RAY_LENGTH = 100.0f;
    static constexpr float SKIN_SHOW_TIME = 0.05f;  // the hand is empty right after a throw
    static constexpr float VIBRATION_INTERVAL = 0.03f;

    static void Reflect(platform::TypeBuilder<ThrowWeapon>& t);

    platform::Ref<ThrowProjectile> pfProjectile;  // the template thrown
    platform::Ref<platform::GameObject> weaponSkin;  // first child: the object shown in the hand
    float _cooldown = 0.0f;
    platform::Tween tween;  // held for the hand's animation

    void Awake() override;
    void Update() override;
    void Hit(platform::PanGesture& gesture) override;
    virtual void Shoot(platform::PanGesture& gesture);
    // A copy of the template under the level's trash container, at the "Weapon" object.
    ThrowProjectile* CreateProjectil();
    bool IsShooting() const { return ammunition > 0; }

    // What is wrong with a template of this family (empty when fine): the content check reads it,
    // and an instance that finds its template broken logs once and never throws.
    std::vector<std::string> TemplateProblems() const;
    bool CanFire() const { return !_broken; }
    // Throws made since creation, and the last thrown object (null once it is gone).
    int throws() const { return _throws; }
    ThrowProjectile* lastThrown() const { return _lastThrown.get(); }

private:
    bool _broken = false;
    int _throws = 0;
    platform::Ref<ThrowProjectile> _lastThrown;
};

}  // namespace Tavrin
