#include "ui/UnlockPopUp.h"

#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(UnlockPopUp)

}  // namespace Tavrin
