#pragma once
// Debris: a loose object that left the car (a door, a glass piece, a wheel, a projectile, a coin).
// Once it comes to rest on the ground (or, when asked, on the platform) its body is frozen a little
// later, and debris that is meant to vanish then shrinks away.
#include "core/QXBehaviour.h"

namespace platform {
struct Collision;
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

    // Coming to rest on the platform counts, not only on the ground.
    bool activateOnPlatform = false;
    // Shrink and vanish once frozen.
    bool destroyOnActivate = false;

    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnCollisionStay(const platform::Collision& collision) override;

    // Freezes the body (kinematic, no gravity); shrinks and destroys the object when destroyOnActivate.
    void RemoveRb();
    // Drops the pending settle call and routines and destroys the object now.
    void DestroyMe();

    bool onGround() const { return _onGround; }

private:
    void Touch(const platform::Collision& collision);

    bool _onGround = false;
};

}  // namespace Tavrin
