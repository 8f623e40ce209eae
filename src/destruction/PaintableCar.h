#pragma once
// Prepares one car part for paint marks. On creation it drops whatever painting set-up the part
// carried (a copied part brings its original's along); the first frame it runs it gives the part a
// paintable with, for every material slot of its renderer, a private copy of the slot's material
// and a paint texture, and activates it. Weapons' painters then mark the part where shots land.
#include "platform/scene/Behaviour.h"

namespace Tavrin {

class PaintableCar : public platform::Behaviour {
    WY_COMPONENT(PaintableCar, platform::Behaviour)
public:
    void Awake() override;
    void Start() override;
};

}  // namespace Tavrin
