/*
 * Turns a preset name into settings on the object's ParticleSystem, then lays this component's own
 * size, tint and clean-up choices over them. The order matters, because a preset resets the
 * settings before filling them in, which also replaces values authored on an existing system.
 */
#include "platform/render/ParticleEffect.h"

#include "platform/debug/Log.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(ParticleEffect)

void ParticleEffect::Reflect(TypeBuilder<ParticleEffect>& t) {
    t.Field("preset", &ParticleEffect::preset)
        .Field("sizeScale", &ParticleEffect::sizeScale)
        .Field("tint", &ParticleEffect::tint)
        .Field("color", &ParticleEffect::color)
        .Field("destroyWhenDone", &ParticleEffect::destroyWhenDone);
}

bool ParticleEffect::Apply(ParticleSystem& system, const std::string& name) {
    if (name == "Smoke")
        ParticleSystem::Smoke(system);
    else if (name == "Sparks")
        ParticleSystem::Sparks(system);
    else if (name == "Flames")
        ParticleSystem::Flames(system);
    else if (name == "GlassDust")
        ParticleSystem::GlassDust(system);
    else if (name == "CoinBurst")
        ParticleSystem::CoinBurst(system);
    else if (name == "MuzzleFlash")
        ParticleSystem::MuzzleFlash(system);
    else if (name == "Explosion")
        ParticleSystem::Explosion(system);
    else {
        Debug::LogError("ParticleEffect: no preset called \"" + name + "\"");
        return false;
    }
    return true;
}

void ParticleEffect::Awake() {
    ParticleSystem* system = GetComponent<ParticleSystem>();
    if (!system) system = gameObject()->AddComponent<ParticleSystem>();
    // An unknown name leaves the system's settings as they were, and the scale, tint and stop
    // action are skipped too.
    if (!Apply(*system, preset)) return;
    // Smoke's 0.35 to 0.6 becomes 0.7 to 1.2 at a scale of 2.
    system->startSize.min *= sizeScale;
    system->startSize.max *= sizeScale;
    if (tint) system->startColor = color;
    // Looping presets such as Smoke and Flames never finish by themselves, so they get no stop
    // action here.
    if (destroyWhenDone && !system->loop) system->stopAction = ParticleStopAction::Destroy;
}

}  // namespace platform
