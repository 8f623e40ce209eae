#pragma once
// The no-network overlay of the home screen: hidden on creation, then, at every check, shown
// exactly while the device has no network (platform::Reachability, which --offline forces off),
// so it goes away by itself in the first check after the connection returns. The game checks
// every frame while it is home and no full-screen ad is up.
#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class NoInternetManager : public BaseManager {
    WY_COMPONENT(NoInternetManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<NoInternetManager>& t);

    // The overlay object (its look is the scene's).
    platform::Ref<platform::GameObject> canvas;
    int checks = 0;

    void Awake() override;
    void CheckInternet();
};

}  // namespace Tavrin::Mosskit
