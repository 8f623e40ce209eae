#include "weapons/TntBehaviour.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(TntBehaviour)

void TntBehaviour::Reflect(platform::TypeBuilder<TntBehaviour>& t) {
    t.Field("damage", &TntBehaviour::damage)
        .Field("fxExplode", &TntBehaviour::fxExplode)
        .Field("canHit", &TntBehaviour::canHit)
        .Field("speed", &TntBehaviour::speed);
}

}  // namespace Tavrin
