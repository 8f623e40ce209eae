#pragma once
// A capsule collider: a cylinder with half-sphere caps along one local axis (`direction` 0 = X,
// 1 = Y, 2 = Z); `height` is end to end, caps included (a height below twice the radius is a sphere).
#include "platform/physics/Collider.h"

namespace platform {

class CapsuleCollider : public Collider {
    WY_COMPONENT(CapsuleCollider, Collider)
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t);

    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

protected:
    void Describe(ShapeRequest& request) const override;
};

}  // namespace platform
