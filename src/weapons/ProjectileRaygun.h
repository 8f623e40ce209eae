#pragma once
// Carried by a ray-gun projectile: the part it first strikes (when its weapon accepts it) loses
// every hit point it has left, swells and shrinks to nothing, and the projectile is gone.
#include "core/QXBehaviour.h"

namespace platform {
struct Collision;
}

namespace Tavrin {

class Projectile;

class ProjectileRaygun : public QXBehaviour {
    WY_COMPONENT(ProjectileRaygun, QXBehaviour)
public:
    static constexpr float SWELL_SCALE = 1.2f;
    static constexpr float SWELL_DURATION = 0.4f;
    static constexpr float VANISH_DURATION = 0.4f;

    void CustomCollision(const platform::Collision& collision, Projectile* projectile);
};

}  // namespace Tavrin
