#pragma once
// An object thrown by a ThrowWeapon (a knife, an axe, a grenade). It flies a jump arc to the
// target and becomes a physical body when the arc ends or when it touches something. Only its
// first contact damages: the struck part (when the weapon accepts it) takes the weapon's damage
// through the car; then a blade-like object sticks (and later leaves with its part, or pops off a
// part it may not damage), and anything else falls and is cleaned up like debris.
#include <cstdint>

#include "core/QXBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace platform {
struct Collision;
class Collider;
}  // namespace platform

namespace Tavrin {

class ThrowWeapon;
class DestructibleElement;

class ThrowProjectile : public QXBehaviour {
    WY_COMPONENT(ThrowProjectile, QXBehaviour)
public:
    static constexpr float CLAMP_TIME = 2.0f;  // seconds after the throw the speed limit ends
    static constexpr float CLAMP_SPEED = 4.0f;
    static constexpr float CLAMP_ABOVE_SQR = 4.0f;
    static constexpr float ARC_END_IMPULSE = 2.0f;
    static constexpr float STICK_DURATION = 0.12f;
    static constexpr float RAY_LENGTH = 120.0f;
    static constexpr float RAY_BACK_OFF = 0.5f;
    static constexpr float HIT_FX_HEIGHT = 0.1f;
    static constexpr float HIT_FX_LIFETIME = 1.0f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;
    static constexpr float ARC_SKIN = 0.02f;  // how far ahead of its centre the arc looks for a touch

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
    platform::Ref<platform::HitPainter> hitPainter;
    platform::Ref<ThrowWeapon> _weapon;  // the weapon that threw it
    platform::Ref<platform::GameObject> _skin;  // descendant "Skin"
    platform::Ref<platform::Rigidbody> _rb;
    bool _clampVelocity = true;  // speed limited after the first contact
    bool _used = false;  // the first contact has been handled
    bool _isThrow = false;
    int32_t damage = 0;  // small-glass damage; struck parts take the weapon's damage
    platform::Vector3 pos;  // where the throw started

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroyNotQuitting() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnTriggerEnter(platform::Collider* other) override;

    void Throw(const platform::Vector3& position);
    DestructibleElement* CarCollision(const platform::Collision& collision);
    void OtherCollision(const platform::Collision& collision, DestructibleElement* element);
    void Hit(const platform::Vector3& position);

    // "" while flying, then "stuck", "popped" or "dropped".
    const std::string& outcome() const { return _outcome; }
    bool countedHit() const { return _counted; }

private:
    void Outcome(const char* what);
    void ArcEnded();
    // The pivot the arc was flown in goes once nothing is left in it.
    void ReleasePivot();

    platform::Ref<platform::GameObject> _pivot;
    // While the arc flies, the body is kinematic and the engine reports no touch with the car's
    // (static) parts, so the arc checks the way it flew each frame itself.
    bool _inArc = false;
    platform::Vector3 _arcFrom;

    platform::Tween _arc;
    std::string _outcome;
    bool _counted = false;
};

}  // namespace Tavrin
