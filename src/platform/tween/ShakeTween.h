#pragma once
// Shake of a Transform's local position, rotation (Euler degrees) or scale around the value it had
// when the shake started, to which it returns exactly at the end.
//
// The shake passes through vibrato * duration random offsets (at least one), evenly spaced in time
// with smooth turns between them. The first heads in a random direction; each next one turns the
// previous direction by a random angle of up to `randomness` degrees and flips it, so 0 vibrates
// back and forth along one line and 180 is fully random. Axes with zero strength stay still. With
// fade-out the strength falls linearly to 0 over the duration; without it every offset is full
// strength. Snapping rounds each offset to whole units (degrees for rotation).
// Directions come from the shared Random stream, so a seeded run replays the same shake.
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace platform {

class Transform;

enum class ShakeKind { Position, Rotation, Scale };

class ShakeTween final : public TweenCore {
public:
    ShakeTween(Transform* target, ShakeKind kind, float duration, const Vector3& strength, int vibrato, float randomness,
        bool snapping, bool fadeOut);

    // The offsets the shake runs through, zero first and last (drawn when the shake starts).
    const std::vector<Vector3>& waypoints() const { return _waypoints; }
    // Draws the offsets for `shakes` shakes from the shared Random stream.
    static std::vector<Vector3> MakeWaypoints(const Vector3& strength, int shakes, float randomness, bool fadeOut);

protected:
    bool Startup() override;
    bool Apply(float eased, float linear, int loop, bool events) override;

private:
    Vector3 OffsetAt(float progress) const;

    Ref<Transform> _transform;
    ShakeKind _kind;
    Vector3 _strength;
    int _shakes;
    float _randomness;
    bool _snapping;
    bool _fadeOut;
    Vector3 _startVector;
    Quaternion _startRotation;
    std::vector<Vector3> _waypoints;
};

}  // namespace platform
