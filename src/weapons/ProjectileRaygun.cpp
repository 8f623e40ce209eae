#include "weapons/ProjectileRaygun.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(ProjectileRaygun)

}  // namespace Tavrin
