/*
 * Publishes a capsule's centre, radius, height and axis to reflection and copies them unchanged
 * into a shape request.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(CapsuleCollider)

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

// Nothing is clamped here: the height still includes both caps, and a negative size passes through
// as it is.
void CapsuleCollider::Describe(ShapeRequest& request) const {
    request.kind = ShapeKind::Capsule;
    request.center = center;
    request.radius = radius;
    request.height = height;
    request.axis = direction;
}

}  // namespace platform
