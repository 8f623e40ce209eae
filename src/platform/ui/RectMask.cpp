/*
 * Registers RectMask, a marker component with no fields or logic of its own.
 */
#include "platform/ui/RectMask.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(RectMask)

}  // namespace platform
