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
#include <cstdint>
#include <memory>
#include <vector>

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
    // Where one column or row of the target falls on the brush, worked out once per stamp: the
    // per-pixel work is then a few reads and an integer blend.
    struct BrushStep {
        int index;  // column or row before wrapping
        int target;  // column or row in the texture
        float along;  // 0..1 across the brush
        int brush0, brush1;  // neighbouring brush texels (textured brushes)
        float weight;  // share of brush1
    };
    // The span of what changed, before wrapping: only it uploads.
    struct Changed {
        int x0, x1, y0, y1;
    };

    // Blends the brush over pixels x0..x1, y0..y1 (wrapped into the texture when `wrap`), the brush
    // spanning spanX x spanY pixels from (left, bottom).
    bool StampPixels(
        Texture& target, int x0, int x1, int y0, int y1, float left, float bottom, float spanX, float spanY, bool wrap) const;
    // The brush texture when its pixels are there to read, else null (a round disc is stamped).
    const Texture* UsableShape() const;
    // Columns (or rows) from..to that fall inside the brush, wrapped into wrapSize when it is > 0.
    static std::vector<BrushStep> BrushSteps(int from, int to, float start, float span, int wrapSize, int brushSize);
    void BlendRow(
        Texture& target, const Texture* shape, const BrushStep& row, const std::vector<BrushStep>& cols, Changed& changed) const;
    // The brush texture's colour and alpha (0..1) under one target pixel, filtered bilinearly.
    static void SampleShape(const Texture& shape, const BrushStep& row, const BrushStep& col, float sample[4]);
    // Coverage of the round brush at (dx, dy) across it (-1..1): full inside, a smooth soft rim.
    static float DiscCoverage(float dx, float dy);
    static void BlendPixel(uint8_t* pixel, const int src[3], float coverage);
};

}  // namespace platform
