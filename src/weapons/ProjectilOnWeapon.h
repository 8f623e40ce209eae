#pragma once
// Marks the model of the loaded projectile shown on a weapon.
#include "core/QXBehaviour.h"

namespace Tavrin {

class ProjectilOnWeapon : public QXBehaviour {
    WY_COMPONENT(ProjectilOnWeapon, QXBehaviour)
};

}  // namespace Tavrin
