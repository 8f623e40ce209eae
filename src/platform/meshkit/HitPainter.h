#pragma once
// A weapon's paint-mark maker: it holds the brush authored on the weapon template and stamps it
// where a shot struck, on the Paintable of the struck collider's object. A disabled painter paints
// nothing.
#include "platform/meshkit/PaintBrush.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class Camera;

class HitPainter : public Behaviour {
    WY_COMPONENT(HitPainter, Behaviour)
public:
    static void Reflect(TypeBuilder<HitPainter>& t);

    PaintBrush brush;

    // Paints at the hit's texture coordinate. True when a mark was drawn; false when the struck
    // object has no paintable set up for the slot hit, or the hit carries no triangle.
    bool PaintAt(const RaycastHit& hit);
    // Paints the surface that `camera` sees at the hit's point: the first surface on the line from
    // the camera to that point, when it can be painted; otherwise (and without a camera) the shot's
    // own hit.
    bool PaintFromCamera(const Camera* camera, const RaycastHit& hit);
};

}  // namespace platform
