#pragma once
// How wide the lens must open to keep a car whole on screen while the platform turns it.
//
// The car's box, in its own space with the turning axis through its origin, is swept about the
// vertical axis; every corner at every step must fall inside a frame (the part of the screen the
// interface leaves free, in viewport units) as seen from a given eye. The answer is the smallest
// vertical field of view that holds them all, so the framing follows the car, the eye (home or a
// weapon's stand) and the screen's shape.
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {
class GameObject;
}

namespace Tavrin {

// The free part of the screen, viewport units (0..1, origin bottom-left); it must hold the
// screen's centre, where the lens axis falls.
struct ScreenFrame {
    float left = 0.0f, right = 1.0f, bottom = 0.0f, top = 1.0f;
};

class CarFraming {
public:
    // Steps of the sweep over a full turn; between two steps a corner moves less than the frames'
    // margins, so the swept answer holds at every angle.
    static constexpr int SWEEP_STEPS = 240;

    // Smallest vertical field of view (degrees) at which every corner of `box`, turned about the
    // vertical axis through `pivot`, lies inside `frame` for an eye at `eyePosition` looking along
    // `eyeRotation`'s forward with screen width / height `aspect`. Returns 180 when a corner can
    // come level with or behind the eye (no angle frames it).
    static float FieldOfViewFor(const platform::Bounds& box, const platform::Vector3& pivot, const platform::Vector3& eyePosition,
        const platform::Quaternion& eyeRotation, float aspect, const ScreenFrame& frame);

    // The box around everything `car` draws, in the car's own space (renderers in its whole
    // hierarchy, inactive ones included). False when it draws nothing.
    static bool LocalBounds(platform::GameObject* car, platform::Bounds& box);
};

}  // namespace Tavrin
