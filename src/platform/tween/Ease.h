#pragma once
// Easing curves: map a tween's linear progress t in [0, 1] to the eased progress. Every built-in
// curve returns exactly 0 at t = 0 and exactly 1 at t = 1 (Back and Elastic overshoot in between).
#include <functional>

namespace platform {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// A caller-supplied curve: linear progress in, eased progress out. It should give 0 at 0 and 1 at 1;
// the tween writes whatever it returns.
using EaseFunction = std::function<float(float)>;

class Easing {
public:
    // How far the Back curves pull past their ends (about 10 % of the distance).
    static constexpr float BACK_OVERSHOOT = 1.70158f;
    static constexpr int COUNT = static_cast<int>(Ease::InOutBounce) + 1;

    // t is clamped to [0, 1] first. `overshoot` only affects the Back curves.
    static float Evaluate(Ease ease, float t, float overshoot = BACK_OVERSHOOT);
    // "OutQuad" and so on; "Unknown" for values outside the enum.
    static const char* Name(Ease ease);
};

}  // namespace platform
