/*
 * Exposes a box's centre and size as named fields and copies them into shape requests.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(BoxCollider)

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}

void BoxCollider::Describe(ShapeRequest& request) const {
    request.kind = ShapeKind::Box;
    request.center = center;
    // Full edge lengths in local space, not yet halved or scaled.
    request.size = size;
}

}  // namespace platform
