#include "destruction/DestructibleCar.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DestructibleCar)

void DestructibleCar::Reflect(platform::TypeBuilder<DestructibleCar>& t) {
    t.Field("fixId", &DestructibleCar::fixId).Field("price", &DestructibleCar::price)
        .Field("uiDecal", &DestructibleCar::uiDecal)
        .Field("debugHp", &DestructibleCar::debugHp);
}

void DestructibleCar::Destructible() {}

void DestructibleCar::SetHealthPoints() { _ready = true; }

}  // namespace Tavrin
