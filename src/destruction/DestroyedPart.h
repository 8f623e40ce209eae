#pragma once
// Debris: a loose object that left the car (a door, a glass piece, a wheel, a projectile, a coin).
// Once it comes to rest on the ground (or, when asked, on the platform) its body is frozen a little
// later, and debris that is meant to vanish then shrinks away.
//
// Debris can also come to rest on something else, a part of the car (a glass piece inside it, a
// bounced shot on the roof): neither ground nor platform ever settles it, so it would stay a free
// body, carried round by the turning car, for the rest of the level. Once it has held still against
// that support for REST_SETTLE_DELAY seconds it is frozen there the same way (without the trash
// container: it keeps turning with the car), and it is let go again, falling, when the support moves
// away from under it. Debris lying on the platform without activateOnPlatform stays free, as before,
// up to MAX_FREE_DEBRIS free pieces in the scene: past that, a piece held still on the platform is
// frozen there too (it turns with the platform as it did lying on it), so that the free bodies of a
// level stay bounded however many hits shed debris.
#include "core/QXBehaviour.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
struct Collision;
class Rigidbody;
}

namespace Tavrin {

class DestroyedPart : public QXBehaviour {
    WY_COMPONENT(DestroyedPart, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<DestroyedPart>& t);

    // Name of the scenery's turning platform and tag of its ground.
    static inline const char* PLATFORM_NAME = "platform";
    static inline const char* GROUND_TAG = "Ground";
    // Seconds between coming to rest and the body being frozen.
    static constexpr float PLATFORM_SETTLE_DELAY = 2.0f;
    static constexpr float GROUND_SETTLE_DELAY = 5.0f;
    static constexpr float SHRINK_DURATION = 0.5f;
    // Held still against a support this long (moved no more than REST_DRIFT metres and turned no more
    // than REST_TURN degrees relative to it in any REST_SAMPLE seconds), debris is frozen on it.
    static constexpr float REST_SETTLE_DELAY = 1.0f;
    static constexpr float REST_SAMPLE = 0.5f;
    static constexpr float REST_DRIFT = 0.01f;
    static constexpr float REST_TURN = 2.0f;
    static constexpr int MAX_FREE_DEBRIS = 16;
    // Debris still in a continuous collision mode (a bounced projectile's) DISCRETE_AFTER seconds
    // after it first touched something goes on in discrete mode at its next touch slower than
    // DISCRETE_BELOW_SPEED (m/s): too slow to pass through a surface in a step, it meets the car's
    // coarse twins then instead of every triangle. Later than any continuous moment a weapon or a
    // part gives its own debris.
    static constexpr float DISCRETE_AFTER = 1.0f;
    static constexpr float DISCRETE_BELOW_SPEED = 2.0f;

    DestroyedPart();
    ~DestroyedPart() override;
    // Debris in play that has not come to rest (its body free).
    static int FreeDebrisCount();

    // Coming to rest on the platform counts, not only on the ground.
    bool activateOnPlatform = false;
    // Shrink and vanish once frozen.
    bool destroyOnActivate = false;

    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnCollisionStay(const platform::Collision& collision) override;
    // Lets frozen debris go when its support moves away from under it.
    void Update() override;

    // Freezes the body (kinematic, no gravity); shrinks and destroys the object when destroyOnActivate.
    void RemoveRb();
    // Drops the pending settle call and routines and destroys the object now.
    void DestroyMe();

    bool onGround() const { return _onGround; }
    // Frozen on a support that is neither ground nor platform.
    bool restingOnSupport() const { return _frozenOnSupport; }

private:
    void Touch(const platform::Collision& collision);
    // Discrete from now on when it touches something slowly, a while after its first touch.
    void SlowTouch();
    // Watches it against a support (neither ground nor platform) and freezes it there once still.
    void RestOn(platform::Transform* support, bool platform);
    void FreezeOnSupport();
    // Where the support stands relative to this object's parent.
    void SupportPose(platform::Vector3& position, platform::Quaternion& rotation) const;
    // Its body, looked up once found.
    platform::Rigidbody* Body();

    bool _onGround = false;
    platform::Ref<platform::Rigidbody> _body;
    platform::Ref<platform::Transform> _support;
    platform::Vector3 _restPosition;  // this object in the support's frame at the last sample
    platform::Quaternion _restRotation;
    float _stillSince = 0.0f;
    float _sampledAt = 0.0f;
    float _supportTouched = -1.0f;  // game time of the last contact with the support
    float _platformTouched = -1.0f;  // game time of the last contact with the platform
    float _firstTouched = -1.0f;  // game time of the first contact with anything
    bool _frozenOnSupport = false;
    platform::Vector3 _supportPosition;  // the support relative to this object's parent when frozen
    platform::Quaternion _supportRotation;
};

}  // namespace Tavrin
