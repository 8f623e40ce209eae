/*
 * Simulates a particle system on the CPU: each step ages and moves the living particles, then
 * emits new ones, then checks whether the system has finished and its stop action is due. Two
 * parallel vectors hold the state, `_particles` with current values and `_births` with the start
 * values they are recomputed from; an index must mean the same particle in both. `Play`, `Stop`
 * and `Pause` mostly set flags that the next `Simulate` acts on, while `Emit` adds particles at
 * once. The presets at the end only fill in settings and start nothing.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/FrameProfiler.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

constexpr float GRAVITY = -9.81f;
// A particle whose age is within this of its lifetime is dead: float steps that add up to the
// lifetime end it on that step rather than one frame late.
constexpr float LIFETIME_EPSILON = 1e-5f;
// Shortest cycle; a zero duration still fires its bursts once per cycle without spinning.
constexpr float MIN_DURATION = 0.01f;
// Cycles one Simulate call may run through (a huge step on a tiny looping duration).
constexpr int MAX_SEGMENTS = 1000;
// Keeps the logarithm's argument above zero; a particle at this limit still ends with a
// ten-thousandth of its speed.
constexpr float MAX_DAMPING = 0.9999f;

// Looks before sorting, so a list already in order costs one read-only pass per step.
template <class Key>
void SortIfNeeded(std::vector<Key>& keys) {
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].t < keys[i - 1].t) {
            Key::SortKeys(keys);
            return;
        }
}

// fmod keeps the sign of its input, so negatives need the extra turn: -30 becomes 330, and 750
// becomes 30.
float WrapDegrees(float degrees) {
    if (degrees >= 0.0f && degrees < 360.0f) return degrees;
    float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

}  // namespace

// The settings inherited from ParticleSettings are listed by hand, so a new one needs its own line
// here.
void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("stopAction", &ParticleSystem::stopAction)
        .Field("loop", &ParticleSystem::loop)
        .Field("duration", &ParticleSystem::duration)
        .Field("startDelay", &ParticleSystem::startDelay)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
        .Field("worldSpace", &ParticleSystem::worldSpace)
        .Field("blend", &ParticleSystem::blend)
        .Field("texture", &ParticleSystem::texture)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startRotation", &ParticleSystem::startRotation)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("drag", &ParticleSystem::drag)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("emitFromSurface", &ParticleSystem::emitFromSurface)
        .Field("coneAngle", &ParticleSystem::coneAngle)
        .Field("boxSize", &ParticleSystem::boxSize)
        .Field("boxRandomDirection", &ParticleSystem::boxRandomDirection)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("rotationOverLifetime", &ParticleSystem::rotationOverLifetime)
        .Field("dampingOverLifetime", &ParticleSystem::dampingOverLifetime);
}
WY_REGISTER(ParticleSystem)

// ---- Control ---------------------------------------------------------------------------------

void ParticleSystem::Play() {
    _playPending = false;
    if (_paused) {
        _paused = false;
        // No trail across wherever the object went while it was paused.
        if (transform()) _lastEmitterPosition = transform()->position();
        // A system paused in mid-run resumes with its clock and carry intact. One paused while not
        // playing goes on to a full restart.
        if (_playing) return;
    }
    if (_playing) return;
    Restart();
}

// Resets the emission clock only; particles from an earlier run live on. Taking the current
// position as the last one keeps the first step from spreading births along the way from an old
// place.
void ParticleSystem::Restart() {
    _playing = true;
    _time = 0.0f;
    _delayLeft = std::max(0.0f, startDelay);
    _rateCarry = 0.0f;
    _stopActionArmed = true;
    _lastEmitterPosition = transform() ? transform()->position() : Vector3::zero();
}

// Without `clear`, living particles play out, which is why the pause is lifted too: a paused
// `Simulate` returns early and would leave them frozen.
void ParticleSystem::Stop(bool clear) {
    _playPending = false;
    _playing = false;
    _paused = false;
    if (clear) Clear();
}

void ParticleSystem::Pause() {
    // Dropping the pending start means a system paused before its first step does not begin by
    // itself.
    _playPending = false;
    _paused = true;
}

void ParticleSystem::Clear() {
    // Both lists must be emptied together to stay parallel.
    _particles.clear();
    _births.clear();
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    // Works without `Play`; arming here lets the stop action run once these particles have died.
    _stopActionArmed = true;
    Spawn(count, 0.0f, 1.0f, CurrentPose(false));
}

// A pending automatic start counts as alive, so the stop action cannot fire between enabling and
// the first step.
bool ParticleSystem::IsAlive() const { return _playing || _paused || (_playPending && playOnAwake) || !_particles.empty(); }

// Assigns the settings base alone: `playOnAwake`, `stopAction`, the playback state and living
// particles are untouched.
void ParticleSystem::ResetSettings() { static_cast<ParticleSettings&>(*this) = ParticleSettings(); }

// ---- Lifecycle -------------------------------------------------------------------------------

void ParticleSystem::OnEnable() { _playPending = true; }

// Disarming keeps a disabled system, now empty and stopped, from counting as one that finished.
void ParticleSystem::OnDisable() {
    Stop(true);
    _stopActionArmed = false;
}

void ParticleSystem::Update() {
    ProfileScope scope(FrameStage::Particles);
    Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

// ---- Simulation ------------------------------------------------------------------------------

void ParticleSystem::Simulate(float seconds) {
    float dt = seconds > 0.0f ? seconds : 0.0f;  // NaN too
    // `OnEnable` only raises this flag. Starting here lets settings changed before the first step,
    // `startDelay` included, take effect. A step of zero seconds still starts the system but moves
    // and emits nothing.
    if (_playPending) {
        _playPending = false;
        if (playOnAwake) Play();
    }
    if (_paused) return;
    SortIfNeeded(colorOverLifetime);
    SortIfNeeded(sizeOverLifetime);
    // Older particles go first: newborns are already aged to the end of the step by `Spawn` and
    // would otherwise age twice. The dead also make room under `maxParticles` before emission.
    AdvanceParticles(dt);
    if (_playing) AdvanceEmission(dt, CurrentPose(true));
    // Must follow emission, which spreads births from the old position to the new one. It runs
    // while not playing as well.
    if (transform()) _lastEmitterPosition = transform()->position();
    ApplyStopAction();
}

// `from` and `to` are the emitter's positions at the start and end of the step; the rotation is
// the final one throughout. Without blending both are the same point.
ParticleSystem::EmitterPose ParticleSystem::CurrentPose(bool blendFromLast) const {
    EmitterPose pose;
    if (Transform* t = transform()) {
        pose.to = t->position();
        pose.rotation = t->rotation();
    }
    pose.from = blendFromLast ? _lastEmitterPosition : pose.to;
    return pose;
}

void ParticleSystem::AdvanceParticles(float dt) {
    if (dt <= 0.0f || _particles.empty()) return;
    Vector3 gravity(0.0f, GRAVITY * gravityModifier, 0.0f);
    // Local-space particles store their motion in the object's frame, so world gravity is turned
    // into it.
    if (!worldSpace && transform()) gravity = transform()->InverseTransformDirection(gravity);
    const Vector3 halfGravityStep = gravity * (0.5f * dt);
    const Vector3 gravityStep = gravity * dt;
    // Exponential decay gives the same result for one long step or several short ones: drag 1
    // leaves about 37% of the speed after a second either way.
    const float dragFactor = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
    const float dampingLog = dampingOverLifetime > 0.0f ? std::log(1.0f - std::min(dampingOverLifetime, MAX_DAMPING)) : 0.0f;

    // Compact in place: survivors keep their order and nothing is reallocated.
    size_t kept = 0;
    const size_t count = _particles.size();
    for (size_t i = 0; i < count; ++i) {
        Particle p = _particles[i];
        const Birth birth = _births[i];
        p.age += dt;
        // The dead are skipped rather than copied down; the final resize cuts off the leftovers in
        // both lists.
        if (p.age >= p.lifetime - LIFETIME_EPSILON) continue;
        // Exact for constant acceleration, so a dropped particle falls ½·g·t² whatever the step.
        p.position += (p.velocity + halfGravityStep) * dt;
        // Comes after the position update, which needs the velocity from the start of the step.
        p.velocity += gravityStep;
        float slow = dragFactor;
        // Spreads the loss over the life: damping 0.5 and a lifetime of 2 s give a factor of 0.707
        // per second, so 0.5 at death.
        if (dampingLog != 0.0f) slow *= std::exp(dampingLog * dt / p.lifetime);
        p.velocity *= slow;
        p.rotation = WrapDegrees(p.rotation + birth.spin * dt);
        const float t = p.age / p.lifetime;
        // Size and colour start from the birth values each time; multiplying the current ones
        // would compound the curves step after step.
        p.size = birth.size * ParticleCurveKey::Evaluate(sizeOverLifetime, t);
        p.color = birth.color * ParticleColorKey::Evaluate(colorOverLifetime, t);
        _particles[kept] = p;
        _births[kept] = birth;
        ++kept;
    }
    _particles.resize(kept);
    _births.resize(kept);
}

// Splits the step wherever a cycle ends. With a looping duration of 1 s, a clock at 0.9 and a step
// of 0.3, it runs 0.1 to the end of the cycle and 0.2 into the next, leaving the clock at 0.2.
void ParticleSystem::AdvanceEmission(float dt, const EmitterPose& pose) {
    if (dt <= 0.0f) return;
    float elapsed = 0.0f;  // seconds of this step already accounted for
    if (_delayLeft > 0.0f) {
        float used = std::min(_delayLeft, dt);
        _delayLeft -= used;
        // The delay may end inside the step: with 0.25 s left and a step of 0.4, emission covers
        // the last 0.15.
        elapsed += used;
        if (_delayLeft > 0.0f) return;
    }
    const float cycle = std::max(duration, MIN_DURATION);
    for (int segments = 0; _playing && elapsed < dt && segments < MAX_SEGMENTS; ++segments) {
        const float remaining = dt - elapsed;
        const float t0 = _time;
        const bool ends = t0 + remaining >= cycle;
        // The clock can lie past the cycle's end if `duration` was shortened during play; the
        // segment is then zero long and the cycle ends at once.
        const float segment = ends ? std::max(0.0f, cycle - t0) : remaining;
        const float t1 = ends ? cycle : t0 + segment;

        // A stream's births happen at their own moment inside the step: each is aged by the rest of
        // the step and placed along the emitter's path, so a fast jet is even rather than puffing
        // once a frame.
        if (rateOverTime > 0.0f) {
            const float before = _rateCarry;
            // Rate 10, a carry of 0.5 and a first segment of 0.25 s make 3.0, so three births, at
            // 0.05, 0.15 and 0.25 s into the step. The carry from before the segment is what
            // places the first one.
            _rateCarry += rateOverTime * segment;
            const float whole = std::floor(_rateCarry);
            _rateCarry -= whole;
            // Capped as a float before the cast, because a huge rate would not fit an int; more
            // than `maxParticles` could not be spawned anyway.
            const int due = static_cast<int>(std::min(whole, static_cast<float>(std::max(0, maxParticles))));
            for (int k = 0; k < due; ++k) {
                // The clamp keeps rounding from putting a birth outside the step, where its age
                // would be negative.
                float born = std::clamp(elapsed + (static_cast<float>(k + 1) - before) / rateOverTime, 0.0f, dt);
                Spawn(1, dt - born, born / dt, pose);
            }
        }
        // Bursts are born now, whole: a one-shot flash shorter than a slow frame still shows.
        for (const ParticleBurst& burst : bursts) {
            const float at = std::max(0.0f, burst.time);
            // The range includes its start but not its end, so a burst on the border of two steps
            // fires once. The last segment of a cycle includes its end, for a burst exactly at the
            // duration.
            if (at >= t0 && (at < t1 || (ends && at <= t1))) Spawn(burst.count, 0.0f, 1.0f, pose);
        }

        if (!ends) {
            _time = t1;
            break;
        }
        elapsed += segment;
        if (loop) {
            _time = 0.0f;
        } else {
            _time = cycle;
            // Ends emission only; the stop action still waits for the living particles.
            _playing = false;
        }
    }
}

// `age` is how long before the end of the step the particles were born, and `where` is their place
// on the emitter's path, 0 at its start and 1 at its end. Counts beyond the free room are dropped,
// not kept for later.
void ParticleSystem::Spawn(int count, float age, float where, const EmitterPose& pose) {
    const int room = std::max(0, maxParticles) - static_cast<int>(_particles.size());
    count = std::min(count, room);
    if (count <= 0) return;
    // `Emit` can be called before any `Simulate` has sorted the keys.
    SortIfNeeded(colorOverLifetime);
    SortIfNeeded(sizeOverLifetime);
    const Vector3 origin = Vector3::LerpUnclamped(pose.from, pose.to, where);
    for (int i = 0; i < count; ++i) {
        // Always the same draws in the same order, so a seed replays the same particles.
        const float lifetime = startLifetime.Evaluate();
        const float speed = startSpeed.Evaluate();
        const float size = startSize.Evaluate();
        const float rotation = startRotation.Evaluate();
        const Color color = startColor.Evaluate();
        const float spin = rotationOverLifetime.Evaluate();
        Vector3 position, direction;
        ShapeSample(position, direction);
        // Tested after the draws, so a skipped particle uses up the same random numbers as a kept
        // one. Written as a negation so that a NaN lifetime is rejected too.
        if (!(lifetime > age + LIFETIME_EPSILON)) continue;  // already over (or no lifetime at all)

        Particle p;
        if (worldSpace) {
            p.position = origin + pose.rotation * position;
            p.velocity = pose.rotation * direction * speed;
        } else {
            p.position = position;
            p.velocity = direction * speed;
        }
        // Covers the part of the step since birth at the starting velocity; gravity and drag begin
        // with the next step. At speed 8 and age 0.01 this moves it 0.08.
        p.position += p.velocity * age;
        p.rotation = WrapDegrees(rotation + spin * age);
        p.age = age;
        p.lifetime = lifetime;
        const float t = age / lifetime;
        p.size = size * ParticleCurveKey::Evaluate(sizeOverLifetime, t);
        p.color = color * ParticleColorKey::Evaluate(colorOverLifetime, t);
        _particles.push_back(p);
        // Stored before the curves are applied, as `AdvanceParticles` applies them afresh.
        _births.push_back(Birth{color, size, spin});
    }
}

void ParticleSystem::ShapeSample(Vector3& position, Vector3& direction) const {
    switch (shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            direction = Random::onUnitSphere();
            // Mirroring the lower half keeps the directions evenly spread.
            if (shape == ParticleShape::Hemisphere) direction.z = std::fabs(direction.z);
            // The cube root spreads births evenly through the volume rather than bunching at the centre.
            float r = shapeRadius * (emitFromSurface ? 1.0f : std::cbrt(Random::value()));
            // A draw of 0.125 gives half the radius, and the ball of that size holds an eighth of
            // the volume.
            position = direction * r;
            return;
        }
        case ParticleShape::Cone: {
            // Uniform over the cap of directions within the angle: cos θ is uniform on [cos a, 1].
            float angle = std::clamp(coneAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
            // At 90° a draw of 0.5 gives cos θ = 0.5, a direction 60° off the axis. An angle of 0
            // gives +Z itself.
            float cosTheta = 1.0f - Random::value() * (1.0f - std::cos(angle));
            // Rounding could take the difference just below zero, and the square root would then
            // be NaN.
            float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
            float phi = Random::value() * 2.0f * Mathf::PI;
            direction = Vector3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
            Vector2 disc = Random::insideUnitCircle() * shapeRadius;
            position = Vector3(disc.x, disc.y, 0.0f);
            return;
        }
        case ParticleShape::Box: {
            // Separate statements fix the order of the draws; as constructor arguments in
            // parentheses their order would be up to the compiler.
            float x = (Random::value() - 0.5f) * boxSize.x;
            float y = (Random::value() - 0.5f) * boxSize.y;
            float z = (Random::value() - 0.5f) * boxSize.z;
            position = Vector3(x, y, z);
            direction = boxRandomDirection ? Random::onUnitSphere() : Vector3::forward();
            return;
        }
        case ParticleShape::Point:
        default:  // an out-of-range authored value behaves as a point
            position = Vector3::zero();
            direction = Random::onUnitSphere();
            return;
    }
}

void ParticleSystem::ApplyStopAction() {
    if (!_stopActionArmed || IsAlive()) return;
    // Disarmed before acting, so the action runs once per arming even if further steps follow.
    _stopActionArmed = false;
    switch (stopAction) {
        case ParticleStopAction::Destroy: Object::Destroy(gameObject()); break;
        case ParticleStopAction::Disable: gameObject()->SetActive(false); break;
        case ParticleStopAction::None:
        default: break;
    }
}

// ---- The default dot -------------------------------------------------------------------------

const std::shared_ptr<Texture>& ParticleSystem::DefaultTexture() {
    // Built on the first call and shared by later callers.
    static const std::shared_ptr<Texture> dot = [] {
        constexpr int SIZE = 32;
        // White everywhere, with only the alpha varying, so blending neighbouring texels does not
        // darken the rim.
        auto texture = std::make_shared<Texture>(SIZE, SIZE, Color(1, 1, 1, 0));
        const float half = SIZE * 0.5f;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                // Measured from pixel centres: x = 24, y = 16 lies about 0.53 of the radius out,
                // so s is 0.47 and the alpha about 0.45. Corners lie beyond the radius and clamp
                // to 0.
                float dx = (static_cast<float>(x) + 0.5f - half) / half;
                float dy = (static_cast<float>(y) + 0.5f - half) / half;
                float s = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                texture->SetPixel(x, y, Color(1, 1, 1, s * s * (3.0f - 2.0f * s)));  // smoothstep
            }
        }
        return texture;
    }();
    return dot;
}

// ---- Presets ---------------------------------------------------------------------------------

void ParticleSystem::Smoke(ParticleSystem& s) {
    // Each preset starts from the defaults, so nothing from an earlier preset lingers and unlisted
    // settings have known values.
    s.ResetSettings();
    s.loop = true;
    s.duration = 1.0f;
    // 14 a second living at most 4 s is about 56 at once, well under the cap.
    s.rateOverTime = 14.0f;
    s.maxParticles = 200;
    s.startLifetime = MinMax(2.5f, 4.0f);
    s.startSpeed = MinMax(0.3f, 0.8f);
    s.startSize = MinMax(0.35f, 0.6f);
    s.startRotation = MinMax(0.0f, 360.0f);
    s.rotationOverLifetime = MinMax(-40.0f, 40.0f);
    s.startColor = MinMaxColor(Color(0.32f, 0.32f, 0.32f, 0.75f), Color(0.45f, 0.45f, 0.45f, 0.75f));
    // A negative factor rises: -0.05 × -9.81 is about 0.49 m/s² upwards.
    s.gravityModifier = -0.05f;
    s.drag = 0.8f;
    s.shape = ParticleShape::Sphere;
    s.shapeRadius = 0.15f;
    // These multiply the start alpha: 0.75 × 0.9 peaks at about 0.68, 12% into the life.
    s.colorOverLifetime = {
        {0.0f, Color(1, 1, 1, 0)}, {0.12f, Color(1, 1, 1, 0.9f)}, {0.6f, Color(1, 1, 1, 0.45f)}, {1.0f, Color(1, 1, 1, 0)}};
    s.sizeOverLifetime = {{0.0f, 0.5f}, {1.0f, 2.2f}};
}

void ParticleSystem::Sparks(ParticleSystem& s) {
    s.ResetSettings();
    s.loop = false;
    s.duration = 0.2f;
    s.rateOverTime = 0.0f;
    // With a rate of zero the burst is the whole effect. The short duration ends emission, and the
    // last spark dies within about 0.6 s.
    s.bursts = {{0.0f, 24}};
    s.maxParticles = 100;
    s.blend = ParticleBlend::Additive;
    s.startLifetime = MinMax(0.25f, 0.6f);
    s.startSpeed = MinMax(4.0f, 10.0f);
    s.startSize = MinMax(0.03f, 0.07f);
    s.startColor = MinMaxColor(Color(1.0f, 0.95f, 0.6f), Color(1.0f, 0.7f, 0.25f));
    s.gravityModifier = 1.0f;
    s.drag = 1.0f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = 40.0f;
    s.shapeRadius = 0.02f;
    s.colorOverLifetime = {{0.0f, Color::white()}, {0.5f, Color(1.0f, 0.6f, 0.2f, 1.0f)}, {1.0f, Color(1.0f, 0.25f, 0.0f, 0.0f)}};
    s.sizeOverLifetime = {{0.0f, 1.0f}, {1.0f, 0.3f}};
}

void ParticleSystem::Flames(ParticleSystem& s) {
    s.ResetSettings();
    s.loop = true;
    s.duration = 1.0f;
    s.rateOverTime = 70.0f;
    s.maxParticles = 300;
    s.blend = ParticleBlend::Additive;
    s.startLifetime = MinMax(0.35f, 0.6f);
    s.startSpeed = MinMax(6.0f, 8.0f);
    s.startSize = MinMax(0.2f, 0.35f);
    s.startRotation = MinMax(0.0f, 360.0f);
    s.rotationOverLifetime = MinMax(-120.0f, 120.0f);
    s.gravityModifier = -0.3f;
    // Strong drag keeps the jet short: 8 m/s for 0.6 s covers about 2.8 m instead of 4.8.
    s.drag = 2.0f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = 7.0f;
    s.shapeRadius = 0.04f;
    s.colorOverLifetime = {{0.0f, Color(1.0f, 0.95f, 0.7f, 0.9f)}, {0.25f, Color(1.0f, 0.65f, 0.2f, 0.85f)},
        {0.65f, Color(0.85f, 0.25f, 0.05f, 0.45f)}, {1.0f, Color(0.3f, 0.05f, 0.0f, 0.0f)}};
    s.sizeOverLifetime = {{0.0f, 0.35f}, {0.4f, 1.0f}, {1.0f, 1.8f}};
}

void ParticleSystem::GlassDust(ParticleSystem& s) {
    s.ResetSettings();
    s.loop = false;
    s.duration = 0.2f;
    s.rateOverTime = 0.0f;
    s.bursts = {{0.0f, 45}};
    // Leaves room for overlapping replays: two bursts of 45 fit in full, and a third gets the
    // remaining 30.
    s.maxParticles = 120;
    s.startLifetime = MinMax(0.6f, 1.3f);
    s.startSpeed = MinMax(0.5f, 2.5f);
    s.startSize = MinMax(0.015f, 0.05f);
    s.startRotation = MinMax(0.0f, 360.0f);
    s.rotationOverLifetime = MinMax(-540.0f, 540.0f);
    s.startColor = MinMaxColor(Color(0.85f, 0.95f, 1.0f, 0.9f), Color(0.65f, 0.8f, 0.9f, 0.6f));
    s.gravityModifier = 1.0f;
    s.drag = 1.5f;
    s.shape = ParticleShape::Box;
    // A slab thin along Z, so the dust starts within 0.025 of the object's XY plane.
    s.boxSize = Vector3(1.0f, 0.6f, 0.05f);
    s.boxRandomDirection = true;
    s.colorOverLifetime = {{0.0f, Color::white()}, {0.7f, Color(1, 1, 1, 0.8f)}, {1.0f, Color(1, 1, 1, 0)}};
}

void ParticleSystem::CoinBurst(ParticleSystem& s) {
    s.ResetSettings();
    s.loop = false;
    s.duration = 0.5f;
    s.rateOverTime = 0.0f;
    // The second wave must fall within the duration to fire. The last coin is gone by about 0.2 +
    // 2.2 = 2.4 s.
    s.bursts = {{0.0f, 30}, {0.2f, 15}};
    s.maxParticles = 100;
    s.useUnscaledTime = true;
    s.startLifetime = MinMax(1.6f, 2.2f);
    s.startSpeed = MinMax(4.5f, 7.5f);
    s.startSize = MinMax(0.16f, 0.22f);
    s.startRotation = MinMax(0.0f, 360.0f);
    s.rotationOverLifetime = MinMax(-360.0f, 360.0f);
    s.startColor = MinMaxColor(Color(1.0f, 0.85f, 0.25f), Color(1.0f, 0.7f, 0.1f));
    s.gravityModifier = 1.2f;
    s.drag = 0.3f;
    s.shape = ParticleShape::Hemisphere;
    s.shapeRadius = 0.1f;
    // Full colour until 85% of the life: a coin living 2 s fades over its last 0.3 s.
    s.colorOverLifetime = {{0.0f, Color::white()}, {0.85f, Color::white()}, {1.0f, Color(1, 1, 1, 0)}};
}

void ParticleSystem::MuzzleFlash(ParticleSystem& s) {
    s.ResetSettings();
    s.loop = false;
    s.duration = 0.1f;
    s.rateOverTime = 0.0f;
    s.bursts = {{0.0f, 5}};
    s.maxParticles = 20;
    // Local space keeps the flash attached to an object that moves or turns.
    s.worldSpace = false;
    s.blend = ParticleBlend::Additive;
    // Shorter than a slow frame, yet still shown: a burst is born at age 0 after the step's ageing
    // and can be removed only in the next step.
    s.startLifetime = MinMax(0.05f, 0.08f);
    s.startSpeed = MinMax(0.5f, 2.0f);
    s.startSize = MinMax(0.25f, 0.45f);
    s.startRotation = MinMax(0.0f, 360.0f);
    s.startColor = MinMaxColor(Color(1.0f, 0.95f, 0.7f), Color(1.0f, 0.75f, 0.35f));
    s.shape = ParticleShape::Cone;
    s.coneAngle = 12.0f;
    s.colorOverLifetime = {{0.0f, Color::white()}, {1.0f, Color(1.0f, 0.5f, 0.15f, 0.0f)}};
    s.sizeOverLifetime = {{0.0f, 0.6f}, {1.0f, 1.3f}};
}

void ParticleSystem::Explosion(ParticleSystem& s) {
    s.ResetSettings();
    s.loop = false;
    s.duration = 0.3f;
    s.rateOverTime = 0.0f;
    s.bursts = {{0.0f, 50}};
    s.maxParticles = 150;
    // The blend stays at the default Alpha, since additive drawing could not show the dark smoke
    // of the later colour keys.
    s.startLifetime = MinMax(0.9f, 1.8f);
    s.startSpeed = MinMax(4.0f, 11.0f);
    s.startSize = MinMax(0.8f, 1.5f);
    s.startRotation = MinMax(0.0f, 360.0f);
    s.rotationOverLifetime = MinMax(-60.0f, 60.0f);
    s.startColor = MinMaxColor(Color(1.0f, 0.9f, 0.6f), Color(1.0f, 0.7f, 0.35f));
    s.gravityModifier = -0.08f;
    s.drag = 3.5f;
    // Multiplies with the drag: after a 1 s life, 0.03 × 0.5 leaves about 1.5% of the starting
    // speed.
    s.dampingOverLifetime = 0.5f;
    s.shape = ParticleShape::Sphere;
    s.shapeRadius = 0.5f;
    s.colorOverLifetime = {{0.0f, Color(1.0f, 1.0f, 0.85f, 1.0f)}, {0.12f, Color(1.0f, 0.6f, 0.15f, 1.0f)},
        {0.35f, Color(0.4f, 0.32f, 0.28f, 0.85f)}, {1.0f, Color(0.18f, 0.18f, 0.18f, 0.0f)}};
    // The largest puffs end at 1.5 × 2.2 = 3.3 m across.
    s.sizeOverLifetime = {{0.0f, 0.4f}, {0.2f, 1.2f}, {1.0f, 2.2f}};
}

}  // namespace platform
