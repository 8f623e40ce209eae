#pragma once
// The paint texture of one material slot of its object's renderer: made when the object's
// Paintable activates (or on Apply), as a copy of the slot material's picture, or plain white when
// the material has none (held as one colour until the first mark), and put on that material as its
// picture. Marks are stamped into it.
//
// A texture made at the object's texel density (white, or a small picture scaled up) has no mip
// chain, so that a mark uploads only its rectangle; a copy of a larger picture keeps the picture's.
//
// Give the slot a MaterialCloner too: without one the paint texture goes on the shared material
// and every object drawn with it shows the marks. Removing the component puts the material's own
// picture back.
#include <memory>

#include "platform/math/Vector2.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {

struct PaintBrush;

class PaintableTexture : public Behaviour {
    WY_COMPONENT(PaintableTexture, Behaviour)
public:
    static void Reflect(TypeBuilder<PaintableTexture>& t);

    // Paint textures of untextured materials get about this many pixels per metre of the object's
    // largest side, as a power of two within these bounds.
    static constexpr float TEXELS_PER_METRE = 128.0f;
    static constexpr int MIN_AUTO_RESOLUTION = 64;
    static constexpr int MAX_AUTO_RESOLUTION = 512;
    static constexpr int MAX_RESOLUTION = 4096;

    // The renderer's material slot (an index into its materials).
    int slot = 0;
    // Side of the texture in pixels when it starts white or from a smaller picture (which is scaled
    // up to it); 0 sizes it from the object (above). At most MAX_RESOLUTION.
    int resolution = 0;

    // Makes the texture on first call and puts it on the slot's material (again when the slot's
    // material changed since). False when the object has no renderer or no such slot.
    bool Apply();
    // Stamps `brush` at `uv`; `extent` is the mark's size in texture space (PaintBrush::Stamp).
    // False before Apply or when nothing was painted.
    bool Paint(const PaintBrush& brush, const Vector2& uv, const Vector2& extent);

    // The paint texture (null before Apply).
    Texture* texture() const { return _texture.get(); }
    // The material it is on (null before Apply).
    Material* material() const { return _material.get(); }

    void OnDestroy() override;

private:
    std::shared_ptr<Texture> MakeTexture(const std::shared_ptr<Texture>& source, const MeshRenderer& renderer) const;
    int AutoResolution(const MeshRenderer& renderer) const;

    std::shared_ptr<Texture> _texture;
    std::shared_ptr<Material> _material;
    std::shared_ptr<Texture> _source;
};

}  // namespace platform
