#pragma once
// The home screen with the garage. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class MenuHome : public QXBehaviour {
    WY_COMPONENT(MenuHome, QXBehaviour)
public:
    // Shows the screen.
    void Display();
    void Hide();
};

}  // namespace Tavrin
