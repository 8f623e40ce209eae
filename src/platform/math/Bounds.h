#pragma once
// Axis-aligned box as centre and half-size (extents). Faces count as inside.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/math/Ray.h"
#include "platform/math/Vector3.h"

namespace platform {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(const Vector3& inCenter, const Vector3& size) : center(inCenter), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(const Vector3& lo, const Vector3& hi) {
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    void Encapsulate(const Vector3& point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
    void Encapsulate(const Bounds& b) { SetMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max())); }
    // Grows the size by `amount` on every axis (half of it on each side).
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    void Expand(const Vector3& amount) { extents += amount * 0.5f; }

    bool Contains(const Vector3& p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // Touching boxes intersect.
    bool Intersects(const Bounds& b) const {
        Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
    }
    // The point of the box nearest `p` (`p` itself when inside).
    Vector3 ClosestPoint(const Vector3& p) const { return Vector3::Max(min(), Vector3::Min(max(), p)); }
    float SqrDistance(const Vector3& p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

    // Distance along the ray to where it enters the box; 0 when the ray starts inside. Boxes wholly
    // behind the origin are missed.
    bool IntersectRay(const Ray& ray, float* distance = nullptr) const {
        float enter = 0.0f, leave = 0.0f;
        if (!RaySpan(ray, enter, leave)) return false;
        if (distance) *distance = enter;
        return true;
    }
    // Where the ray is inside the box: from `enter` (0 when it starts inside) to `leave` (the
    // slab test, one axis at a time). False when it misses or the box is wholly behind it.
    bool RaySpan(const Ray& ray, float& enter, float& leave) const {
        enter = 0.0f;
        leave = std::numeric_limits<float>::infinity();
        Vector3 lo = min(), hi = max();
        for (int axis = 0; axis < 3; ++axis) {
            float o = ray.origin[axis], d = ray.direction[axis];
            if (std::fabs(d) < 1e-12f) {
                if (o < lo[axis] || o > hi[axis]) return false;  // parallel to and outside this slab
                continue;
            }
            float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
            if (t1 > t2) std::swap(t1, t2);
            enter = std::max(enter, t1);
            leave = std::min(leave, t2);
            if (enter > leave) return false;
        }
        return true;
    }

    bool operator==(const Bounds& b) const { return center == b.center && extents == b.extents; }
    std::string ToString() const { return "Center: " + center.ToString() + ", Extents: " + extents.ToString(); }
};

}  // namespace platform
