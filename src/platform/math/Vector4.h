/*
 * A plain four-float value type. The compound operators assign the result of the plain ones, so
 * each formula is written once. The length, distance and equality tests all rest on sqrMagnitude,
 * and a vector too short to have a direction normalizes to zero.
 */
#pragma once
// 4D vector of floats: homogeneous points and matrix rows/columns. Equality is approximate
// (distance below 1e-5).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/math/Vector3.h"

namespace platform {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4(const Vector3& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // Drops w (no divide).
    constexpr Vector3 xyz() const { return {x, y, z}; }

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
            default: throw std::out_of_range("Vector4 index " + std::to_string(i) + " out of range");
        }
    }
    // Casting away const lets the read share the switch and its range check; the float comes back
    // by value, so a const vector is not written through it.
    float operator[](int i) const { return const_cast<Vector4&>(*this)[i]; }

    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // (0, 3, 0, 4) has length 5 and gives (0, 0.6, 0, 0.8). At a length of 1e-5 or less the result
    // is zero, not a unit vector, which also avoids dividing by zero.
    Vector4 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }
    void Normalize() { *this = normalized(); }
    std::string ToString() const {
        char buf[128];
        std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f, %.2f)", x, y, z, w);
        return buf;
    }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator+(const Vector4& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
    constexpr Vector4 operator-(const Vector4& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    Vector4& operator+=(const Vector4& b) { return *this = *this + b; }
    Vector4& operator-=(const Vector4& b) { return *this = *this - b; }
    Vector4& operator*=(float s) { return *this = *this * s; }
    Vector4& operator/=(float s) { return *this = *this / s; }
    // Comparing squares saves the root. The relation is not transitive: 0, 0.8e-5 and 1.6e-5 along
    // one axis match in neighbouring pairs while the outer two differ, so it does not suit hashed
    // keys.
    bool operator==(const Vector4& b) const { return (*this - b).sqrMagnitude() < 1e-10f; }

    static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
    static Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    // A t outside 0..1 runs past the ends: from 2 to 6, t = 1.5 gives 8, where Lerp stops at 6.
    static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
};

constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }

}  // namespace platform
