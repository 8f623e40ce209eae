#pragma once
// Base of the components that place their children: the renderer (and every frame's LateUpdate)
// asks each active one to Rebuild, parents first.
#include "platform/scene/Behaviour.h"

namespace platform {

class LayoutGroup : public Behaviour {
    WY_COMPONENT(LayoutGroup, Behaviour)
public:
    virtual void Rebuild() {}
    void LateUpdate() override { Rebuild(); }
};

}  // namespace platform
