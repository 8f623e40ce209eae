#pragma once
// Fades a whole branch of the interface: every Graphic below the object (itself included, inactive
// ones too, so parts shown mid-fade end up right) goes from its own alpha to `alpha`. Runs on
// unscaled time, so pop-ups fade while the game is paused. One tween drives them all; it stops
// with the object, and graphics destroyed meanwhile are skipped.
#include "platform/tween/Tween.h"

namespace platform {

class GameObject;

class UiFade {
public:
    static Tween Fade(GameObject* object, float alpha, float duration);
};

}  // namespace platform
