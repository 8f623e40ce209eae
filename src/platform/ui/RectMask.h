#pragma once
// Clips everything below its object to its rectangle (the screen-aligned bounds of it): drawing
// and touches alike. A scroll view's viewport carries one so off-page tiles neither show nor block.
#include "platform/scene/Behaviour.h"

namespace platform {

class RectMask : public Behaviour {
    WY_COMPONENT(RectMask, Behaviour)
};

}  // namespace platform
