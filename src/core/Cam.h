#pragma once
// The game camera's controller. Its moves, shakes and lens settings arrive with the camera work.
#include "core/QXBehaviour.h"

namespace Tavrin {

class Cam : public QXBehaviour {
    WY_COMPONENT(Cam, QXBehaviour)
};

}  // namespace Tavrin
