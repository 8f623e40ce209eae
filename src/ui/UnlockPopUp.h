#pragma once
// The weapon unlock pop-up. Its content and behaviour arrive with the interface work; the operations the controller
// calls are here already.
#include "core/QXBehaviour.h"

namespace Tavrin {

class UnlockPopUp : public QXBehaviour {
    WY_COMPONENT(UnlockPopUp, QXBehaviour)
};

}  // namespace Tavrin
