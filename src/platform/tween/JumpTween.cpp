/*
 * Moves a Transform along an eased straight line and lifts it by parabolic arcs. Startup captures
 * both ends of the line, and Apply rebuilds the whole position from them each time, so no error
 * builds up between frames.
 */
#include "platform/tween/JumpTween.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Transform.h"
#include "platform/tween/ValueTween.h"

namespace platform {

JumpTween::JumpTween(Transform* target, const Vector3& to, float power, int numJumps, float duration, bool local)
        : TweenCore(duration, target),
          _transform(target),
          _to(to),
          _power(std::isfinite(power) ? power : 0.0f),
          _numJumps(std::max(1, numJumps)),
          _local(local) {}

// With power 2 and 2 jumps, t = 0.25 gives f = 0.5 and a height of 2 * 4 * 0.25 = 2, the top of
// the first arc.
float JumpTween::ArcHeight(float power, int numJumps, float t) {
    if (!(t > 0.0f) || t >= 1.0f) return 0.0f;
    const float scaled = t * static_cast<float>(std::max(1, numJumps));
    const float f = scaled - std::floor(scaled);  // progress through the current jump
    return power * 4.0f * f * (1.0f - f);
}

bool JumpTween::Startup() {
    Transform* t = _transform.get();
    if (!t) return false;
    _start = _local ? t->localPosition() : t->position();
    _end = relative() ? _start + _to : _to;
    return true;
}

bool JumpTween::Apply(float eased, float linear, int loop, bool /*events*/) {
    Transform* t = _transform.get();
    if (!t) return false;
    Vector3 position = TweenValueTraits<Vector3>::Lerp(_start, _end, eased);
    position = TweenValueTraits<Vector3>::Increment(position, _start, _end, Increments(loop));
    // Linear progress keeps the arcs evenly timed whatever the ease does to the line.
    position.y += ArcHeight(_power, _numJumps, linear);
    if (_local)
        t->SetLocalPosition(position);
    else
        t->SetPosition(position);
    return true;
}

}  // namespace platform
