/*
 * Computes angle steps, damped motion, rounding, powers of two and gradient noise on plain floats
 * and ints. The angle functions rest on Repeat, which wraps a difference into one turn before
 * DeltaAngle folds it to the short way round. PerlinNoise takes a point through Cell, Hash and
 * Gradient for the four corners of its lattice cell, then blends them with Fade. The permutation
 * table is constant, so the only state carried between calls is the velocity a caller hands to
 * SmoothDamp.
 */
#include "platform/math/Mathf.h"

#include <array>
#include <cstdint>

namespace platform {

// The result is not wrapped: from 350 towards 10 with maxDelta 5, delta is 20 and the step gives
// 355, and later steps may pass 360.
float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // Written as a negation so that a NaN deltaTime also returns here, with velocity untouched.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Cheap, accurate stand-in for exp(-x) over the range a frame sees.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    // Caps the distance the spring sees: with maxSpeed 10 and smoothTime 0.5 it aims at most 5
    // units away, and target is moved in to match.
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    // Closed-form step of a critically damped spring: offset (change + temp) * decay, with
    // velocity as its derivative. velocity must still hold the old value here.
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the real target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

float Mathf::Repeat(float t, float length) {
    if (length == 0.0f || !std::isfinite(length)) return 0.0f;
    if (length < 0.0f) return -Repeat(-t, -length);
    float r = t - std::floor(t / length) * length;
    // Rounding in the division can leave r a hair outside [0, length).
    if (r < 0.0f) r += length;
    // Adding length to a tiny negative r can round to length itself, which the half-open range
    // excludes.
    if (r >= length) r = 0.0f;
    return r;
}

// From 10 to 350 Repeat gives 340, folded to -20; exactly 180 stays positive.
float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float Mathf::Min(std::initializer_list<float> values) {
    if (values.size() == 0) return 0.0f;
    float m = *values.begin();
    for (float v : values) m = Min(m, v);
    return m;
}

int Mathf::Min(std::initializer_list<int> values) {
    if (values.size() == 0) return 0;
    int m = *values.begin();
    for (int v : values) m = Min(m, v);
    return m;
}

// Starting from the first element, not 0, keeps a list of negatives right.
float Mathf::Max(std::initializer_list<float> values) {
    if (values.size() == 0) return 0.0f;
    float m = *values.begin();
    for (float v : values) m = Max(m, v);
    return m;
}

int Mathf::Max(std::initializer_list<int> values) {
    if (values.size() == 0) return 0;
    int m = *values.begin();
    for (int v : values) m = Max(m, v);
    return m;
}

float Mathf::Round(float f) {
    // Spelled out rather than std::nearbyint so the result never depends on the FPU rounding mode.
    if (!std::isfinite(f)) return f;
    float lower = std::floor(f);
    float frac = f - lower;  // exact for floats
    if (frac > 0.5f) return lower + 1.0f;
    if (frac < 0.5f) return lower;
    // An exact half: -2.5 has lower -3, whose remainder is -1, so it goes up to -2.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

int Mathf::ToInt(float f) {
    if (std::isnan(f)) return 0;
    // As a float this constant is 2^31, so whatever passes both checks fits an int; casting an
    // out-of-range float is undefined.
    if (f >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

int Mathf::NextPowerOfTwo(int value) {
    if (value <= 1) return 1;
    if (value > (1 << 30)) return 0;
    // Subtracting 1 first keeps exact powers in place: 8 becomes 7 and returns 8, while 5 becomes
    // 4, smears to 7 and also returns 8.
    std::uint32_t v = static_cast<std::uint32_t>(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

int Mathf::ClosestPowerOfTwo(int value) {
    if (value <= 1) return 1;
    if (value >= (1 << 30)) return 1 << 30;
    int next = NextPowerOfTwo(value);
    int prev = next >> 1;
    // A tie goes up: 6 lies 2 from both 4 and 8 and gives 8.
    return (value - prev) < (next - value) ? prev : next;
}

namespace {

// A fixed shuffle of 0..255, built at compile time from a splitmix64 stream so the noise field
// is identical on every build.
constexpr std::array<std::uint8_t, 256> MakePermutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
    std::uint64_t state = 0x5EED0F9015E5ULL;
    for (int i = 255; i > 0; --i) {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // j falls in 0..i, so each swap settles slot i and the table stays a permutation.
        int j = static_cast<int>(z % static_cast<std::uint64_t>(i + 1));
        std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    return p;
}

constexpr std::array<std::uint8_t, 256> PERMUTATION = MakePermutation();

// Both masks wrap, so cell 256 reads as cell 0 and the noise repeats every 256 units.
int Hash(int x, int y) { return PERMUTATION[(PERMUTATION[x & 255] + y) & 255]; }

// Eight unit gradient directions, every 45 degrees.
float Gradient(int hash, float dx, float dy) {
    constexpr float D = 0.70710678118654752f;
    static constexpr float GX[8] = {1.0f, D, 0.0f, -D, -1.0f, -D, 0.0f, D};
    static constexpr float GY[8] = {0.0f, D, 1.0f, D, 0.0f, -D, -1.0f, -D};
    int g = hash & 7;
    return GX[g] * dx + GY[g] * dy;
}

// Slope and curvature are zero at t = 0 and 1, so neighbouring cells join without creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Lattice cell index reduced to 0..255; fmod keeps huge coordinates away from int overflow.
int Cell(float floored) {
    float m = std::fmod(floored, 256.0f);
    if (m < 0.0f) m += 256.0f;
    return static_cast<int>(m) & 255;
}

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    int xi = Cell(fx), yi = Cell(fy);
    float dx = x - fx, dy = y - fy;
    float u = Fade(dx), v = Fade(dy);
    // Each corner's gradient is dotted with the offset from that corner to the point, hence the -1
    // on the far sides.
    float n00 = Gradient(Hash(xi, yi), dx, dy);
    float n10 = Gradient(Hash(xi + 1, yi), dx - 1.0f, dy);
    float n01 = Gradient(Hash(xi, yi + 1), dx, dy - 1.0f);
    float n11 = Gradient(Hash(xi + 1, yi + 1), dx - 1.0f, dy - 1.0f);
    float nx0 = n00 + (n10 - n00) * u;
    float nx1 = n01 + (n11 - n01) * u;
    float n = nx0 + (nx1 - nx0) * v;
    // With unit gradients |n| stays below sqrt(2)/2.
    return Clamp01(0.5f + n * 0.70710678118654752f);
}

}  // namespace platform
