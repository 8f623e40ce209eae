#pragma once
// An object thrown by a ThrowWeapon (a knife, an axe, a grenade); only its first contact damages.
#include <cstdint>

#include "core/QXBehaviour.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Ease.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class ThrowWeapon;

class ThrowProjectile : public QXBehaviour {
    WY_COMPONENT(ThrowProjectile, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<ThrowProjectile>& t);

    float strengthAnimation = 0.0f;  // hit animation strength of the struck part
    float lifeTime = 0.0f;  // above 0: removed this many seconds after the throw
    float curvePower = 0.3f;  // height of the arc
    float delay = 0.4f;  // seconds of the arc
    bool deflateTire = false;
    bool invertCurve = false;  // half of the throws lean the other way
    platform::Ease curveEase = platform::Ease::OutQuad;  // easing of the arc
    bool penetrate = false;  // sticks where it lands, else falls
    bool alwaysHit = false;  // impact effect on every first contact
    bool destroySkin = false;  // the "Skin" child is removed at impact
    platform::Ref<platform::GameObject> fxImpactHit;
    platform::Ref<platform::GameObject> fxBoost;  // impact effect while a boost is active
    platform::Ref<ThrowWeapon> _weapon;  // the weapon that threw it
    platform::Ref<platform::GameObject> _skin;  // descendant "Skin"
    platform::Ref<platform::Rigidbody> _rb;
    bool _clampVelocity = true;  // speed limited after the first contact
    bool _used = false;  // the first contact has been handled
    bool _isThrow = false;
    int32_t damage = 0;  // small-glass damage; struck parts take the weapon's damage
};

}  // namespace Tavrin
