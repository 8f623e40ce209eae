/*
 * Turns a hit into a paint mark by finding the Paintable on the struck collider's object and
 * handing it the brush and the hit. PaintFromCamera first casts a ray of its own towards the hit
 * point and tries to paint what that meets. If this fails at any step, it falls back to PaintAt
 * with the original hit.
 */
#include "platform/meshkit/HitPainter.h"

#include <algorithm>

#include "platform/meshkit/Paintable.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {

WY_REGISTER(HitPainter)

void HitPainter::Reflect(TypeBuilder<HitPainter>& t) { t.Field("brush", &HitPainter::brush); }

namespace {
Paintable* PaintableOf(const RaycastHit& hit) {
    // A hit may outlive its collider, so a missing or destroyed one gives null here instead of
    // being asked for its object.
    GameObject* go = hit.collider && !hit.collider->IsDestroyed() ? hit.collider->gameObject() : nullptr;
    return go ? go->GetComponent<Paintable>() : nullptr;
}
}  // namespace

bool HitPainter::PaintAt(const RaycastHit& hit) {
    if (!enabled()) return false;
    Paintable* paintable = PaintableOf(hit);
    return paintable && paintable->PaintAt(brush, hit);
}

bool HitPainter::PaintFromCamera(const Camera* camera, const RaycastHit& hit) {
    if (!enabled()) return false;
    GameObject* struck = hit.collider && !hit.collider->IsDestroyed() ? hit.collider->gameObject() : nullptr;
    if (camera && !camera->IsDestroyed() && struck && struck->scene()) {
        const Vector3 from = camera->transform()->position();
        const Vector3 toHit = hit.point - from;
        const float distance = toHit.magnitude();
        // Any closer and there is no usable direction to cast along. At a distance of 10 the ray
        // reaches 10.1; at 2 the 0.05 minimum wins, giving 2.05.
        if (distance > 1e-4f) {
            // A little past the point, so that the surface it lies on is met.
            const float reach = distance + std::max(0.05f, 0.01f * distance);
            RaycastHit seen;
            if (struck->scene()->GetSystem<PhysicsWorld>().Raycast(Ray(from, toHit), seen, reach) && PaintableOf(seen) &&
                PaintAt(seen))
                return true;
        }
    }
    return PaintAt(hit);
}

}  // namespace platform
