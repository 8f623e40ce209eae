#pragma once
// The kit's notification service. This platform has no notifications: the permission status is
// empty and there is nothing to delete. A platform that has them schedules
// QXConfig.NotificationsAuto behind the same two operations.
#include <string>

#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class PushNotificationManager : public BaseManager {
    WY_COMPONENT(PushNotificationManager, BaseManager)
public:
    std::string GetStatus() const { return ""; }
    void DeleteNotification(const std::string& /*key*/) {}
};

}  // namespace Tavrin::Mosskit
