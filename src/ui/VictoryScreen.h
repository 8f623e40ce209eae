#pragma once
// A star-rated result panel: one panel per star count, the one for the stars won shown.
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class VictoryScreen : public platform::Behaviour {
    WY_COMPONENT(VictoryScreen, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<VictoryScreen>& t);
    std::vector<platform::Ref<platform::GameObject>> victoryScreens;

    void Display(int nbEtoile);
    void Hide();
};

}  // namespace Tavrin
