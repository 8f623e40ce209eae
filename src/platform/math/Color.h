#pragma once
// RGBA colour with float channels (normally 0..1; HDR values above 1 are allowed), plus the
// 8-bit Color32. Equality is approximate: every channel within 1e-5.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color grey() { return gray(); }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    float& operator[](int i) {
        switch (i) {
            case 0: return r;
            case 1: return g;
            case 2: return b;
            case 3: return a;
            default: throw std::out_of_range("Color index " + std::to_string(i) + " out of range");
        }
    }
    float operator[](int i) const { return const_cast<Color&>(*this)[i]; }

    // Perceived brightness (Rec. 601 weights).
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const;
    // sRGB <-> linear on r, g, b; alpha is left alone.
    Color linear() const;
    Color gamma() const;
    std::string ToString() const;
    // "#RRGGBBAA", upper case, channels clamped to 0..1 first.
    std::string ToHex() const;
    // "#RRGGBB" (alpha 1) or "#RRGGBBAA"; the '#' may be left out. On a malformed string `out`
    // is left untouched and false comes back.
    static bool FromHex(std::string_view hex, Color& out);

    static Color LerpUnclamped(const Color& x, const Color& y, float t) { return x + (y - x) * t; }
    static Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
    // h, s, v in 0..1 (hue wraps); alpha 1.
    static Color HSVToRGB(float h, float s, float v);
    // Hue in [0, 1), saturation and value in 0..1 for colours in range. Alpha is ignored.
    static void RGBToHSV(const Color& rgb, float& h, float& s, float& v);

    constexpr Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    constexpr Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    constexpr Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b, a * c.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    Color& operator+=(const Color& c) { return *this = *this + c; }
    Color& operator-=(const Color& c) { return *this = *this - c; }
    Color& operator*=(const Color& c) { return *this = *this * c; }
    Color& operator*=(float s) { return *this = *this * s; }
    bool operator==(const Color& c) const;
};

constexpr Color operator*(float s, const Color& c) { return c * s; }

// 8 bits per channel. Converting from Color clamps to 0..1 and rounds; to Color is exact.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA = 255)
            : r(inR), g(inG), b(inB), a(inA) {}
    explicit Color32(const Color& c);

    constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    constexpr bool operator==(const Color32& c) const = default;

    static Color32 LerpUnclamped(const Color32& x, const Color32& y, float t);
    static Color32 Lerp(const Color32& x, const Color32& y, float t);
};

}  // namespace platform
