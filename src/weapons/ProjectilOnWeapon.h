#pragma once
// Marks the model of the loaded projectile shown on a weapon. When it is destroyed its object is
// switched on first, so whatever hangs under it goes through its own shutdown.
#include "core/QXBehaviour.h"

namespace Tavrin {

class ProjectilOnWeapon : public QXBehaviour {
    WY_COMPONENT(ProjectilOnWeapon, QXBehaviour)
public:
    void OnDestroy() override;
};

}  // namespace Tavrin
