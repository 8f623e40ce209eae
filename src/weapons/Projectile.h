#pragma once
// A projectile fired by the cannon family. Only its first contact is handled: a part its weapon
// accepts is damaged and pays coins; then the projectile sticks (in the part when its weapon says
// so, in the turntable or the ground always) or keeps bouncing under the turntable. Loose ones are
// cleaned up like broken parts; stuck detachable ones fall with their part.
#include <cstdint>
#include <string>

#include "core/QXBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "weapons/Canon.h"

namespace platform {
struct Collision;
class Collider;
}  // namespace platform

namespace Tavrin {

class DestructibleElement;
class DetachableObject;

class Projectile : public QXBehaviour {
    WY_COMPONENT(Projectile, QXBehaviour)
public:
    static constexpr float PROJECTILE_STRENGTH_PHYSYC = 100.0f;
    static constexpr float PROJECTILE_STRENGTH_ANIMATION = 0.0f;
    static constexpr float LIFE_TIME = 6.0f;  // seconds
    static constexpr float STICK_DEPTH = 0.5f;  // in units of its own length (local z)
    static constexpr float STICK_DURATION = 0.12f;
    static constexpr float HIT_FX_HEIGHT = 0.1f;
    static constexpr float HIT_FX_LIFETIME = 1.0f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;

    static void Reflect(platform::TypeBuilder<Projectile>& t);

    bool used = false;  // the first contact has been handled
    platform::Ref<Canon> weapon;  // the weapon that fired it
    bool foceDestroy = false;  // destroyed on any contact
    bool detachable = false;  // once stuck, falls with the part it struck
    platform::Ref<platform::GameObject> fxHit;  // hit effect carried by the projectile
    platform::Ref<platform::GameObject> fx;  // flight effect
    int32_t damage = 0;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void Init(Canon* firedBy);
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnTriggerEnter(platform::Collider* other) override;
    void ManageCollision(const platform::Collision& collision);
    void Hit(const platform::Vector3& position, Game* controller);

    // Where the first contact left it: "" (still flying), "stuck" or "bounced".
    const std::string& outcome() const { return _outcome; }

    static platform::Vector3 ContactPoint(const platform::Collision& collision, const platform::Vector3& fallback);
    static void HeavyVibration();

private:
    void Stick(platform::GameObject* touched, const platform::Vector3& point, bool onPlatform, bool onGround);

    std::string _outcome;
    bool _dropped = false;
    // Where the last physics step left it: the way since is checked for spectators it passed.
    platform::Vector3 _lastPosition;
    bool _hasLastPosition = false;
};

}  // namespace Tavrin
