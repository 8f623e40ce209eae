#include "ui/MenuCoin.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(MenuCoin)

}  // namespace Tavrin
