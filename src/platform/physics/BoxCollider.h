#pragma once
// A box collider: `size` on each axis around `center`, in the object's local space.
#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public Collider {
    WY_COMPONENT(BoxCollider, Collider)
public:
    static void Reflect(TypeBuilder<BoxCollider>& t);

    Vector3 center;
    Vector3 size = Vector3::one();

protected:
    void Describe(ShapeRequest& request) const override;
};

}  // namespace platform
