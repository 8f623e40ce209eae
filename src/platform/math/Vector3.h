#pragma once
// 3D vector of floats in the engine's left-handed, Y-up space: +X right, +Y up, +Z forward.
// Equality is approximate (distance below 1e-5). Also home of the Vector2 <-> Vector3 conversions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/math/Vector2.h"

namespace platform {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY) {}
    // z = 0.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y) {}

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw std::out_of_range("Vector3 index " + std::to_string(i) + " out of range");
        }
    }
    float operator[](int i) const { return const_cast<Vector3&>(*this)[i]; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit-length copy; vectors too short to have a direction come back as zero.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    void Scale(const Vector3& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }
    std::string ToString() const {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
        return buf;
    }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr Vector3 operator-(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr Vector3 operator*(const Vector3& b) const { return {x * b.x, y * b.y, z * b.z}; }
    constexpr Vector3 operator/(const Vector3& b) const { return {x / b.x, y / b.y, z / b.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& b) { return *this = *this + b; }
    Vector3& operator-=(const Vector3& b) { return *this = *this - b; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    bool operator==(const Vector3& b) const { return (*this - b).sqrMagnitude() < 1e-10f; }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Left-handed: Cross(right, up) = forward.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return a * b; }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }
    // Unsigned angle in degrees; 0 when either vector has no direction.
    static float Angle(const Vector3& from, const Vector3& to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        float c = std::clamp(Dot(from, to) / denom, -1.0f, 1.0f);
        return std::acos(c) * 57.29577951308232f;
    }
    // Positive when turning `from` to `to` is a positive rotation about `axis` (the sense of
    // Quaternion::AngleAxis: +90 about up takes forward to right).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        float sign = Dot(axis, Cross(from, to)) < 0.0f ? -1.0f : 1.0f;
        return Angle(from, to) * sign;
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 d = target - current;
        float sqr = d.sqrMagnitude();
        if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d / std::sqrt(sqr) * maxDistanceDelta;
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sqr = v.sqrMagnitude();
        if (sqr <= maxLength * maxLength) return v;
        return v / std::sqrt(sqr) * maxLength;
    }
    // Some unit vector at right angles to `v` (right() when `v` has no direction).
    static Vector3 Perpendicular(const Vector3& v) {
        Vector3 other = std::fabs(v.x) < 0.57f ? right() : up();
        Vector3 p = Cross(v, other).normalized();
        return p == zero() ? right() : p;
    }
    static Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // Component of `v` along `onNormal` (which need not be unit length; zero when it is zero).
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sqr = onNormal.sqrMagnitude();
        if (sqr < 1e-15f) return zero();
        return onNormal * (Dot(v, onNormal) / sqr);
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }

    // Turns the direction of `a` towards `b` by t of the angle between them while the length goes
    // linearly from |a| to |b|. Opposite directions turn about an arbitrary perpendicular axis.
    static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        float ma = a.magnitude(), mb = b.magnitude();
        if (ma < 1e-6f || mb < 1e-6f) return LerpUnclamped(a, b, t);
        Vector3 ua = a / ma, ub = b / mb;
        float length = ma + (mb - ma) * t;
        return TurnTowards(ua, ub, std::acos(std::clamp(Dot(ua, ub), -1.0f, 1.0f)) * t) * length;
    }
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t) { return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
    // Turns `current` towards `target` by at most maxDegreesDelta while its length moves towards
    // |target| by at most maxMagnitudeDelta.
    static Vector3 RotateTowards(const Vector3& current, const Vector3& target, float maxDegreesDelta, float maxMagnitudeDelta) {
        float mc = current.magnitude(), mt = target.magnitude();
        if (mc < 1e-6f || mt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
        Vector3 uc = current / mc, ut = target / mt;
        float angle = std::acos(std::clamp(Dot(uc, ut), -1.0f, 1.0f));
        float step = std::min(angle, maxDegreesDelta * 0.017453292519943295f);
        float length = mc;
        float dm = mt - mc;
        if (maxMagnitudeDelta >= 0.0f && std::fabs(dm) <= maxMagnitudeDelta)
            length = mt;
        else
            length = mc + (dm < 0.0f ? -maxMagnitudeDelta : maxMagnitudeDelta);
        return TurnTowards(uc, ut, step) * length;
    }
    // Makes `normal` unit length and `tangent` a unit vector at right angles to it, in their plane.
    static void OrthoNormalize(Vector3& normal, Vector3& tangent) {
        normal = normal.normalized();
        if (normal == zero()) normal = right();
        tangent = ProjectOnPlane(tangent, normal).normalized();
        if (tangent == zero()) tangent = Perpendicular(normal);
    }
    static void OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal) {
        OrthoNormalize(normal, tangent);
        binormal = ProjectOnPlane(ProjectOnPlane(binormal, normal), tangent).normalized();
        if (binormal == zero()) binormal = Cross(normal, tangent);
    }

private:
    // Unit `from` turned by `radians` in the plane it spans with unit `to`.
    static Vector3 TurnTowards(const Vector3& from, const Vector3& to, float radians) {
        Vector3 axis = Cross(from, to);
        if (axis.sqrMagnitude() < 1e-12f) {
            if (Dot(from, to) > 0.0f) return from;  // same direction: nothing to turn
            axis = Perpendicular(from);
        } else {
            axis = axis.normalized();
        }
        // Rodrigues' formula for an axis at right angles to the vector.
        return from * std::cos(radians) + Cross(axis, from) * std::sin(radians);
    }
};

constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

inline Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

}  // namespace platform
