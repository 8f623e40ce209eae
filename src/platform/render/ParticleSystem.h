#pragma once
// A particle emitter and its simulation: smoke, sparks, flames, dust, coins, flashes, explosions.
// The renderer draws `particles()` as camera-facing billboards (position = centre, size = width in
// metres, rotation = degrees about the view axis, colour RGBA), blended by `blend`, textured with
// `texture` or DefaultTexture(). For a system with worldSpace false the positions and velocities
// are in the object's local frame: map them through transform()->localToWorldMatrix().
//
// Settings (ParticleSettings) are plain fields: change them at any time, and the particles born
// after see the change. On enable, a system with playOnAwake starts on its first update, so code
// that adds one can still configure it (or clear playOnAwake) first.
//
// One-shot pattern: a preset with loop false, stopAction Destroy, on its own object; the object
// goes once the system has stopped and its last particle has died.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/ParticleSettings.h"
#include "platform/render/Texture.h"
#include "platform/scene/Behaviour.h"

namespace platform {

struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color color;
    float size = 0.0f;
    float rotation = 0.0f;  // degrees
    float age = 0.0f;  // seconds since birth
    float lifetime = 0.0f;  // seconds it lives in all
};

// What happens once the system has stopped and its last particle has died: None = 0,
// Destroy = 1 (the object is destroyed), Disable = 2 (the object is deactivated).
enum class ParticleStopAction { None = 0, Destroy = 1, Disable = 2 };

class ParticleSystem : public Behaviour, public ParticleSettings {
    WY_COMPONENT(ParticleSystem, Behaviour)
public:
    static void Reflect(TypeBuilder<ParticleSystem>& t);

    ParticleSystem() = default;

    // Lifecycle settings, kept by the presets.
    bool playOnAwake = true;
    ParticleStopAction stopAction = ParticleStopAction::None;

    // The live particles, current values.
    const std::vector<Particle>& particles() const { return _particles; }
    int particleCount() const { return static_cast<int>(_particles.size()); }

    // Starts emitting from the beginning of the cycle (after startDelay); resumes a paused system.
    // Playing an already playing system changes nothing.
    void Play();
    // Stops emitting; the live particles live out their lives, or vanish at once with `clear`.
    void Stop(bool clear = false);
    // Freezes everything (emission and particles) until Play.
    void Pause();
    // Removes every live particle; emission goes on as before.
    void Clear();
    // Emits `count` particles now, on top of the rate and bursts (whether playing or not).
    void Emit(int count);

    bool isPlaying() const { return _playing && !_paused; }
    bool isPaused() const { return _paused; }
    // Playing (or about to start on its first update), paused, or with particles still alive.
    bool IsAlive() const;
    // Seconds into the current cycle.
    float time() const { return _time; }

    // Advances the system by `seconds`: ages, moves and removes particles, then emits. Update calls
    // it with the frame time (scaled, or unscaled with useUnscaledTime); tests call it directly.
    void Simulate(float seconds);

    // Replaces every ParticleSettings field with its default (playOnAwake and stopAction stay).
    void ResetSettings();

    // A soft round dot (32x32, white, alpha falling smoothly to 0 at the edge), made once.
    static const std::shared_ptr<Texture>& DefaultTexture();
    // `texture`, or the soft dot when none is set.
    const std::shared_ptr<Texture>& textureOrDefault() const { return texture ? texture : DefaultTexture(); }

    // Presets: each replaces every setting with a look for the game (then set your own overrides).
    // Directions follow the shape's +Z (see ParticleShape); the world-space ones leave trails.

    // Looping grey smoke that rises and spreads, for a broken hood or a flat tyre: a small sphere,
    // slow outward puffs lifted by negative gravity, growing and fading. Tint it per car through
    // startColor (the gradient only shapes alpha).
    static void Smoke(ParticleSystem& system);
    // One-shot spray of hot sparks along +Z (point +Z along the surface normal), additive, yellow to
    // orange, fast, falling under full gravity, shrinking as they cool.
    static void Sparks(ParticleSystem& system);
    // Looping flamethrower jet along +Z, additive: a narrow fast cone, yellow-white to orange to
    // dark red, billows growing and rising a little as they slow down.
    static void Flames(ParticleSystem& system);
    // One-shot cloud of fine glinting glass crumbs from a pane-sized box (1 x 0.6 x 0.05 m),
    // scattering in every direction and falling, spinning fast.
    static void GlassDust(ParticleSystem& system);
    // One-shot fountain of spinning gold coins on unscaled time (it plays while the game is
    // paused): two bursts out of a hemisphere along +Z, arcing down under gravity. Point +Z up
    // (Quaternion::Euler(-90, 0, 0)) for a fountain.
    static void CoinBurst(ParticleSystem& system);
    // One-shot muzzle flash along +Z, additive, local space so it stays on the barrel: a few big
    // quick bright blobs, gone in under a tenth of a second.
    static void MuzzleFlash(ParticleSystem& system);
    // One-shot explosion: a fireball from a 0.5 m sphere, thrown out fast and braked hard by drag,
    // turning from yellow-white through orange to dark smoke that swells and drifts up.
    static void Explosion(ParticleSystem& system);

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    // What a particle keeps from its birth, beside the drawn values (same index as _particles).
    struct Birth {
        Color color;
        float size = 0.0f;
        float spin = 0.0f;  // degrees per second
    };
    // The emitter pose a birth uses: world-space systems blend from the previous frame's position
    // to the current one so fast-moving emitters leave even trails.
    struct EmitterPose {
        Vector3 from;
        Vector3 to;
        Quaternion rotation;
    };

    void Restart();
    EmitterPose CurrentPose(bool blendFromLast) const;
    void AdvanceParticles(float dt);
    void AdvanceEmission(float dt, const EmitterPose& pose);
    // Adds up to `count` particles born `age` seconds ago at `where` (0..1 from pose.from to pose.to).
    void Spawn(int count, float age, float where, const EmitterPose& pose);
    void ShapeSample(Vector3& position, Vector3& direction) const;
    void ApplyStopAction();

    std::vector<Particle> _particles;
    std::vector<Birth> _births;
    bool _playing = false;
    bool _paused = false;
    bool _playPending = false;  // enabled with playOnAwake: start on the first update
    bool _stopActionArmed = false;  // something ran since the last stop action
    float _time = 0.0f;  // into the current cycle
    float _delayLeft = 0.0f;
    float _rateCarry = 0.0f;  // fraction of a particle owed by the rate
    Vector3 _lastEmitterPosition;
};

}  // namespace platform
