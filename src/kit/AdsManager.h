#pragma once
// Advertising: interstitials, rewarded videos and the banner arrive with the ad work. Until then no
// ad is ever on screen.
#include "platform/scene/Behaviour.h"

namespace Tavrin::Mosskit {

class AdsManager : public platform::Behaviour {
    WY_COMPONENT(AdsManager, platform::Behaviour)
public:
    // True while a full-screen ad covers the game (its time scale is 0 then).
    bool IsInterstitialOrRewardedVisible() const { return _fullScreenVisible; }

private:
    bool _fullScreenVisible = false;
};

}  // namespace Tavrin::Mosskit
