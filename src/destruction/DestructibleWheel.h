#pragma once
// One wheel of a car: the tyre object under its mount, with the rim ("Metal") as a child. The
// template sets where the tyre's flat line lies and the rim's radius; going flat, bursting and
// being knocked off come with the wheel behaviour.
#include "core/QXBehaviour.h"

namespace Tavrin {

class DestructibleWheel : public QXBehaviour {
    WY_COMPONENT(DestructibleWheel, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<DestructibleWheel>& t);

    // Height of the flat tyre's flat line, in the tyre's own units (below its centre: negative).
    float deflatedTire = 0.0f;
    // Radius of the rim; places the smoke of a flat tyre.
    float metalHeight = 0.25f;
};

}  // namespace Tavrin
