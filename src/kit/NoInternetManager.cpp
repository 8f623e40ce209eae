#include "kit/NoInternetManager.h"

#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {

WY_REGISTER(NoInternetManager)

void NoInternetManager::CheckInternet() { ++checks; }

}  // namespace Tavrin::Mosskit
