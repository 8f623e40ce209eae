#pragma once
// Marks a car part that a blade may cut in two. Nothing is authored on it: the cut itself (the
// plane, the two pieces thrown away) comes with the slicing work.
#include "core/QXBehaviour.h"

namespace Tavrin {

class CarSlicer : public QXBehaviour {
    WY_COMPONENT(CarSlicer, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<CarSlicer>& t);
};

}  // namespace Tavrin
