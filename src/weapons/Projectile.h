#pragma once
// A projectile fired by the cannon family; only its first contact is handled.
#include <cstdint>

#include "core/QXBehaviour.h"
#include "weapons/Canon.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class Projectile : public QXBehaviour {
    WY_COMPONENT(Projectile, QXBehaviour)
public:
    static constexpr float PROJECTILE_STRENGTH_PHYSYC = 100.0f;
    static constexpr float PROJECTILE_STRENGTH_ANIMATION = 0.0f;
    static constexpr float LIFE_TIME = 6.0f;  // seconds

    static void Reflect(platform::TypeBuilder<Projectile>& t);

    bool used = false;  // the first contact has been handled
    platform::Ref<Canon> weapon;  // the weapon that fired it
    bool foceDestroy = false;  // destroyed on any contact
    bool detachable = false;  // once stuck, falls with the part it struck
    platform::Ref<platform::GameObject> fxHit;  // hit effect carried by the projectile
    platform::Ref<platform::GameObject> fx;  // flight effect
    int32_t damage = 0;
};

}  // namespace Tavrin
