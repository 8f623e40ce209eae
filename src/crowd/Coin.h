#pragma once
// A physical coin in the scene. It throws itself before its first frame (off the car, or towards
// the platform when a spectator threw it) and, when the level is won, flies to the coin counter
// and credits the car's value per coin.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Rigidbody;
}

namespace Tavrin {

class Coin : public QXBehaviour {
    WY_COMPONENT(Coin, QXBehaviour)
public:
    // The throw, in plain force over one physics step; the template's mass is tuned to these.
    // A spectator's throw, towards the platform: a along the way there, b up.
    static constexpr float SPECTATOR_TOWARDS_MIN = 150.0f;
    static constexpr float SPECTATOR_TOWARDS_MAX = 400.0f;
    static constexpr float SPECTATOR_UP_MIN = 150.0f;
    static constexpr float SPECTATOR_UP_MAX = 300.0f;
    // Seconds after a spectator's throw before the coin is frozen where it lies.
    static constexpr float SPECTATOR_FREEZE_DELAY = 5.0f;
    // A coin shed by the car: up and away from the platform's centre, a and b in this range.
    static constexpr float CAR_FORCE_MIN = 50.0f;
    static constexpr float CAR_FORCE_MAX = 150.0f;
    // The flight to the counter.
    static constexpr float JUMP_ROTATE_DURATION = 0.4f;
    static constexpr float JUMP_DURATION_MIN = 0.5f;
    static constexpr float JUMP_DURATION_MAX = 1.0f;
    static constexpr float JUMP_SCALE = 0.1f;

    platform::Ref<platform::Rigidbody> rb;

    void Awake() override;
    void Start() override;
    // Flies to the coin counter; credits the purse and destroys the coin on arrival.
    void Jump();

    bool isJumping() const { return _jumping; }

private:
    bool _jumping = false;
};

}  // namespace Tavrin
