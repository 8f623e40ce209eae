/*
 * Holds only the registration of LayoutGroup, whose methods are inline in the header.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/scene/Reflect.h"

namespace platform {
WY_REGISTER(LayoutGroup)
}  // namespace platform
