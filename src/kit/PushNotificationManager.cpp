/*
 * Registers the notification component; its operations are defined in the header.
 */
#include "kit/PushNotificationManager.h"

#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {

WY_REGISTER(PushNotificationManager)

}  // namespace Tavrin::Mosskit
