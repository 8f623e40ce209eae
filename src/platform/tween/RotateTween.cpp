/*
 * Turns a Transform either by blending two orientations or by blending Euler angles and converting
 * the result. Startup makes that choice and captures the matching pair of start and end values;
 * Apply must follow the same choice, because the other pair is left unset.
 */
#include "platform/tween/RotateTween.h"

#include "platform/scene/Transform.h"
#include "platform/tween/ValueTween.h"

namespace platform {

RotateTween::RotateTween(Transform* target, const Vector3& eulerDegrees, float duration, RotateMode mode, bool local)
        : TweenCore(duration, target), _transform(target), _to(eulerDegrees), _mode(mode), _local(local) {}

bool RotateTween::Startup() {
    Transform* t = _transform.get();
    if (!t) return false;
    // An orientation cannot hold whole turns: 360 degrees equals 0. Going from 0 to 360 by angles
    // passes 180 halfway, while blending orientations would not move at all.
    _byAngles = _mode == RotateMode::FastBeyond360 || relative();
    if (_byAngles) {
        _startAngles = _local ? t->localEulerAngles() : t->eulerAngles();
        _endAngles = relative() ? _startAngles + _to : _to;
    } else {
        _startRotation = _local ? t->localRotation() : t->rotation();
        _endRotation = Quaternion::Euler(_to);
    }
    return true;
}

bool RotateTween::Apply(float eased, float /*linear*/, int loop, bool /*events*/) {
    Transform* t = _transform.get();
    if (!t) return false;
    Quaternion rotation;
    if (_byAngles) {
        Vector3 angles = TweenValueTraits<Vector3>::Lerp(_startAngles, _endAngles, eased);
        angles = TweenValueTraits<Vector3>::Increment(angles, _startAngles, _endAngles, Increments(loop));
        rotation = Quaternion::Euler(angles);
    } else {
        rotation = TweenValueTraits<Quaternion>::Lerp(_startRotation, _endRotation, eased);
    }
    if (_local)
        t->SetLocalRotation(rotation);
    else
        t->SetRotation(rotation);
    return true;
}

}  // namespace platform
