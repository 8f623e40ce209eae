#pragma once
// Plane as unit normal and distance: points p on it satisfy Dot(normal, p) + distance = 0.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/math/Ray.h"
#include "platform/math/Vector3.h"

namespace platform {

struct Plane {
    Vector3 normal = Vector3::up();
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3& inNormal, const Vector3& inPoint)
            : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    Plane(const Vector3& inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
    // Through three points; the normal is Cross(b - a, c - a), normalised.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c)
            : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

    void SetNormalAndPosition(const Vector3& inNormal, const Vector3& inPoint) { *this = Plane(inNormal, inPoint); }
    void Set3Points(const Vector3& a, const Vector3& b, const Vector3& c) { *this = Plane(a, b, c); }

    // Signed: positive on the normal's side.
    float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
    bool SameSide(const Vector3& a, const Vector3& b) const { return GetSide(a) == GetSide(b); }
    Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }

    // True when the ray crosses the plane ahead of its origin; `enter` is the distance along it.
    // A plane behind the ray gives false with a negative `enter`; a parallel ray gives false and 0.
    bool Raycast(const Ray& ray, float& enter) const {
        float along = Vector3::Dot(ray.direction, normal);
        float toPlane = -GetDistanceToPoint(ray.origin);
        if (std::fabs(along) < 1e-7f) {
            enter = 0.0f;
            return false;
        }
        enter = toPlane / along;
        return enter > 0.0f;
    }

    Plane flipped() const { return Plane(-normal, -distance); }
    void Flip() { *this = flipped(); }
    // Moves the plane by `translation` (every point p on it goes to p + translation).
    void Translate(const Vector3& translation) { distance -= Vector3::Dot(normal, translation); }
    static Plane Translate(Plane plane, const Vector3& translation) {
        plane.Translate(translation);
        return plane;
    }

    std::string ToString() const {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", distance);
        return "(normal:" + normal.ToString() + ", distance:" + buf + ")";
    }
};

}  // namespace platform
