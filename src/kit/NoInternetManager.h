#pragma once
// The connectivity check behind the home screen; its overlay arrives with the connectivity work.
#include "platform/scene/Behaviour.h"

namespace Tavrin::Mosskit {

class NoInternetManager : public platform::Behaviour {
    WY_COMPONENT(NoInternetManager, platform::Behaviour)
public:
    void CheckInternet();
    int checks = 0;
};

}  // namespace Tavrin::Mosskit
