#include "destruction/DestructibleWheel.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DestructibleWheel)

void DestructibleWheel::Reflect(platform::TypeBuilder<DestructibleWheel>& t) {
    t.Field("deflatedTire", &DestructibleWheel::deflatedTire).Field("metalHeight", &DestructibleWheel::metalHeight);
}

}  // namespace Tavrin
