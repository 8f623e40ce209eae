/*
 * Plays a shake by drawing a list of random offsets once and then interpolating along it. Startup
 * captures the target's transform values and fills the list through MakeWaypoints; Apply turns
 * progress into an offset with OffsetAt and adds it to the captured start, not to the current
 * value, so errors can't build up. The base class runs Startup a single time, so further loops and
 * restarts replay the same offsets around the same start.
 */
#include "platform/tween/ShakeTween.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Ease.h"

namespace platform {
namespace {

// Keeps a direction on the axes that may move; unit length again afterwards.
Vector3 Confine(const Vector3& direction, const Vector3& mask) {
    Vector3 confined = Vector3::Scale(direction, mask).normalized();
    if (confined.sqrMagnitude() > 0.0f) return confined;
    // With nothing left along the free axes there is no direction to normalize, so the first free
    // axis is used: (0, 0, -1) with mask (1, 0, 0) becomes (1, 0, 0).
    for (int axis = 0; axis < 3; ++axis) {
        if (mask[axis] != 0.0f) {
            Vector3 unit;
            unit[axis] = direction[axis] < 0.0f ? -1.0f : 1.0f;
            return unit;
        }
    }
    return Vector3::zero();
}

// `direction` turned by `degrees` about a random axis at right angles to it.
Vector3 Turn(const Vector3& direction, float degrees) {
    Vector3 axis = Vector3::Cross(direction, Random::onUnitSphere()).normalized();
    // A random vector parallel to `direction` gives a zero cross product, which is no axis to turn
    // about.
    if (axis.sqrMagnitude() == 0.0f) axis = Vector3::Perpendicular(direction);
    return Quaternion::AngleAxis(degrees, axis) * direction;
}

float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// _duration is the base class's sanitized value, already set when _shakes is computed: vibrato 10
// over 0.5 seconds makes 5 shakes.
ShakeTween::ShakeTween(Transform* target, ShakeKind kind, float duration, const Vector3& strength, int vibrato, float randomness,
    bool snapping, bool fadeOut)
        : TweenCore(duration, target),
          _transform(target),
          _kind(kind),
          _strength(Finite(strength.x, 0.0f), Finite(strength.y, 0.0f), Finite(strength.z, 0.0f)),
          _shakes(std::max(1, Mathf::RoundToInt(static_cast<float>(std::max(0, vibrato)) * _duration))),
          _randomness(std::clamp(Finite(randomness, 0.0f), 0.0f, 180.0f)),
          _snapping(snapping),
          _fadeOut(fadeOut) {
    // A shake is a run of even steps; any curve but a straight one would bunch them up.
    _ease = Ease::Linear;
}

std::vector<Vector3> ShakeTween::MakeWaypoints(const Vector3& strength, int shakes, float randomness, bool fadeOut) {
    shakes = std::max(1, shakes);
    std::vector<Vector3> points(static_cast<size_t>(shakes) + 2, Vector3::zero());
    const Vector3 mask(strength.x != 0.0f ? 1.0f : 0.0f, strength.y != 0.0f ? 1.0f : 0.0f, strength.z != 0.0f ? 1.0f : 0.0f);
    if (mask.sqrMagnitude() == 0.0f) return points;
    Vector3 direction = Confine(Random::onUnitSphere(), mask);
    for (int k = 1; k <= shakes; ++k) {
        // Confining can undo the flip: on a single axis a turn of 120 degrees leaves -0.5, negated
        // to 0.5, so the next offset stays on the same side.
        if (k > 1) direction = Confine(-Turn(direction, Random::Range(0.0f, randomness)), mask);
        // With 4 shakes the factors are 0.8, 0.6, 0.4 and 0.2; dividing by shakes + 1 leaves the
        // zero to the closing point.
        const float fade = fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(shakes + 1) : 1.0f;
        points[static_cast<size_t>(k)] = Vector3::Scale(direction, strength) * fade;
    }
    return points;
}

bool ShakeTween::Startup() {
    Transform* t = _transform.get();
    if (!t) return false;
    _startVector = _kind == ShakeKind::Scale ? t->localScale() : t->localPosition();
    _startRotation = t->localRotation();
    _waypoints = MakeWaypoints(_strength, _shakes, _randomness, _fadeOut);
    return true;
}

Vector3 ShakeTween::OffsetAt(float progress) const {
    // The negated test also catches NaN progress, which then gives no offset.
    if (!(progress > 0.0f) || progress >= 1.0f || _waypoints.size() < 2) return Vector3::zero();
    const int segments = static_cast<int>(_waypoints.size()) - 1;
    const float scaled = progress * static_cast<float>(segments);
    // With 4 shakes there are 5 segments, so progress 0.5 scales to 2.5, halfway from point 2 to
    // point 3. The cap keeps i + 1 a valid index.
    const int i = std::min(static_cast<int>(scaled), segments - 1);
    const float f = Easing::Evaluate(Ease::InOutSine, scaled - static_cast<float>(i));
    Vector3 offset = Vector3::LerpUnclamped(_waypoints[static_cast<size_t>(i)], _waypoints[static_cast<size_t>(i) + 1], f);
    if (_snapping) offset = Vector3(Mathf::Round(offset.x), Mathf::Round(offset.y), Mathf::Round(offset.z));
    return offset;
}

bool ShakeTween::Apply(float eased, float /*linear*/, int /*loop*/, bool /*events*/) {
    Transform* t = _transform.get();
    if (!t) return false;
    const float progress = std::clamp(eased, 0.0f, 1.0f);
    const bool atRest = progress <= 0.0f || progress >= 1.0f;  // write the start value itself
    const Vector3 offset = OffsetAt(progress);
    switch (_kind) {
        case ShakeKind::Position: t->SetLocalPosition(atRest ? _startVector : _startVector + offset); break;
        case ShakeKind::Scale: t->SetLocalScale(atRest ? _startVector : _startVector + offset); break;
        case ShakeKind::Rotation:
            // Multiplying on the right applies the offset in the start rotation's own frame.
            t->SetLocalRotation(atRest ? _startRotation : _startRotation * Quaternion::Euler(offset));
            break;
    }
    return true;
}

}  // namespace platform
