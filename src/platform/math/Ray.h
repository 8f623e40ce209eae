#pragma once
// Half-line from `origin` along unit `direction`.
#include <string>

#include "platform/math/Vector3.h"

namespace platform {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();

    Ray() = default;
    // The direction is normalised, so GetPoint(t) is t metres along the ray.
    Ray(const Vector3& inOrigin, const Vector3& inDirection) : origin(inOrigin), direction(inDirection.normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
    std::string ToString() const { return "Origin: " + origin.ToString() + ", Dir: " + direction.ToString(); }
};

}  // namespace platform
