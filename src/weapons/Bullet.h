#pragma once
// A test projectile of the desktop shooting range: launched along its forward axis by the shooter,
// it flies on its rigid body and removes itself after killTime seconds. Contacts do nothing.
#include <cstdint>

#include "platform/scene/Behaviour.h"

namespace Tavrin {

// How a test projectile's power is meant to combine with what it strikes.
enum class ShotType { NORMAL = 0, ADDITIVE = 1 };

class Bullet : public platform::Behaviour {
    WY_COMPONENT(Bullet, platform::Behaviour)
public:
    static constexpr float SPEED_BY_FORCE = 10.0f;  // launch speed per unit of force, m/s

    static void Reflect(platform::TypeBuilder<Bullet>& t);

    ShotType shotType = ShotType::NORMAL;
    float killTime = 3.0f;  // seconds of flight left

    // Stores the type and launches the body: a velocity change of forward × 10 × force.
    void Shoot(int32_t force, ShotType type);

    void Update() override;
};

}  // namespace Tavrin
