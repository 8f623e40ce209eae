#include "core/Cam.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {
WY_REGISTER(Cam)
}  // namespace Tavrin
