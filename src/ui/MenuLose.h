#pragma once
// The lose screen: its retry button goes back home. No level can be lost, so no state shows it;
// the controller hides it with the others.
#include "ui/AMenu.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"

namespace Tavrin {

class MenuLose : public AMenu {
    WY_COMPONENT(MenuLose, AMenu)
public:
    static void Reflect(platform::TypeBuilder<MenuLose>& t);
    platform::Ref<platform::Button> bRetry;

    void Awake() override;
};

}  // namespace Tavrin
