/*
 * Stamps a coloured mark, round or shaped by a brush texture, into the bytes of a target texture.
 * Stamp refuses unusable input and turns texture coordinates into a pixel rectangle; StampPixels
 * works out, once per column and once per row, where each falls on the brush, then blends row by
 * row. Columns and rows keep an unwrapped index beside the wrapped one: the first measures the
 * changed span, the second addresses memory. That span is wrapped only at the end, when the
 * touched rectangles are marked modified.
 */
#include "platform/meshkit/PaintBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/render/Texture.h"

namespace platform {
namespace {

// Share of an untextured mark's radius over which it fades out: a soft rim, not a hard cut.
constexpr float SOFT_RIM = 0.35f;
// Coverage below this changes no byte.
constexpr float MIN_COVERAGE = 0.5f / 255.0f;

// The slope is zero at both ends, so the rim joins the full middle and the bare surface without a
// visible ring. For example 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
float SmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Clamping comes before the cast because converting a float outside the byte's range is undefined.
// The added half rounds to nearest: 0.5 becomes 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The pieces of the run first..last (at most `size` long) once wrapped into 0..size-1: one, or two
// when it crosses the edge.
std::vector<std::pair<int, int>> WrappedRuns(int first, int last, int size) {
    // The remainder of a negative number is negative in C++, hence the second addition and
    // remainder. With size 256 the run -3..4 starts at 253 and is 8 long, so it splits into {253,
    // 3} and {0, 5}.
    const int start = ((first % size) + size) % size, length = last - first + 1;
    if (start + length <= size) return {{start, length}};
    return {{start, size - start}, {0, length - (size - start)}};
}

}  // namespace

void PaintBrush::ReflectStruct(StructBuilder<PaintBrush>& b) {
    b.Field("size", &PaintBrush::size).Field("color", &PaintBrush::color).Field("texture", &PaintBrush::texture);
}

bool PaintBrush::Stamp(Texture& target, const Vector2& uv, const Vector2& extent) const {
    const int w = target.width(), h = target.height();
    std::vector<uint8_t>& pixels = target.pixels();
    // Four bytes per pixel. The sizes are widened before multiplying so that a large texture
    // cannot overflow int.
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return false;
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y) || !std::isfinite(extent.x) || !std::isfinite(extent.y)) return false;
    // Written as negated comparisons so that a NaN alpha is refused too; the finite checks above
    // do not cover the colour.
    if (!(extent.x > 0.0f) || !(extent.y > 0.0f) || !(color.a > 0.0f)) return false;

    const bool wrap = target.wrapMode == WrapMode::Repeat;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Half-sizes in pixels, at most the whole texture.
    float rx = std::min(extent.x * 0.5f * fw, 0.5f * fw);
    float ry = std::min(extent.y * 0.5f * fh, 0.5f * fh);
    float u = uv.x, v = uv.y;
    if (wrap) {
        // Keeps the fraction only: 1.25 becomes 0.25 and -0.25 becomes 0.75. A tiny negative value
        // can round up to exactly 1, which would put the centre one pixel past the end.
        u -= std::floor(u);
        v -= std::floor(v);
    }
    // Rows run bottom to top, as texture coordinates do.
    const float cx = u * fw, cy = v * fh;
    if (rx < 1.0f && ry < 1.0f) {
        // Smaller than a pixel: the pixel under the centre takes the brush's middle, so that a tiny
        // brush still leaves a mark.
        if (!wrap && (cx < 0.0f || cx >= fw || cy < 0.0f || cy >= fh)) return false;
        // With a radius of one pixel around the pixel's own centre, that pixel lies exactly
        // halfway across the brush, whatever the fraction in cx and cy. The pixel is already
        // inside the texture, so no wrapping is asked for.
        rx = ry = 1.0f;
        // The upper clamp catches a wrapped coordinate that rounded up to 1.
        const int x = std::min(static_cast<int>(cx), w - 1), y = std::min(static_cast<int>(cy), h - 1);
        return StampPixels(target, x, x, y, y, static_cast<float>(x) + 0.5f - rx, static_cast<float>(y) + 0.5f - ry, 2.0f * rx,
            2.0f * ry, false);
    }
    // Never thinner than a pixel across.
    rx = std::max(rx, 1.0f);
    ry = std::max(ry, 1.0f);
    // A mark wholly outside a clipping target ends here, before the conversions to int below,
    // which would be undefined for very distant coordinates.
    if (!wrap && (cx + rx <= 0.0f || cx - rx >= fw || cy + ry <= 0.0f || cy - ry >= fh)) return false;

    // The right edge is exclusive: centre 10 and radius 2 cover 8 to 12, which is pixels 8..11. In
    // a wrapping target x0 may be negative and x1 may pass the width; BrushSteps brings them back
    // in.
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx)) - 1;
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry)) - 1;
    if (wrap) {
        // Never the same pixel twice when the mark spans the whole texture.
        x1 = std::min(x1, x0 + w - 1);
        y1 = std::min(y1, y0 + h - 1);
    } else {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w - 1);
        y1 = std::min(y1, h - 1);
    }

    return StampPixels(target, x0, x1, y0, y1, cx - rx, cy - ry, 2.0f * rx, 2.0f * ry, wrap);
}

