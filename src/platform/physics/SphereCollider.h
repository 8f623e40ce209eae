#pragma once
// A sphere collider of `radius` around `center`; the radius scales with the largest scale axis.
#include "platform/physics/Collider.h"

namespace platform {

class SphereCollider : public Collider {
    WY_COMPONENT(SphereCollider, Collider)
public:
    static void Reflect(TypeBuilder<SphereCollider>& t);

    Vector3 center;
    float radius = 0.5f;

protected:
    void Describe(ShapeRequest& request) const override;
};

}  // namespace platform
