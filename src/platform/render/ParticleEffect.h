#pragma once
// A named particle look on an object: on creation it gives the object's ParticleSystem (adding one
// when there is none) one of the presets, so effect templates stay one line of authored data.
// Names: "Smoke", "Sparks", "Flames", "GlassDust", "CoinBurst", "MuzzleFlash", "Explosion".
#include <string>

#include "platform/math/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class ParticleSystem;

class ParticleEffect : public Behaviour {
    WY_COMPONENT(ParticleEffect, Behaviour)
public:
    static void Reflect(TypeBuilder<ParticleEffect>& t);

    std::string preset;
    float sizeScale = 1.0f;  // multiplies the preset's particle sizes
    bool tint = false;  // when set, `color` replaces the preset's start colour
    Color color = Color::white();
    bool destroyWhenDone = true;  // one-shot effects remove their object after the last particle

    // Applies a preset by name; false (and a logged error naming it) when there is no such preset.
    static bool Apply(ParticleSystem& system, const std::string& name);
    void Awake() override;
};

}  // namespace platform
