#pragma once
// The first level's start screen. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class MenuBegin : public QXBehaviour {
    WY_COMPONENT(MenuBegin, QXBehaviour)
public:
    // Shows the screen.
    void Display();
    void Hide();
};

}  // namespace Tavrin
