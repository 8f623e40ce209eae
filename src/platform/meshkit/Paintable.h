#pragma once
// Makes its object paintable: once activated, the object's MaterialCloner and PaintableTexture
// components are set up, and marks can be stamped on the paint texture of each material slot.
//
// Activation: "on start" (the first frame the component runs), "on awake" (when it wakes), or
// manual; Activate() may also be called at any time, and again for components added since.
//
// Marks from raycast hits: the hit's triangle picks the slot (the sub-mesh it belongs to, the
// renderer's last material serving the sub-meshes beyond its materials) and its texture
// coordinate the place. A hit without a triangle (a collider that is not a mesh) has no texture
// coordinate, so it paints nothing.
#include "platform/math/Vector2.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Behaviour.h"

namespace platform {

struct PaintBrush;
class PaintableTexture;

enum class PaintableActivation { OnStart = 0, OnAwake = 1, Manual = 2 };

class Paintable : public Behaviour {
    WY_COMPONENT(Paintable, Behaviour)
public:
    static void Reflect(TypeBuilder<Paintable>& t);

    // Largest share of the texture a mark may cover on either axis; a larger one is scaled down,
    // keeping its shape. A hit on a face that is small in metres but large in texture space (a thin
    // edge) must not flood the whole picture.
    static constexpr float MAX_MARK_EXTENT = 0.25f;
    // Beyond this ratio between a mark's texture-space width and height the face is a strip squeezed
    // into the texture; the mark then takes the smaller size both ways.
    static constexpr float MAX_MARK_STRETCH = 8.0f;

    PaintableActivation activation = PaintableActivation::OnStart;

    void Awake() override;
    void Start() override;

    // Every MaterialCloner of the object first, so that each paint texture lands on this object's own
    // material, then every PaintableTexture. What is set up already stays as it is.
    void Activate();
    bool activated() const { return _activated; }

    // The set-up paint texture of a material slot (the one its material shows), or null.
    PaintableTexture* GetPaintTexture(int slot) const;

    // Stamps `brush` where `hit` struck this object (its collider must sit on this object). True
    // when a mark was drawn.
    bool PaintAt(const PaintBrush& brush, const RaycastHit& hit);
    // Stamps `brush` at `uv` on the paint texture of `slot`, `extent` being the mark's size in
    // texture space.
    bool Paint(const PaintBrush& brush, const Vector2& uv, int slot, const Vector2& extent);

    // The material slot of the renderer that the hit's triangle is drawn with (0 without a triangle).
    int SlotOf(const RaycastHit& hit) const;
    // The texture-space size of a mark `size` metres across at the hit, from the hit triangle's
    // metres per unit of texture coordinate along each axis (the object's scale included); from the
    // collider's size when the triangle cannot tell. Zero for a size that is not positive.
    static Vector2 MarkExtent(const RaycastHit& hit, float size);

private:
    bool _activated = false;
};

}  // namespace platform
