#pragma once
// Rotation of a Transform to Euler angles (degrees), world or local.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace platform {

class Transform;

enum class RotateMode {
    Fast,  // the shortest way to the end orientation (at most 180 degrees)
    FastBeyond360,  // through the Euler angles themselves, so (0, 360, 0) is one full turn
};

class RotateTween final : public TweenCore {
public:
    // With SetRelative the angles are added to the start's Euler angles and the turn always goes
    // through the angles (a relative 360 spins once), whatever the mode.
    RotateTween(Transform* target, const Vector3& eulerDegrees, float duration, RotateMode mode, bool local);

protected:
    bool Startup() override;
    bool Apply(float eased, float linear, int loop, bool events) override;

private:
    Ref<Transform> _transform;
    Vector3 _to;
    RotateMode _mode;
    bool _local;
    bool _byAngles = false;
    Quaternion _startRotation, _endRotation;
    Vector3 _startAngles, _endAngles;
};

}  // namespace platform
