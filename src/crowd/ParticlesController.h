#pragma once
// A coin sprite of the victory screen's shower: it waits a moment hidden, bursts out in a random
// direction, pauses, then flies into the coin counter and credits its value on arrival. The
// victory screen makes them; their values add up to the sale.
#include "core/QXBehaviour.h"

namespace Tavrin {

class ParticlesController : public QXBehaviour {
    WY_COMPONENT(ParticlesController, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<ParticlesController>& t);

    static constexpr float EXPLOSION_MIN_START = 0.4f;
    static constexpr float EXPLOSION_MAX_START = 0.5f;
    static constexpr float EXPLOSION_MIN_SPEED = 0.4f;
    static constexpr float EXPLOSION_MAX_SPEED = 0.5f;
    static constexpr float EXPLOSION_TO_TARGET_TIME = 0.5f;
    static constexpr int EXPLOSION_MIN_RANGE = 100;
    static constexpr int EXPLOSION_MAX_RANGE = 400;  // exclusive
    static constexpr float TARGET_SPEED = 0.5f;
    static constexpr float EXPLOSION_MAX_TIME = EXPLOSION_TO_TARGET_TIME + EXPLOSION_MAX_SPEED + TARGET_SPEED;

    // Coins credited on arrival.
    int32_t value = 0;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    // Particles alive now: the sale is fully paid once none is left.
    static int InFlight() { return _inFlight; }
    void Activate();
    void Effects();

private:
    static inline int _inFlight = 0;
    bool _counted = false;
};

}  // namespace Tavrin
