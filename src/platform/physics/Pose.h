#pragma once
// A rigid placement, position and rotation without scale: physics frames and shape offsets.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {

struct Pose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();

    Vector3 TransformPoint(const Vector3& p) const { return position + rotation * p; }
    Vector3 InverseTransformPoint(const Vector3& p) const { return Quaternion::Inverse(rotation) * (p - position); }
    Vector3 TransformDirection(const Vector3& d) const { return rotation * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation) * d; }
    // `local` given in this pose's frame, as a world pose.
    Pose operator*(const Pose& local) const {
        return Pose{TransformPoint(local.position), (rotation * local.rotation).normalized()};
    }
    Pose Inverse() const {
        Quaternion inverse = Quaternion::Inverse(rotation);
        return Pose{inverse * -position, inverse};
    }
};

}  // namespace platform
