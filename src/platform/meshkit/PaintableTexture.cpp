#include "platform/meshkit/PaintableTexture.h"

#include <algorithm>
#include <cmath>

#include "platform/meshkit/PaintBrush.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {

// Nearest-pixel or bilinear read of `source` at pixel position (x, y), clamped or wrapped as the
// source itself would be sampled.
void Sample(const Texture& source, float x, float y, uint8_t out[4]) {
    const int w = source.width(), h = source.height();
    const std::vector<uint8_t>& p = source.pixels();
    const bool repeat = source.wrapMode == WrapMode::Repeat;
    auto fix = [repeat](int i, int n) { return repeat ? ((i % n) + n) % n : std::clamp(i, 0, n - 1); };
    auto at = [&](int px, int py, int c) {
        return static_cast<float>(
            p[(static_cast<size_t>(fix(py, h)) * static_cast<size_t>(w) + static_cast<size_t>(fix(px, w))) * 4 +
                static_cast<size_t>(c)]);
    };
    if (source.filterMode == FilterMode::Point) {
        int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(at(px, py, c));
        return;
    }
    float fx = std::floor(x - 0.5f), fy = std::floor(y - 0.5f);
    float ax = x - 0.5f - fx, ay = y - 0.5f - fy;
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    for (int c = 0; c < 4; ++c) {
        float bottom = at(x0, y0, c) + (at(x0 + 1, y0, c) - at(x0, y0, c)) * ax;
        float top = at(x0, y0 + 1, c) + (at(x0 + 1, y0 + 1, c) - at(x0, y0 + 1, c)) * ax;
        out[c] = static_cast<uint8_t>(std::clamp(bottom + (top - bottom) * ay, 0.0f, 255.0f) + 0.5f);
    }
}

bool Usable(const std::shared_ptr<Texture>& t) {
    return t && t->width() > 0 && t->height() > 0 &&
        t->pixels().size() >= static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4;
}

}  // namespace

WY_REGISTER(PaintableTexture)

void PaintableTexture::Reflect(TypeBuilder<PaintableTexture>& t) {
    t.Field("slot", &PaintableTexture::slot).Field("resolution", &PaintableTexture::resolution);
}

int PaintableTexture::AutoResolution(const MeshRenderer& renderer) const {
    float side = 0.0f;
    if (Mesh* mesh = renderer.drawnMesh()) {
        Vector3 size = mesh->bounds().size();
        Vector3 scale = transform()->lossyScale();
        side = std::max({std::abs(size.x * scale.x), std::abs(size.y * scale.y), std::abs(size.z * scale.z)});
    }
    float wanted = std::isfinite(side) ? side * TEXELS_PER_METRE : 0.0f;
    int resolution = MIN_AUTO_RESOLUTION;
    while (resolution < MAX_AUTO_RESOLUTION && static_cast<float>(resolution) < wanted) resolution *= 2;
    return resolution;
}

std::shared_ptr<Texture> PaintableTexture::MakeTexture(
    const std::shared_ptr<Texture>& source, const MeshRenderer& renderer) const {
    const int wanted = resolution > 0 ? std::min(resolution, MAX_RESOLUTION) : AutoResolution(renderer);
    auto texture = std::make_shared<Texture>();
    // Made at the object's own texel density, the texture is seen at about its size: without a mip
    // chain a mark uploads its rectangle alone instead of rebuilding the chain, and looks the same.
    texture->mipmaps = false;
    if (!Usable(source)) {
        // Opaque white, held as one colour until the first mark: most parts of a level are never
        // painted, and each would otherwise hold its pixels twice (here and on the GPU).
        texture->ResizePlain(wanted, wanted);
        return texture;
    }
    texture->filterMode = source->filterMode;
    texture->wrapMode = source->wrapMode;
    const int sw = source->width(), sh = source->height();
    if (std::max(sw, sh) >= wanted) {
        // A copy of a larger picture may be seen smaller than it is: it samples as the picture did.
        texture->mipmaps = source->mipmaps;
        texture->Resize(sw, sh);
        std::copy_n(source->pixels().begin(), texture->pixels().size(), texture->pixels().begin());
        return texture;
    }
    // A small picture is scaled up by a whole factor, so that a mark covers more than a few pixels
    // while the picture keeps its look.
    const int factor = (wanted + std::max(sw, sh) - 1) / std::max(sw, sh);
    const int w = sw * factor, h = sh * factor;
    texture->Resize(w, h);
    std::vector<uint8_t>& out = texture->pixels();
    const float step = 1.0f / static_cast<float>(factor);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Sample(*source, (static_cast<float>(x) + 0.5f) * step, (static_cast<float>(y) + 0.5f) * step,
                &out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4]);
    texture->MarkModified();
    return texture;
}

bool PaintableTexture::Apply() {
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (!renderer || slot < 0 || slot >= static_cast<int>(renderer->materials.size())) return false;
    std::shared_ptr<Material>& material = renderer->materials[static_cast<size_t>(slot)];
    if (!material) material = std::make_shared<Material>();
    if (_texture && material == _material && material->mainTexture == _texture) return true;
    // Another material in the slot: give the old one its picture back before taking over this one.
    if (_material && _material != material && _material->mainTexture == _texture) _material->mainTexture = _source;
    // A copy of a material that already wears this texture keeps the picture remembered before.
    if (!_texture || material->mainTexture != _texture) _source = material->mainTexture;
    if (!_texture) _texture = MakeTexture(_source, *renderer);
    _material = material;
    _material->mainTexture = _texture;
    return true;
}

bool PaintableTexture::Paint(const PaintBrush& brush, const Vector2& uv, const Vector2& extent) {
    return _texture && brush.Stamp(*_texture, uv, extent);
}

void PaintableTexture::OnDestroy() {
    if (_material && _texture && _material->mainTexture == _texture) _material->mainTexture = _source;
}

}  // namespace platform
