/*
 * Arithmetic, comparison and geometry on a pair of floats, defined inline. Compound assignments
 * reuse the plain operators, and the length-based helpers start from sqrMagnitude, taking a square
 * root only when a real length is needed. Vectors without a usable direction get a fixed answer
 * instead of a division by zero: normalized gives zero, Angle gives 0 and MoveTowards gives the
 * target.
 */
#pragma once
// 2D vector of floats. Equality is approximate (distance below 1e-5) so values that went through
// a little arithmetic still compare equal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace platform {

// A declaration is enough here because the converting constructor takes its argument by reference.
struct Vector3;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    // Drops z. Defined in Vector3.h (which includes this header) so neither header needs the other first.
    inline explicit Vector2(const Vector3& v);

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            default: throw std::out_of_range("Vector2 index " + std::to_string(i) + " out of range");
        }
    }
    // Reuses the bounds check of the overload above; the cast only serves a read, and the result
    // is a copy.
    float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit-length copy; vectors too short to have a direction come back as zero.
    Vector2 normalized() const {
        float m = magnitude();
        // A NaN length fails this comparison too and comes back as zero.
        return m > 1e-5f ? Vector2(x / m, y / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    void Scale(const Vector2& s) {
        x *= s.x;
        y *= s.y;
    }
    std::string ToString() const {
        char buf[64];
        std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", x, y);
        return buf;
    }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator+(const Vector2& b) const { return {x + b.x, y + b.y}; }
    constexpr Vector2 operator-(const Vector2& b) const { return {x - b.x, y - b.y}; }
    // Component by component, not a dot product: (2, 3) * (4, 5) is (8, 15).
    constexpr Vector2 operator*(const Vector2& b) const { return {x * b.x, y * b.y}; }
    constexpr Vector2 operator/(const Vector2& b) const { return {x / b.x, y / b.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& b) { return *this = *this + b; }
    Vector2& operator-=(const Vector2& b) { return *this = *this - b; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    Vector2& operator/=(float s) { return *this = *this / s; }
    // 1e-10 is 1e-5 squared, which saves the square root. Closeness does not chain: a may equal b
    // and b equal c while a differs from c, so do not rely on this for hashing or sorting.
    bool operator==(const Vector2& b) const { return (*this - b).sqrMagnitude() < 1e-10f; }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    // A t outside 0 to 1 extrapolates: from (0, 0) to (2, 0), t = 1.5 gives (3, 0).
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return a * b; }
    static Vector2 Min(const Vector2& a, const Vector2& b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
    static Vector2 Max(const Vector2& a, const Vector2& b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }
    // Unsigned angle in degrees; 0 when either vector has no direction.
    static float Angle(const Vector2& from, const Vector2& to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can carry the quotient slightly past 1 or -1, where acos would return NaN.
        float c = std::clamp(Dot(from, to) / denom, -1.0f, 1.0f);
        return std::acos(c) * 57.29577951308232f;
    }
    // Positive when `to` lies counter-clockwise of `from` (x right, y up).
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        // From (1, 0) to (0, -1) the cross product is -1, giving -90. Zero counts as positive, so
        // exactly opposite vectors give +180.
        float sign = (from.x * to.y - from.y * to.x) < 0.0f ? -1.0f : 1.0f;
        return Angle(from, to) * sign;
    }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        Vector2 d = target - current;
        float sqr = d.sqrMagnitude();
        // The sign test matters because squaring would make a negative step look like reach; a
        // negative step moves away from the target instead. From (0, 0) to (3, 4) with step 2, 25
        // exceeds 4, so the result is (1.2, 1.6).
        if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d / std::sqrt(sqr) * maxDistanceDelta;
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sqr = v.sqrMagnitude();
        // Zero vectors leave here, before the division. For (6, 8) and maxLength 5, 100 exceeds 25
        // and the result is (3, 4).
        if (sqr <= maxLength * maxLength) return v;
        return v / std::sqrt(sqr) * maxLength;
    }
    // `v` turned 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    // `normal` must be unit length, as it is not normalised here. Reflecting (1, -1) about (0, 1)
    // has a dot product of -1 and gives (1, 1).
    static Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
};

// A free function, since a float on the left cannot have member operators.
constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

}  // namespace platform
