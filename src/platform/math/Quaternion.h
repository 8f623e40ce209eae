#pragma once
// Rotation as a unit quaternion. Angles are degrees. Positive turns, in this left-handed space:
// AngleAxis(90, up) * forward = right, AngleAxis(90, right) * forward = down,
// AngleAxis(90, forward) * right = up.
// Euler(x, y, z) applies z first, then x, then y (all about the fixed axes).
#include <string>

#include "platform/math/Vector3.h"

namespace platform {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Rotation of `degrees` about `axis` (normalised here; a zero axis gives identity).
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Rotation taking +Z to `forward` and +Y as close to `upwards` as it can get. A zero forward
    // gives identity; an upwards parallel to forward falls back to the shortest turn from +Z.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // Shortest rotation taking direction `from` to direction `to`.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion Inverse(const Quaternion& q);
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees of the rotation that takes a to b, in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    // Interpolation along the shorter arc; the Lerp family normalises the straight-line blend.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns `from` towards `to` by at most maxDegreesDelta (never past `to`).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    // Euler angles (degrees, each in [0, 360)) such that Euler(eulerAngles()) is this rotation.
    // At x = 90 or 270 (gimbal lock) y carries the whole turn and z comes out 0.
    Vector3 eulerAngles() const;
    // Angle in degrees [0, 360) and unit axis; identity gives 0 about +X.
    void ToAngleAxis(float& angle, Vector3& axis) const;
    Quaternion normalized() const;
    void Normalize() { *this = normalized(); }
    std::string ToString() const;

    // Apply `b` first, then this.
    constexpr Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    // Rotates a vector (q v q*, written without building the conjugate).
    Vector3 operator*(const Vector3& v) const {
        Vector3 u(x, y, z);
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
    // Same rotation: q and -q both count.
    bool operator==(const Quaternion& b) const;
};

}  // namespace platform
