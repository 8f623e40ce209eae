#pragma once
// A jump of a Transform to an end position: the straight line from start to end (eased), plus
// `numJumps` parabolic arcs of height `power` along up (world up, or the parent's up for a local
// jump) spread evenly over linear time. It lands exactly on the end position.
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace platform {

class Transform;

class JumpTween final : public TweenCore {
public:
    JumpTween(Transform* target, const Vector3& to, float power, int numJumps, float duration, bool local);

    // Height above the straight line at linear progress t (0 at each take-off and landing).
    static float ArcHeight(float power, int numJumps, float t);

protected:
    bool Startup() override;
    bool Apply(float eased, float linear, int loop, bool events) override;

private:
    Ref<Transform> _transform;
    Vector3 _to;
    float _power;
    int _numJumps;
    bool _local;
    Vector3 _start, _end;
};

}  // namespace platform
