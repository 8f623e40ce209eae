/*
 * Makes the tyre override and its on-off flag known to reflection by name; there is no behaviour
 * here.
 */
#include "destruction/CustomCarValue.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(CustomCarValue)

void CustomCarValue::Reflect(platform::TypeBuilder<CustomCarValue>& t) {
    t.Field("useOverWriteUnflateTireValue", &CustomCarValue::useOverWriteUnflateTireValue)
        .Field("overWriteUnflateTireValue", &CustomCarValue::overWriteUnflateTireValue);
}

}  // namespace Tavrin
