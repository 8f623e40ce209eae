#pragma once
// Base of everything the interface draws: a colour, whether it catches touches, and the geometry
// it gives the batcher. The drawn colour is color x tint (a button's state) x the canvas groups'
// alpha above it.
#include "platform/math/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Rect.h"

namespace platform {

class RectTransform;
class Texture;
class UiMesh;

// What the renderer knows when it asks for geometry.
struct UiDrawContext {
    float canvasScale = 1.0f;  // screen pixels per reference pixel (text rasterises at this size)
    float alpha = 1.0f;  // from the canvas groups above
};

class Graphic : public Behaviour {
    WY_COMPONENT(Graphic, Behaviour)
public:
    static void Reflect(TypeBuilder<Graphic>& t);

    Color color = Color::white();
    bool raycastTarget = true;

    float alpha() const { return color.a; }
    void SetAlpha(float value) { color.a = value; }
    // Multiplied into the colour when drawing; buttons set it, authors never do.
    const Color& tint() const { return _tint; }
    void SetTint(const Color& value) { _tint = value; }
    Color DrawColor(const UiDrawContext& context) const;

    RectTransform* rectTransform() const;
    // Appends the geometry for `rect` (local space, reference pixels) to the mesh.
    virtual void PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) = 0;

private:
    Color _tint = Color::white();
};

}  // namespace platform
