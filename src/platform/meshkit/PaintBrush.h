#pragma once
// A paint-mark brush: how big a mark is on the struck surface, its colour, and its shape.
//
// `size` is the mark's diameter in metres on the surface it lands on (world units, the object's
// scale included): the painter turns it into texture space from the struck triangle, so the same
// brush leaves the same mark on a large body panel and on a small mirror. The shape is the brush
// texture's alpha (its colour tints `color`); without a texture the mark is a round disc with a
// soft rim.
//
// Authored on templates as {"size": 0.08, "color": "#1A1A1AE6", "texture": "Weapons/Brushes/X"}.
#include <memory>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/scene/Reflect.h"

namespace platform {

class Texture;

struct PaintBrush {
    float size = 0.1f;
    Color color = Color::black();
    std::shared_ptr<Texture> texture;

    static void ReflectStruct(StructBuilder<PaintBrush>& b);

    // Stamps the brush into `target` centred on texture coordinate `uv`, `extent` being the mark's
    // width and height in texture space (1 = the whole texture). A target that repeats wraps the
    // mark around its edges; any other clips it. Nothing outside the pixels is ever written, and
    // odd input (an empty target, a non-finite coordinate, a zero or huge extent) stamps nothing or
    // at most the whole texture. True when at least one pixel changed; the rectangle that changed
    // is then marked modified, so that only it uploads again.
    bool Stamp(Texture& target, const Vector2& uv, const Vector2& extent) const;

private:
    // Blends the brush over pixels x0..x1, y0..y1 (wrapped into the texture when `wrap`), the brush
    // spanning spanX x spanY pixels from (left, bottom).
    bool StampPixels(
        Texture& target, int x0, int x1, int y0, int y1, float left, float bottom, float spanX, float spanY, bool wrap) const;
};

}  // namespace platform
