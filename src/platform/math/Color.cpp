/*
 * Converts colours between sRGB and linear, RGB and HSV, and floats and bytes or hex text. Values
 * headed for 8 bits pass through ToByte, which does the clamping and rounding for both ToHex and
 * Color32; the other conversions leave out-of-range channels unclamped.
 */
#include "platform/math/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Negative input takes the straight-line branch, so pow never gets a negative base. 0.5 becomes
// about 0.214.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToGamma(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

std::uint8_t ToByte(float c) {
    // Written so NaN lands on 0 too.
    if (!(c > 0.0f)) return 0;
    // Also catches infinity before lround. Below 1, halves round up: 0.5 gives 127.5, then 128.
    if (c >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

float Color::maxColorComponent() const { return std::max({r, g, b}); }

Color Color::linear() const { return {ToLinear(r), ToLinear(g), ToLinear(b), a}; }

Color Color::gamma() const { return {ToGamma(r), ToGamma(g), ToGamma(b), a}; }

bool Color::operator==(const Color& c) const {
    // A NaN channel makes a colour unequal even to itself.
    return std::fabs(r - c.r) < 1e-5f && std::fabs(g - c.g) < 1e-5f && std::fabs(b - c.b) < 1e-5f && std::fabs(a - c.a) < 1e-5f;
}

std::string Color::ToString() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", r, g, b, a);
    return buf;
}

std::string Color::ToHex() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b), ToByte(a));
    return buf;
}

bool Color::FromHex(std::string_view hex, Color& out) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Alpha starts at 255 so six digits give an opaque colour.
    std::uint8_t channel[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channel[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = Color32(channel[0], channel[1], channel[2], channel[3]);
    return true;
}

Color Color::HSVToRGB(float h, float s, float v) {
    h -= std::floor(h);  // hue wraps
    float h6 = h * 6.0f;
    int sector = static_cast<int>(h6);
    // A tiny negative hue such as -1e-9 wraps to exactly 1 in float, giving sector 6. Held at 5, f
    // is 1 and q equals p, which is the same colour as hue 0.
    if (sector > 5) sector = 5;
    float f = h6 - static_cast<float>(sector);
    float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

void Color::RGBToHSV(const Color& rgb, float& h, float& s, float& v) {
    float hi = std::max({rgb.r, rgb.g, rgb.b});
    float lo = std::min({rgb.r, rgb.g, rgb.b});
    float d = hi - lo;
    v = hi;
    s = hi > 0.0f ? d / hi : 0.0f;
    if (d <= 0.0f) {
        h = 0.0f;
        return;
    }
    float hue;
    if (hi == rgb.r)
        hue = (rgb.g - rgb.b) / d;
    else if (hi == rgb.g)
        hue = 2.0f + (rgb.b - rgb.r) / d;
    else
        hue = 4.0f + (rgb.r - rgb.g) / d;
    hue /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, then 0.917.
    if (hue < 0.0f) hue += 1.0f;
    // Adding 1 to a tiny negative can round to 1, which must stay outside the range.
    if (hue >= 1.0f) hue = 0.0f;
    h = hue;
}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

// Blends in floats, so a `t` outside 0..1 saturates at 0 or 255 instead of wrapping.
Color32 Color32::LerpUnclamped(const Color32& x, const Color32& y, float t) { return Color32(Color::LerpUnclamped(x, y, t)); }

Color32 Color32::Lerp(const Color32& x, const Color32& y, float t) { return Color32(Color::Lerp(x, y, t)); }

}  // namespace platform
