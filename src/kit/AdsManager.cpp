#include "kit/AdsManager.h"

#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
WY_REGISTER(AdsManager)
}  // namespace Tavrin::Mosskit
