#include "weapons/ProjectilOnWeapon.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ProjectilOnWeapon)

}  // namespace Tavrin
