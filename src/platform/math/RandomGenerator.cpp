/*
 * Turns four 32-bit state words into integers, floats, points, rotations and colours. Every draw
 * ends in NextUInt32, which advances the state, and methods that reject candidates use a varying
 * number of draws. Adding or removing a call therefore shifts everything drawn later from that
 * stream.
 */
#include "platform/math/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Advances the caller's state and returns a scrambled copy of it, so repeated calls on one
// variable give successive outputs.
std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must be 1 to 31; at 0 the right shift would be by 32, which is undefined.
constexpr std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void RandomGenerator::InitState(std::uint64_t seed) {
    std::uint64_t s = seed;
    std::uint64_t a = SplitMix64(s), b = SplitMix64(s);
    _state = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(b),
        static_cast<std::uint32_t>(b >> 32)};
    // An all-zero state would only ever produce zeros.
    if (_state == State{}) _state[0] = 1;
}

void RandomGenerator::SetState(const State& state) {
    _state = state;
    if (_state == State{}) _state[0] = 1;
}

std::uint32_t RandomGenerator::NextUInt32() {
    const std::uint32_t result = Rotl(_state[1] * 5u, 7) * 9u;
    // Taken before _state[1] changes below, since the update needs its old value.
    const std::uint32_t t = _state[1] << 9;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = Rotl(_state[3], 11);
    return result;
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without consuming a draw.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Subtracting in 64 bits keeps INT_MIN to INT_MAX from overflowing; that span, 4294967295,
    // still fits in 32 bits.
    const std::uint32_t span =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
    // Multiply-shift with rejection of the few low products that would bias the result.
    const std::uint32_t threshold = (0u - span) % span;
    std::uint64_t product;
    // For Range(1, 7) span is 6 and threshold is 4. A draw of 3000000000 gives the product
    // 18000000000, whose high word is 4 and low word 820130816, so it is kept and 5 is returned.
    do { product = static_cast<std::uint64_t>(NextUInt32()) * span; } while (static_cast<std::uint32_t>(product) < threshold);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(product >> 32));
}

float RandomGenerator::value() {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    return static_cast<float>(NextUInt32() >> 8) * (1.0f / 16777215.0f);
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
    float t = value();
    float r = minInclusive * (1.0f - t) + maxInclusive * t;
    // Rounding can push the blend just outside the range, and clamp needs its bounds in order.
    float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
    return std::clamp(r, lo, hi);
}

Vector3 RandomGenerator::insideUnitSphere() {
    for (;;) {
        Vector3 p(value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f);
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomGenerator::onUnitSphere() {
    // Rejection keeps the direction uniform and needs only sqrt, which is exact on every platform.
    for (;;) {
        Vector3 p(value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f);
        float sqr = p.sqrMagnitude();
        // The lower bound avoids dividing by a zero or tiny length.
        if (sqr <= 1.0f && sqr > 1e-4f) return p / std::sqrt(sqr);
    }
}

Vector2 RandomGenerator::insideUnitCircle() {
    for (;;) {
        Vector2 p(value() * 2.0f - 1.0f, value() * 2.0f - 1.0f);
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Quaternion RandomGenerator::rotation() {
    // A uniform point on the 4D unit sphere is a uniform rotation.
    for (;;) {
        float x = value() * 2.0f - 1.0f, y = value() * 2.0f - 1.0f, z = value() * 2.0f - 1.0f, w = value() * 2.0f - 1.0f;
        float sqr = x * x + y * y + z * z + w * w;
        if (sqr <= 1.0f && sqr > 1e-4f) {
            float inv = 1.0f / std::sqrt(sqr);
            return {x * inv, y * inv, z * inv, w * inv};
        }
    }
}

Color RandomGenerator::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
    float valueMax, float alphaMin, float alphaMax) {
    // Uses four draws even where a min equals its max, so fixing one range does not shift the
    // stream.
    float h = Range(hueMin, hueMax);
    float s = Range(saturationMin, saturationMax);
    float v = Range(valueMin, valueMax);
    Color c = Color::HSVToRGB(h, s, v);
    c.a = Range(alphaMin, alphaMax);
    return c;
}

}  // namespace platform
