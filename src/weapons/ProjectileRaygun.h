#pragma once
// Marks a projectile whose hit makes the struck part swell and vanish at once.
#include "core/QXBehaviour.h"

namespace Tavrin {

class ProjectileRaygun : public QXBehaviour {
    WY_COMPONENT(ProjectileRaygun, QXBehaviour)
};

}  // namespace Tavrin
