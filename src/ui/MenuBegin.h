#pragma once
// The first level's start screen. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"

namespace Tavrin {

class MenuBegin : public QXBehaviour {
    WY_COMPONENT(MenuBegin, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<MenuBegin>& t);
    platform::Ref<platform::Button> bSettings;
    platform::Ref<platform::Button> bPlay;

    void Awake() override;
    // Shows the screen.
    void Display();
    void Hide();
};

}  // namespace Tavrin
