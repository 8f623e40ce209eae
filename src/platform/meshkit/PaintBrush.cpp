#include "platform/meshkit/PaintBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render/Texture.h"

namespace platform {
namespace {

// Share of an untextured mark's radius over which it fades out: a soft rim, not a hard cut.
constexpr float SOFT_RIM = 0.35f;
// Coverage below this changes no byte.
constexpr float MIN_COVERAGE = 0.5f / 255.0f;

float SmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Bilinear read of the brush picture at (s, t) in 0..1, clamped at its edges; rgba in 0..1.
void SampleBrush(const Texture& brush, float s, float t, float out[4]) {
    const int w = brush.width(), h = brush.height();
    const std::vector<uint8_t>& p = brush.pixels();
    float x = s * static_cast<float>(w) - 0.5f, y = t * static_cast<float>(h) - 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    float ax = x - fx, ay = y - fy;
    int x0 = std::clamp(static_cast<int>(fx), 0, w - 1), x1 = std::clamp(static_cast<int>(fx) + 1, 0, w - 1);
    int y0 = std::clamp(static_cast<int>(fy), 0, h - 1), y1 = std::clamp(static_cast<int>(fy) + 1, 0, h - 1);
    auto at = [&](int px, int py, int c) {
        return static_cast<float>(p[(static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)) * 4 + c]);
    };
    for (int c = 0; c < 4; ++c) {
        float bottom = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * ax;
        float top = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * ax;
        out[c] = (bottom + (top - bottom) * ay) / 255.0f;
    }
}

}  // namespace

void PaintBrush::ReflectStruct(StructBuilder<PaintBrush>& b) {
    b.Field("size", &PaintBrush::size).Field("color", &PaintBrush::color).Field("texture", &PaintBrush::texture);
}

bool PaintBrush::Stamp(Texture& target, const Vector2& uv, const Vector2& extent) const {
    const int w = target.width(), h = target.height();
    std::vector<uint8_t>& pixels = target.pixels();
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return false;
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y) || !std::isfinite(extent.x) || !std::isfinite(extent.y))
        return false;
    if (!(extent.x > 0.0f) || !(extent.y > 0.0f) || !(color.a > 0.0f)) return false;

    const bool wrap = target.wrapMode == WrapMode::Repeat;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Half-sizes in pixels, at most the whole texture.
    float rx = std::min(extent.x * 0.5f * fw, 0.5f * fw);
    float ry = std::min(extent.y * 0.5f * fh, 0.5f * fh);
    float u = uv.x, v = uv.y;
    if (wrap) {
        u -= std::floor(u);
        v -= std::floor(v);
    }
    // Rows run bottom to top, as texture coordinates do.
    const float cx = u * fw, cy = v * fh;
    if (rx < 1.0f && ry < 1.0f) {
        // Smaller than a pixel: the pixel under the centre takes the brush's middle, so that a tiny
        // brush still leaves a mark.
        if (!wrap && (cx < 0.0f || cx >= fw || cy < 0.0f || cy >= fh)) return false;
        rx = ry = 1.0f;
        const int x = std::min(static_cast<int>(cx), w - 1), y = std::min(static_cast<int>(cy), h - 1);
        return StampPixels(target, x, x, y, y, static_cast<float>(x) + 0.5f - rx, static_cast<float>(y) + 0.5f - ry,
                           2.0f * rx, 2.0f * ry, false);
    }
    // Never thinner than a pixel across.
    rx = std::max(rx, 1.0f);
    ry = std::max(ry, 1.0f);
    if (!wrap && (cx + rx <= 0.0f || cx - rx >= fw || cy + ry <= 0.0f || cy - ry >= fh)) return false;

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

bool PaintBrush::StampPixels(Texture& target, int x0, int x1, int y0, int y1, float left, float bottom, float spanX,
                             float spanY, bool wrap) const {
    const int w = target.width(), h = target.height();
    std::vector<uint8_t>& pixels = target.pixels();
    const Texture* shape = texture && texture->width() > 0 && texture->height() > 0 &&
                                   texture->pixels().size() >= static_cast<size_t>(texture->width()) *
                                                                   static_cast<size_t>(texture->height()) * 4
                               ? texture.get()
                               : nullptr;
    bool changed = false;
    for (int y = y0; y <= y1; ++y) {
        const int row = wrap ? ((y % h) + h) % h : y;
        const float t = (static_cast<float>(y) + 0.5f - bottom) / spanY;
        if (t <= 0.0f || t >= 1.0f) continue;
        for (int x = x0; x <= x1; ++x) {
            const float s = (static_cast<float>(x) + 0.5f - left) / spanX;
            if (s <= 0.0f || s >= 1.0f) continue;
            float src[3] = {color.r, color.g, color.b};
            float coverage = color.a;
            if (shape) {
                float sample[4];
                SampleBrush(*shape, s, t, sample);
                for (int c = 0; c < 3; ++c) src[c] *= sample[c];
                coverage *= sample[3];
            } else {
                const float dx = 2.0f * s - 1.0f, dy = 2.0f * t - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d >= 1.0f) continue;
                coverage *= SmoothStep((1.0f - d) / SOFT_RIM);
            }
            if (coverage < MIN_COVERAGE) continue;
            const int col = wrap ? ((x % w) + w) % w : x;
            uint8_t* p = &pixels[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 4];
            for (int c = 0; c < 3; ++c) {
                const float dst = static_cast<float>(p[c]) / 255.0f;
                p[c] = ToByte(dst + (src[c] - dst) * coverage);
            }
            const float dstA = static_cast<float>(p[3]) / 255.0f;
            p[3] = ToByte(dstA + (1.0f - dstA) * coverage);
            changed = true;
        }
    }
    if (changed) target.MarkModified();
    return changed;
}

}  // namespace platform
