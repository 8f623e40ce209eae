#pragma once
// The victory screen. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class MenuWin : public QXBehaviour {
    WY_COMPONENT(MenuWin, QXBehaviour)
public:
    // Shows the screen.
    void Display();
    void Hide();
};

}  // namespace Tavrin