// The ranges must already be clipped when `wrap` is false, since the indices then address the
// texture directly.
bool PaintBrush::StampPixels(
    Texture& target, int x0, int x1, int y0, int y1, float left, float bottom, float spanX, float spanY, bool wrap) const {
    const int w = target.width(), h = target.height();
    const Texture* shape = UsableShape();
    // A size of 0 switches a feature off in BrushSteps: no wrapping for the first argument, no
    // brush texels for the second.
    const std::vector<BrushStep> cols = BrushSteps(x0, x1, left, spanX, wrap ? w : 0, shape ? shape->width() : 0);
    const std::vector<BrushStep> rows = BrushSteps(y0, y1, bottom, spanY, wrap ? h : 0, shape ? shape->height() : 0);
    // Starts inside out, with the minimum at the far end and the maximum at the near one, so the
    // first blended pixel sets both.
    Changed changed{x1, x0, y1, y0};
    for (const BrushStep& row : rows) BlendRow(target, shape, row, cols, changed);
    // Only a one-pixel range starts out looking non-empty.
    if (changed.x1 < changed.x0 || changed.y1 < changed.y0) return false;
    // A wrapped mark crossing an edge is up to four rectangles, one per corner it reaches.
    for (auto [x, width] : WrappedRuns(changed.x0, changed.x1, w))
        for (auto [y, height] : WrappedRuns(changed.y0, changed.y1, h)) target.MarkModified(RectInt(x, y, width, height));
    return true;
}

// Checking the byte count here lets SampleShape read without bounds checks. A texture that fails
// falls back to the disc instead of cancelling the mark.
const Texture* PaintBrush::UsableShape() const {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return nullptr;
    const size_t needed = static_cast<size_t>(texture->width()) * static_cast<size_t>(texture->height()) * 4;
    return texture->pixels().size() >= needed ? texture.get() : nullptr;
}

std::vector<PaintBrush::BrushStep> PaintBrush::BrushSteps(
    int from, int to, float start, float span, int wrapSize, int brushSize) {
    std::vector<BrushStep> out;
    out.reserve(static_cast<size_t>(std::max(0, to - from + 1)));
    for (int i = from; i <= to; ++i) {
        // Measured at the pixel's centre. For a brush starting at 8 and spanning 4, pixel 8 lies
        // at 0.5 / 4 = 0.125.
        const float along = (static_cast<float>(i) + 0.5f - start) / span;
        // A pixel whose centre is on or beyond the brush's edge gets no step, so the result can be
        // shorter than the range, or empty.
        if (along <= 0.0f || along >= 1.0f) continue;
        BrushStep st{i, wrapSize > 0 ? ((i % wrapSize) + wrapSize) % wrapSize : i, along, 0, 0, 0.0f};
        if (brushSize > 0) {
            // Texel centres sit at half positions, hence the -0.5. With 4 texels, halfway across
            // gives b = 1.5: texels 1 and 2, weight 0.5. Near the start b is negative and both
            // neighbours clamp to texel 0, so the border colour extends outwards.
            const float b = along * static_cast<float>(brushSize) - 0.5f, fb = std::floor(b);
            st.brush0 = std::clamp(static_cast<int>(fb), 0, brushSize - 1);
            st.brush1 = std::clamp(static_cast<int>(fb) + 1, 0, brushSize - 1);
            st.weight = b - fb;
        }
        out.push_back(st);
    }
    return out;
}

