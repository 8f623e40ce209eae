/*
 * Turns linear progress into eased progress with one closed formula per curve. Evaluate settles
 * the two ends first, then picks the formula; the power and bounce families share helpers, and the
 * rest are written in place. The InOut curves squeeze the In shape into the first half and the Out
 * shape into the second, meeting at 0.5. No state is kept, so equal inputs give equal results.
 */
#include "platform/tween/Ease.h"

#include <cmath>

namespace platform {
namespace {

constexpr float PI = 3.14159265358979323846f;

// Four parabolas of the same steepness, each shifted so that neighbours meet at height 1. At t = 1
// / 2.75 the first gives 1, and the second gives 7.5625 * (0.5 / 2.75)^2 + 0.75 = 0.25 + 0.75 = 1.
// The added constants are the low points of the rebounds, so changing one alone makes the curve
// jump.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Pow(float base, int exponent) {
    float r = 1.0f;
    for (int i = 0; i < exponent; ++i) r *= base;
    return r;
}

// In, Out and InOut of t^power.
float InPower(float t, int power) { return Pow(t, power); }
// The In curve turned half a circle: time and value are both reversed.
float OutPower(float t, int power) { return 1.0f - Pow(1.0f - t, power); }
float InOutPower(float t, int power) {
    if (t < 0.5f) return Pow(2.0f, power - 1) * Pow(t, power);
    return 1.0f - Pow(-2.0f * t + 2.0f, power) / 2.0f;
}

}  // namespace

float Easing::Evaluate(Ease ease, float t, float overshoot) {
    // The ends are pinned so that a finished tween sits exactly on its end value whatever the curve.
    if (!(t > 0.0f)) return 0.0f;  // NaN lands here too
    // The exponential formulas miss their ends slightly: OutExpo would give 1 - 2^-10, about
    // 0.999, here.
    if (t >= 1.0f) return 1.0f;
    const float c1 = overshoot;
    const float c3 = c1 + 1.0f;
    // InOutBack halves the height of each pull, so a larger overshoot is needed to keep it near 10
    // % of the distance.
    const float c2 = c1 * 1.525f;
    // One elastic swing takes 0.3 of the tween with c4, and 0.225 with c5 in the InOut form, where
    // time runs twice as fast.
    constexpr float c4 = 2.0f * PI / 3.0f;
    constexpr float c5 = 2.0f * PI / 4.5f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * PI / 2.0f);
        case Ease::OutSine: return std::sin(t * PI / 2.0f);
        case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) / 2.0f;
        case Ease::InQuad: return InPower(t, 2);
        case Ease::OutQuad: return OutPower(t, 2);
        case Ease::InOutQuad: return InOutPower(t, 2);
        case Ease::InCubic: return InPower(t, 3);
        case Ease::OutCubic: return OutPower(t, 3);
        case Ease::InOutCubic: return InOutPower(t, 3);
        case Ease::InQuart: return InPower(t, 4);
        case Ease::OutQuart: return OutPower(t, 4);
        case Ease::InOutQuart: return InOutPower(t, 4);
        case Ease::InQuint: return InPower(t, 5);
        case Ease::OutQuint: return OutPower(t, 5);
        case Ease::InOutQuint: return InOutPower(t, 5);
        case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f)) + 1.0f) / 2.0f;
        // The factors differ by 1, so the curve ends at c3 - c1 = 1 for any overshoot. With the
        // default, t = 0.5 gives about 0.338 - 0.425 = -0.088, which is behind the start.
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutBack: {
            float u = 2.0f * t;
            if (t < 0.5f) return u * u * ((c2 + 1.0f) * u - c2) / 2.0f;
            // Moves u from [1, 2) to [-1, 0), so the second half mirrors the first and ends at 1.
            u -= 2.0f;
            return (u * u * ((c2 + 1.0f) * u + c2) + 2.0f) / 2.0f;
        }
        case Ease::InElastic: return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c4);
        case Ease::OutElastic: return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * c4) + 1.0f;
        case Ease::InOutElastic:
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                            : std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5) / 2.0f + 1.0f;
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by a value cast from outside the enum, which then behaves as Linear.
    return t;
}

const char* Easing::Name(Ease ease) {
    // Indexed by the enum's value, so the order must match Ease exactly.
    static const char* const NAMES[COUNT] = {
        "Linear",
        "InSine",
        "OutSine",
        "InOutSine",
        "InQuad",
        "OutQuad",
        "InOutQuad",
        "InCubic",
        "OutCubic",
        "InOutCubic",
        "InQuart",
        "OutQuart",
        "InOutQuart",
        "InQuint",
        "OutQuint",
        "InOutQuint",
        "InExpo",
        "OutExpo",
        "InOutExpo",
        "InCirc",
        "OutCirc",
        "InOutCirc",
        "InBack",
        "OutBack",
        "InOutBack",
        "InElastic",
        "OutElastic",
        "InOutElastic",
        "InBounce",
        "OutBounce",
        "InOutBounce",
    };
    int i = static_cast<int>(ease);
    return i >= 0 && i < COUNT ? NAMES[i] : "Unknown";
}

}  // namespace platform
