/*
 * Checks the body every frame and wakes it if it sleeps, except while an interstitial or rewarded
 * advert is visible.
 */
#include "core/StopSleep.h"

#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(StopSleep)

void StopSleep::Awake() {
    QXBehaviour::Awake();
    _rb = GetComponent<platform::Rigidbody>();
}

void StopSleep::Update() {
    Mosskit::QXManager* kit = qxManager();
    // Without a kit or adverts manager, the wake-up still happens.
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    if (_rb && _rb->IsSleeping()) _rb->WakeUp();
}

}  // namespace Tavrin
