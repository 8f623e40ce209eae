#pragma once
// The first level's start screen: the title over the first car, turning on its platform, the play
// button that starts the level, and the settings button.
#include "ui/AMenu.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"

namespace Tavrin {

class MenuBegin : public AMenu {
    WY_COMPONENT(MenuBegin, AMenu)
public:
    static void Reflect(platform::TypeBuilder<MenuBegin>& t);
    platform::Ref<platform::Button> bSettings;
    platform::Ref<platform::Button> bPlay;

    void Awake() override;
    // Shows the screen and the cross-promotion box.
    void Display() override;
    void Hide() override;
};

}  // namespace Tavrin