// Blends one target row and widens `changed` by the pixels it touches. The row's wrapped index
// must lie inside the target, because the line address is taken without a check.
void PaintBrush::BlendRow(
    Texture& target, const Texture* shape, const BrushStep& row, const std::vector<BrushStep>& cols, Changed& changed) const {
    uint8_t* line = &target.pixels()[static_cast<size_t>(row.target) * static_cast<size_t>(target.width()) * 4];
    const int colourBytes[3] = {ToByte(color.r), ToByte(color.g), ToByte(color.b)};
    const float dy = 2.0f * row.along - 1.0f;
    for (const BrushStep& col : cols) {
        float coverage = color.a;
        int src[3] = {colourBytes[0], colourBytes[1], colourBytes[2]};
        if (shape) {
            float sample[4];
            SampleShape(*shape, row, col, sample);
            coverage *= sample[3];
            // Skipping before `changed` grows keeps the transparent margins of a brush texture out
            // of the uploaded rectangle.
            if (coverage < MIN_COVERAGE) continue;
            src[0] = ToByte(color.r * sample[0]);
            src[1] = ToByte(color.g * sample[1]);
            src[2] = ToByte(color.b * sample[2]);
        } else {
            coverage *= DiscCoverage(2.0f * col.along - 1.0f, dy);
            if (coverage < MIN_COVERAGE) continue;
        }
        BlendPixel(line + static_cast<size_t>(col.target) * 4, src, coverage);
        // The unwrapped indices are recorded because a mark crossing the edge is one unbroken run
        // only in them; wrapped ones would stretch the span over almost the whole texture.
        changed.x0 = std::min(changed.x0, col.index), changed.x1 = std::max(changed.x1, col.index);
        changed.y0 = std::min(changed.y0, row.index), changed.y1 = std::max(changed.y1, row.index);
    }
}

// Mixes along the columns in both brush rows first, then between the rows, and scales bytes to
// 0..1 at the end.
void PaintBrush::SampleShape(const Texture& shape, const BrushStep& row, const BrushStep& col, float sample[4]) {
    const uint8_t* brush = shape.pixels().data();
    const size_t brushWidth = static_cast<size_t>(shape.width());
    const uint8_t* brushRow0 = brush + static_cast<size_t>(row.brush0) * brushWidth * 4;
    const uint8_t* brushRow1 = brush + static_cast<size_t>(row.brush1) * brushWidth * 4;
    const uint8_t* a = brushRow0 + static_cast<size_t>(col.brush0) * 4;
    const uint8_t* b = brushRow0 + static_cast<size_t>(col.brush1) * 4;
    const uint8_t* c = brushRow1 + static_cast<size_t>(col.brush0) * 4;
    const uint8_t* d = brushRow1 + static_cast<size_t>(col.brush1) * 4;
    for (int k = 0; k < 4; ++k) {
        const float lower = static_cast<float>(a[k]) + (static_cast<float>(b[k]) - static_cast<float>(a[k])) * col.weight;
        const float upper = static_cast<float>(c[k]) + (static_cast<float>(d[k]) - static_cast<float>(c[k])) * col.weight;
        sample[k] = (lower + (upper - lower) * row.weight) * (1.0f / 255.0f);
    }
}

// Comparing squared distances spares the square root for the full middle and the corners. At
// distance 0.825 the rim value is 0.175 / 0.35 = 0.5, so coverage is one half.
float PaintBrush::DiscCoverage(float dx, float dy) {
    const float inner = 1.0f - SOFT_RIM;
    const float d2 = dx * dx + dy * dy;
    if (d2 >= 1.0f) return 0.0f;
    return d2 > inner * inner ? SmoothStep((1.0f - std::sqrt(d2)) / SOFT_RIM) : 1.0f;
}

void PaintBrush::BlendPixel(uint8_t* p, const int src[3], float coverage) {
    // Coverage becomes a whole number in 0..256, so full coverage replaces the byte exactly and
    // the division is a shift. Blending 200 over 100 at one half gives (12800 + 25600 + 128) >> 8
    // = 150.
    const int a = static_cast<int>(std::min(coverage, 1.0f) * 256.0f + 0.5f);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * (256 - a) + src[k] * a + 128) >> 8);
    // Alpha moves towards opaque by the same share, whatever the target's alpha was, so paint also
    // shows on transparent areas.
    p[3] = static_cast<uint8_t>((p[3] * (256 - a) + 255 * a + 128) >> 8);
}

}  // namespace platform
