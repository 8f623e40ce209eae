#pragma once
// The weapon picker. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class UIItemMenu : public QXBehaviour {
    WY_COMPONENT(UIItemMenu, QXBehaviour)
public:
    // Shows the screen.
    void Display();
    // Reloads every weapon tile and refills the held weapon's ammunition.
    void ReloadItems();
    int reloadCount = 0;
};

}  // namespace Tavrin
