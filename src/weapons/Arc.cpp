#include "weapons/Arc.h"

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(Arc)

void Arc::Reflect(platform::TypeBuilder<Arc>& t) {
    t.Field("projectilPowerMax", &Arc::projectilPowerMax)
        .Field("skinnedMeshRenderer", &Arc::skinnedMeshRenderer);
}

}  // namespace Tavrin
