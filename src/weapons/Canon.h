#pragma once
// The projectile family (cannons, crossbows, bullet pistols): fires a physical copy of its loaded
// projectile every attackSpeed seconds while the trigger is held.
#include "weapons/IWeapon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class Canon : public IWeapon {
    WY_COMPONENT(Canon, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;
    static constexpr float MAX_Y_ANGLE = 20.0f;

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
};

}  // namespace Tavrin
