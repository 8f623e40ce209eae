#pragma once
// Per-car settings that differ from the class defaults; for now the flat line of this car's tyres
// (a wheel that sets its own still wins).
#include "core/QXBehaviour.h"

namespace Tavrin {

class CustomCarValue : public QXBehaviour {
    WY_COMPONENT(CustomCarValue, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<CustomCarValue>& t);

    bool useOverWriteUnflateTireValue = false;
    float overWriteUnflateTireValue = -0.15f;
};

}  // namespace Tavrin
