/*
 * Switches an inactive object back on when its component is destroyed, after the base class's
 * shutdown step.
 */
#include "weapons/ProjectilOnWeapon.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ProjectilOnWeapon)

void ProjectilOnWeapon::OnDestroy() {
    QXBehaviour::OnDestroy();
    if (platform::GameObject* o = gameObject(); o && !o->activeSelf()) o->SetActive(true);
}

}  // namespace Tavrin
