#pragma once
// One of the HUD's small stars: lit or unlit, its animator told which.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
}

namespace Tavrin {

class SmallStars : public platform::Behaviour {
    WY_COMPONENT(SmallStars, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<SmallStars>& t);
    // The animator's bool parameter that plays the lit star.
    static inline const char* STARS_ANIMATION = "Stars";

    platform::Ref<platform::Animator> animator;
    platform::Ref<platform::GameObject> enableStar;
    platform::Ref<platform::GameObject> disableStar;

    void Display();
    void Hide();
    void SetActive(bool active);
};

}  // namespace Tavrin
