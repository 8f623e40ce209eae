#pragma once
// The coin counter, always visible. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class MenuCoin : public QXBehaviour {
    WY_COMPONENT(MenuCoin, QXBehaviour)
};

}  // namespace Tavrin
