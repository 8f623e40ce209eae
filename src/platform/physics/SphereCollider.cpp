/*
 * Hands the sphere's local center and unscaled radius to the collider base through Describe(), and
 * exposes both as reflected fields.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(SphereCollider)

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
}

void SphereCollider::Describe(ShapeRequest& request) const {
    request.kind = ShapeKind::Sphere;
    request.center = center;
    request.radius = radius;
}

}  // namespace platform
