/*
 * Draws one texture as a single quad over the whole rectangle, in the draw colour, and adds
 * nothing when that colour is fully transparent.
 */
#include "platform/ui/RawImage.h"

#include "platform/render/Texture.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/UiMesh.h"

namespace platform {

WY_REGISTER(RawImage)

void RawImage::Reflect(TypeBuilder<RawImage>& t) { t.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect); }

void RawImage::PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) {
    Color c = DrawColor(context);
    if (c.a <= 0.0f) return;
    mesh.SetTexture(texture.get());
    // uvRect stores a size, so the far corner is a sum: (0.25, 0, 0.5, 1) shows u from 0.25 to
    // 0.75.
    mesh.AddQuad(rect.min(), rect.max(), Vector2(uvRect.x, uvRect.y), Vector2(uvRect.x + uvRect.z, uvRect.y + uvRect.w), c);
}

}  // namespace platform
