#pragma once
// Scalar maths for gameplay code. Trigonometric functions (Sin, Cos, Atan2...) work in radians
// like <cmath>; everything named *Angle works in degrees.
#include <cmath>
#include <initializer_list>
#include <limits>

namespace platform {

class Mathf {
public:
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // Smallest positive normal float: unlike the denormals it survives flush-to-zero on every CPU.
    static constexpr float Epsilon = std::numeric_limits<float>::min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }
    static int Clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }
    static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
    // Where `value` sits between a and b, clamped to 0..1; 0 when a == b.
    static float InverseLerp(float a, float b, float value) {
        if (a == b) return 0.0f;
        return Clamp01((value - a) / (b - a));
    }
    // Equal up to a relative 1e-6, with a tiny absolute floor near zero.
    static bool Approximately(float a, float b) { return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f); }
    static float MoveTowards(float current, float target, float maxDelta) {
        if (Abs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    // Like MoveTowards but takes the short way round the circle (degrees).
    static float MoveTowardsAngle(float current, float target, float maxDelta);
    // From `from` to `to` as t goes 0..1, easing in and out (t is clamped).
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Critically damped spring towards `target`, reaching it in roughly smoothTime seconds.
    // `velocity` is the caller's state between calls. A deltaTime <= 0 changes nothing.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
    // t wrapped into [0, length). Length 0 gives 0.
    static float Repeat(float t, float length);
    // t bouncing between 0 and length.
    static float PingPong(float t, float length) { return length - Abs(Repeat(t, length * 2.0f) - length); }
    // Shortest signed turn from `current` to `target` in degrees, in (-180, 180].
    static float DeltaAngle(float current, float target);
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

    // 1 for zero too.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Abs(float f) { return std::fabs(f); }
    static int Abs(int i) { return i < 0 ? -i : i; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    // Empty lists give 0.
    static float Min(std::initializer_list<float> values);
    static int Min(std::initializer_list<int> values);
    static float Max(std::initializer_list<float> values);
    static int Max(std::initializer_list<int> values);

    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float p) { return std::exp(p); }
    static float Log(float f) { return std::log(f); }
    static float Log(float f, float base) { return std::log(f) / std::log(base); }
    static float Log10(float f) { return std::log10(f); }
    static float Sin(float radians) { return std::sin(radians); }
    static float Cos(float radians) { return std::cos(radians); }
    static float Tan(float radians) { return std::tan(radians); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    // Halves go to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
    static float Round(float f);
    // The *ToInt family saturates at the int range and gives 0 for NaN.
    static int FloorToInt(float f) { return ToInt(std::floor(f)); }
    static int CeilToInt(float f) { return ToInt(std::ceil(f)); }
    static int RoundToInt(float f) { return ToInt(Round(f)); }

    static bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
    // Smallest power of two >= value (1 for values <= 1; 0 past 2^30, which has none in int).
    static int NextPowerOfTwo(int value);
    static int ClosestPowerOfTwo(int value);

    // Smooth 2D gradient noise in [0, 1]; the same everywhere for the same input. 0.5 at
    // integer coordinates.
    static float PerlinNoise(float x, float y);

private:
    static int ToInt(float f);
};

}  // namespace platform
