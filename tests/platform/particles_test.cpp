// Particle systems: emission (rate, bursts, delay, cap), lifetime, control, motion, over-lifetime
// values, local and world space, stop actions, replay from a seed, time scale, templates, presets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/math/Random.h"
#include "platform/render/ParticleSystem.h"
#include "platform/resources/Prefab.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {

// Drives ParticleSystem and checks the particles it holds after known amounts of time. Tests reach
// it by two routes: Run calls Simulate directly in fixed steps, while Frames goes through the
// frame loop, which the stop action, time scale and prefab copy tests use. A test usually takes a
// system from Quiet, sets its fields, emits or steps, and then reads particles() or
// particleCount(). Time, the random generator and the active scene are global, so SetUp puts them
// in a known state before each test and TearDown resets the time and detaches the scene.
class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Random::InitState(1234);
        // GameObject::Create is passed no scene, so the active one has to be in place before a
        // test body creates its objects.
        Scene::SetActiveScene(&scene);
    }
    void TearDown() override {
        Time::Reset();
        // The fixture's scene is a member and dies after TearDown, so the global pointer is
        // cleared while the scene still exists.
        Scene::SetActiveScene(nullptr);
    }
    // A system that emits only when told: no rate, long-lived, motionless particles.
    ParticleSystem* Quiet(const std::string& name = "fx") {
        auto* ps = GameObject::Create(name)->AddComponent<ParticleSystem>();
        ps->rateOverTime = 0.0f;
        ps->startSpeed = 0.0f;
        // Long enough to outlast the runs in this fixture, so particles die of age only in tests
        // that set a shorter life.
        ps->startLifetime = 100.0f;
        return ps;
    }
    static void Run(ParticleSystem* ps, float seconds, float step = 0.02f) {
        // Rounded rather than truncated: a float division such as 0.48 / 0.02 may come out just
        // under 24, and a bare cast would then lose a step.
        int steps = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < steps; ++i) ps->Simulate(step);
    }
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    Scene scene{"particles"};
    // Must stay below scene: members are built in declaration order, and the loop takes the
    // scene's address.
    FrameLoop loop{&scene};
};

TEST_F(ParticlesTest, RateCarriesFractionsAndBurstsFireAtTheirTimeEachCycle) {
    struct Case {
        float rate, seconds;
        int expected;
    } cases[] = {{10.0f, 1.0f, 10}, {2.5f, 2.0f, 5}, {0.5f, 3.0f, 1}, {60.0f, 0.5f, 30}};
    // At 2.5 per second a 0.02 s step earns only 0.05 of a particle, so the 5 expected after 2 s
    // appear only if the fraction is carried from step to step. The tolerance of 1 covers rounding
    // at the last step, and the 1.5 particles of the third case.
    for (const Case& c : cases) {
        ParticleSystem* ps = Quiet();
        ps->rateOverTime = c.rate;
        Run(ps, c.seconds);
        EXPECT_NEAR(ps->particleCount(), c.expected, 1) << c.rate << "/s for " << c.seconds << " s";
    }

    ParticleSystem* ps = Quiet("bursts");
    ps->duration = 1.0f;
    ps->bursts = {{0.5f, 7}, {1.0f, 2}};  // the second one at the very end of each cycle
    Run(ps, 0.48f);
    EXPECT_EQ(ps->particleCount(), 0);
    // The clock goes from 0.48 s to 0.52 s, across the burst at 0.5 s.
    Run(ps, 0.04f);
    EXPECT_EQ(ps->particleCount(), 7);
    Run(ps, 1.0f);  // to 1.52 s: the end of cycle one and the middle of cycle two
    // 7 from the first cycle, 2 at its end and 7 again at 1.5 s make 16. A burst timed exactly at
    // the duration must fire once, neither lost nor repeated when the cycle wraps.
    EXPECT_EQ(ps->particleCount(), 16);

    ps = Quiet("once");
    ps->loop = false;
    ps->duration = 1.0f;
    ps->startDelay = 0.3f;
    ps->bursts = {{0.0f, 3}};
    Run(ps, 0.28f);
    EXPECT_EQ(ps->particleCount(), 0) << "the delay holds the first burst back";
    // Now at 0.32 s, just past the 0.3 s delay. Burst times count from the end of the delay, so
    // the burst at time 0 fires here.
    Run(ps, 0.04f);
    EXPECT_EQ(ps->particleCount(), 3);
    Run(ps, 2.0f);
    EXPECT_FALSE(ps->isPlaying()) << "a system that does not loop stops after its duration";
    // Stopping does not remove particles: the three still have most of their 100 s life left.
    EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticlesTest, LifetimeEndsParticlesOnTheStepThatReachesIt) {
    // The steps divide 1 s into 10, 50, 4 and 30 parts. Most of them have no exact float value, so
    // their sum may fall slightly short of 1, yet the particles must still end on the last step
    // and not one later.
    for (float step : {0.1f, 0.02f, 0.25f, 1.0f / 30.0f}) {
        ParticleSystem* ps = Quiet();
        // Keeps the system from playing by itself, so the two emitted particles are all that can
        // keep it alive at the final check.
        ps->playOnAwake = false;
        ps->startLifetime = 1.0f;
        ps->Emit(2);
        int steps = static_cast<int>(std::lround(1.0f / step));
        for (int i = 0; i < steps - 1; ++i) ps->Simulate(step);
        ASSERT_EQ(ps->particleCount(), 2) << "step " << step;
        // With a step of 0.25 this is the state after three steps: age 0.75 and both particles
        // present. The fourth step ends them.
        EXPECT_NEAR(ps->particles()[0].age, 1.0f - step, 1e-4f);
        ps->Simulate(step);
        EXPECT_EQ(ps->particleCount(), 0) << "step " << step;
        EXPECT_FALSE(ps->IsAlive());
    }
}

TEST_F(ParticlesTest, MaxParticlesCapsEveryEmissionAndSteadyStateKeepsItsStorage) {
    ParticleSystem* ps = Quiet();
    ps->maxParticles = 5;
    ps->rateOverTime = 50.0f;
    ps->bursts = {{0.1f, 10}};
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 5);
    // The rate and the burst offer about 60 more particles in this second, but the five from Emit
    // live on and fill every place.
    Run(ps, 1.0f);
    EXPECT_EQ(ps->particleCount(), 5) << "extra emissions are dropped, not queued";

    // A steady stream: once warmed up, dead particles make room without new storage.
    ParticleSystem* stream = Quiet("stream");
    stream->rateOverTime = 200.0f;
    stream->startLifetime = 0.5f;
    // Four lifetimes, so births and deaths have long been in balance and the storage has reached
    // its working size.
    Run(stream, 2.0f);
    const Particle* storage = stream->particles().data();
    size_t capacity = stream->particles().capacity();
    Run(stream, 2.0f);
    // The same address as well as the same capacity: a vector that was rebuilt at equal size would
    // pass the second check but not this one.
    EXPECT_EQ(stream->particles().data(), storage);
    EXPECT_EQ(stream->particles().capacity(), capacity);
    // 200 per second times a 0.5 s life leaves about 100 alive at a time.
    EXPECT_NEAR(stream->particleCount(), 100, 2);
}

TEST_F(ParticlesTest, StopLetsParticlesDieOutClearRemovesThemAndPauseFreezes) {
    ParticleSystem* ps = Quiet();
    ps->rateOverTime = 10.0f;
    ps->startLifetime = 1.0f;
    Run(ps, 0.5f);
    int alive = ps->particleCount();
    ASSERT_GT(alive, 0);

    ps->Pause();
    // Read after Pause, so the comparison below shows that Simulate itself does nothing while
    // paused.
    float age = ps->particles()[0].age;
    Run(ps, 1.0f);
    EXPECT_EQ(ps->particleCount(), alive) << "paused: nothing emitted";
    EXPECT_FLOAT_EQ(ps->particles()[0].age, age) << "paused: nothing ages";
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());

    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive()) << "stopped with particles left";
    // The oldest particle is at most about 0.5 s old here, so 0.3 s more keeps it under its 1 s
    // life. The following full second then takes every particle past it.
    Run(ps, 0.3f);
    EXPECT_LE(ps->particleCount(), alive) << "stopped: no new particles";
    EXPECT_GT(ps->particleCount(), 0) << "stopped: the old ones live on";
    Run(ps, 1.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());

    ps->Play();
    Run(ps, 0.5f);
    ASSERT_GT(ps->particleCount(), 0);
    // With true, Stop also clears the particles at once, unlike the plain Stop above that lets
    // them age out.
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticlesTest, MotionFollowsGravityDragAndDamping) {
    // Dropped from rest: ½·g·t² whatever the step.
    for (float step : {0.02f, 0.1f}) {
        ParticleSystem* ps = Quiet();
        ps->gravityModifier = 1.0f;
        ps->Emit(1);
        Run(ps, 1.0f, step);
        ASSERT_EQ(ps->particleCount(), 1);
        // The tight tolerance rules out a simple Euler step. Updating velocity first and then
        // moving by it would fall 0.5 * 9.81 * 1.1 = 5.40 m with a 0.1 s step, instead of 4.905 m.
        EXPECT_NEAR(ps->particles()[0].position.y, -0.5f * 9.81f, 1e-3f) << "step " << step;
        EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f, 1e-3f);
        EXPECT_NEAR(ps->particles()[0].position.x, 0.0f, 1e-6f);
    }

    // Thrown along +Z at 10 m/s for 1 s of a 2 s life.
    struct Case {
        // The expected speed after 1 s. Drag 1 leaves exp(-1) of it, about 3.68 m/s. Damping 0.9
        // leaves a tenth over a whole life, so half a life leaves sqrt(0.1), about 3.16 m/s. With
        // both set the two factors multiply, to about 1.16 m/s.
        float drag, damping, speed;
    } cases[] = {{0.0f, 0.0f, 10.0f}, {1.0f, 0.0f, 10.0f * std::exp(-1.0f)}, {0.0f, 0.9f, 10.0f * std::sqrt(0.1f)},
        {1.0f, 0.9f, 10.0f * std::exp(-1.0f) * std::sqrt(0.1f)}};
    for (const Case& c : cases) {
        ParticleSystem* ps = Quiet();
        // A cone with no opening throws straight along +Z, so velocity.z is the whole speed.
        ps->coneAngle = 0.0f;
        ps->startSpeed = 10.0f;
        ps->startLifetime = 2.0f;
        ps->drag = c.drag;
        ps->dampingOverLifetime = c.damping;
        ps->Emit(1);
        Run(ps, 1.0f);
        ASSERT_EQ(ps->particleCount(), 1);
        EXPECT_NEAR(ps->particles()[0].velocity.z, c.speed, 2e-3f) << "drag " << c.drag << " damping " << c.damping;
        // The speed never rises, so the distance covered in 1 s cannot be less than the final
        // speed. The two are equal when there is no drag or damping, hence the small allowance.
        EXPECT_GT(ps->particles()[0].position.z, c.speed - 1e-3f) << "it went at least its final speed for 1 s";
    }
}

TEST_F(ParticlesTest, ColourSizeAndRotationFollowTheirLifetimeKeys) {
    ParticleSystem* ps = Quiet();
    ps->startLifetime = 2.0f;
    ps->startSize = 2.0f;
    ps->startRotation = 30.0f;
    ps->rotationOverLifetime = 90.0f;
    // Authored out of order on purpose: keys are sorted by t before use.
    ps->colorOverLifetime = {{1.0f, Color(0, 0, 1, 0)}, {0.0f, Color(1, 0, 0, 1)}};
    ps->sizeOverLifetime = {{0.5f, 3.0f}, {0.0f, 1.0f}};
    ps->startColor = Color(1, 1, 1, 1);
    ps->Emit(1);
    EXPECT_EQ(ps->particles()[0].color, Color(1, 0, 0, 1)) << "values are current from birth";
    ps->startColor = Color(0.5f, 1, 1, 1);  // a new smoke colour: only later particles take it
    Run(ps, 0.5f);
    ps->Emit(1);

    // A reference into the system's own storage, so it is used only before the next Run; later
    // checks index particles() again.
    const Particle& first = ps->particles()[0];  // at t = 0.25
    EXPECT_EQ(first.color, Color(0.75f, 0, 0.25f, 0.75f));
    // Start size 2 times the key factor, which is 2 at t = 0.25, halfway from 1 to 3.
    EXPECT_NEAR(first.size, 2.0f * 2.0f, 1e-4f);
    // Rotation goes by seconds and not by the fraction of life: 90 degrees per second for 0.5 s
    // adds 45.
    EXPECT_NEAR(first.rotation, 30.0f + 45.0f, 1e-3f);
    // The start colour multiplies the lifetime colour, so the newborn has red 0.5 * 1 while the
    // older particle kept its full red.
    EXPECT_EQ(ps->particles()[1].color, Color(0.5f, 0, 0, 1));
    Run(ps, 1.0f);  // first at t = 0.75, second at t = 0.5
    EXPECT_EQ(ps->particles()[0].color, Color(0.25f, 0, 0.75f, 0.25f));
    EXPECT_NEAR(ps->particles()[0].size, 2.0f * 3.0f, 1e-4f) << "held flat after the last key";
    // Halfway through life the keys give (0.5, 0, 0.5, 0.5), and this particle's start colour
    // halves only the red.
    EXPECT_EQ(ps->particles()[1].color, Color(0.25f, 0, 0.5f, 0.5f));

    // A random start colour stays between its two ends.
    ps->startColor = MinMaxColor(Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    // Without lifetime keys the particles show their plain start colour, and Clear drops those
    // born under the old settings.
    ps->colorOverLifetime.clear();
    ps->Clear();
    ps->Emit(20);
    for (const Particle& p : ps->particles()) {
        // The ends are pure red and pure blue, so one shared mix keeps the sum at 1, for example
        // 0.7 + 0.3. Picking each channel separately would break this.
        EXPECT_NEAR(p.color.r + p.color.b, 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(p.color.g, 0.0f);
    }
}

TEST_F(ParticlesTest, ShapesAreTurnedByTheObjectAndLocalParticlesMoveWithIt) {
    ParticleSystem* world = Quiet("world");
    ParticleSystem* local = Quiet("local");
    local->worldSpace = false;
    for (ParticleSystem* ps : {world, local}) {
        ps->transform()->SetPosition(Vector3(1, 2, 3));
        ps->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
        ps->coneAngle = 0.0f;
        ps->startSpeed = 1.0f;
        ps->Emit(1);
    }
    EXPECT_EQ(world->particles()[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(world->particles()[0].velocity, Vector3::right()) << "the cone's +Z turned by the object";
    // Local particles are stored in the object's own space, so neither its position nor its
    // rotation appears in these values.
    EXPECT_EQ(local->particles()[0].position, Vector3::zero());
    EXPECT_EQ(local->particles()[0].velocity, Vector3::forward());

    for (ParticleSystem* ps : {world, local}) {
        // With no speed of their own, any movement seen below can come only from moving the object
        // after the birth.
        ps->startSpeed = 0.0f;
        ps->Clear();
        ps->Emit(1);
        ps->transform()->SetPosition(Vector3(6, 2, 3));
        ps->transform()->SetRotation(Quaternion::identity());
        Run(ps, 0.5f);
    }
    EXPECT_EQ(world->particles()[0].position, Vector3(1, 2, 3)) << "world particles stay where they were born";
    EXPECT_EQ(local->transform()->TransformPoint(local->particles()[0].position), Vector3(6, 2, 3))
        << "local particles follow the object";

    // Sphere births lie within the radius and move outward; a hemisphere opens towards +Z.
    ParticleSystem* sphere = Quiet("sphere");
    sphere->shape = ParticleShape::Hemisphere;
    sphere->shapeRadius = 2.0f;
    sphere->startSpeed = 1.0f;
    sphere->Emit(200);
    for (const Particle& p : sphere->particles()) {
        EXPECT_LE(p.position.magnitude(), 2.0f + 1e-4f);
        // The object is unturned at the origin, so its +Z is also the world's +Z. The slightly
        // negative limit in the next check allows rounding for births close to the centre.
        EXPECT_GE(p.velocity.z, 0.0f);
        EXPECT_GT(Vector3::Dot(p.velocity, p.position), -1e-4f);
    }
    ParticleSystem* box = Quiet("box");
    box->shape = ParticleShape::Box;
    box->boxSize = Vector3(2, 4, 6);
    box->startSpeed = 1.0f;
    box->Emit(200);
    for (const Particle& p : box->particles()) {
        // boxSize is the full edge length, so births lie within half of it on either side: 1, 2
        // and 3.
        EXPECT_TRUE(std::fabs(p.position.x) <= 1 && std::fabs(p.position.y) <= 2 && std::fabs(p.position.z) <= 3);
        EXPECT_EQ(p.velocity, Vector3::forward());
    }
    ParticleSystem* cone = Quiet("cone");
    cone->coneAngle = 30.0f;
    cone->startSpeed = 1.0f;
    cone->Emit(200);
    // The angle is measured from the axis, so a coneAngle of 30 opens 60 degrees from side to
    // side.
    for (const Particle& p : cone->particles()) EXPECT_LE(Vector3::Angle(p.velocity, Vector3::forward()), 30.0f + 1e-3f);
}

TEST_F(ParticlesTest, StopActionRunsOnceTheLastParticleHasDied) {
    for (ParticleStopAction action : {ParticleStopAction::Destroy, ParticleStopAction::Disable, ParticleStopAction::None}) {
        GameObject* object = GameObject::Create("hit");
        auto* ps = object->AddComponent<ParticleSystem>();
        ps->loop = false;
        ps->duration = 0.1f;
        ps->rateOverTime = 0.0f;
        ps->bursts = {{0.0f, 3}};
        ps->startLifetime = 0.5f;
        ps->stopAction = action;
        // Watches the object without keeping it alive. After a destroy the raw pointers object and
        // ps dangle, so ref is checked before either is used.
        Ref<GameObject> ref = object;
        Frames(12);  // 0.4 s: stopped emitting, particles still alive
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_EQ(ps->particleCount(), 3);
        EXPECT_TRUE(object->activeSelf());
        // The burst came at the start and lives 0.5 s, so it is gone by 0.6 s and the stop action
        // has had its chance to run.
        Frames(6);  // 0.6 s
        switch (action) {
            case ParticleStopAction::Destroy: EXPECT_FALSE(ref) << "destroyed after the last particle"; break;
            case ParticleStopAction::Disable:
                ASSERT_TRUE(ref);
                EXPECT_FALSE(object->activeSelf());
                break;
            case ParticleStopAction::None:
                ASSERT_TRUE(ref);
                EXPECT_TRUE(object->activeSelf());
                EXPECT_FALSE(ps->IsAlive());
                break;
        }
    }

    // Configured straight after being added, before its first update: playOnAwake cleared in time,
    // and a system that never ran does not destroy its object.
    GameObject* idle = GameObject::Create("idle");
    auto* ps = idle->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->stopAction = ParticleStopAction::Destroy;
    Ref<GameObject> ref = idle;
    Frames(10);
    EXPECT_TRUE(ref);
    EXPECT_EQ(ps->particleCount(), 0);
    // Each particle gets its lifetime at birth, so this is set before Emit. Ten frames are 0.33 s,
    // enough for 0.2 s particles to die and set off the Destroy action.
    ps->startLifetime = 0.2f;
    ps->Emit(4);
    Frames(10);
    EXPECT_FALSE(ref) << "an Emit-only one-shot goes too";
}

TEST_F(ParticlesTest, SameSeedReplaysTheSameParticles) {
    auto run = [&](uint64_t seed) {
        // Seeded before the system is created, so every draw made for it comes from the same point
        // in the sequence.
        Random::InitState(seed);
        ParticleSystem* ps = Quiet();
        ParticleSystem::Explosion(*ps);
        // Set after the preset, which writes the rate and loop itself and would otherwise replace
        // these values.
        ps->rateOverTime = 30.0f;
        ps->loop = true;
        ps->Play();
        Run(ps, 0.6f);
        // Returned by value: each run hands back its own copy, independent of the system.
        return ps->particles();
    };
    std::vector<Particle> a = run(99), b = run(99), c = run(100);
    ASSERT_EQ(a.size(), b.size());
    // The rate accounts for only about 18 particles in 0.6 s, so more than 50 shows that burst
    // particles are compared too.
    ASSERT_GT(a.size(), 50u);
    for (size_t i = 0; i < a.size(); ++i) {
        // Exact equality is intended: the same draws and the same steps must give identical
        // floats, not merely close ones.
        EXPECT_EQ(a[i].position.x, b[i].position.x);
        EXPECT_EQ(a[i].position.z, b[i].position.z);
        EXPECT_EQ(a[i].velocity.y, b[i].velocity.y);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        EXPECT_EQ(a[i].color.g, b[i].color.g);
        EXPECT_EQ(a[i].lifetime, b[i].lifetime);
    }
    EXPECT_NE(a[0].position.x, c[0].position.x) << "another seed, other particles";
}

TEST_F(ParticlesTest, TimeScaleZeroFreezesScaledSystemsButNotUnscaledOnes) {
    ParticleSystem* scaled = Quiet("scaled");
    ParticleSystem* unscaled = Quiet("unscaled");
    unscaled->useUnscaledTime = true;
    for (ParticleSystem* ps : {scaled, unscaled}) {
        ps->rateOverTime = 10.0f;
        ps->startSpeed = 1.0f;
    }
    Frames(15);
    ASSERT_GT(scaled->particleCount(), 0);
    // A copy and not a reference, so it still holds the state from before the freeze when compared
    // below.
    std::vector<Particle> before = scaled->particles();
    int unscaledBefore = unscaled->particleCount();

    Time::SetTimeScale(0.0f);
    Frames(30);
    ASSERT_EQ(scaled->particleCount(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(scaled->particles()[i].age, before[i].age);
        EXPECT_EQ(scaled->particles()[i].position, before[i].position);
    }
    // Thirty frames are one second of real time, which at 10 per second adds 10 particles although
    // scaled time stands still.
    EXPECT_NEAR(unscaled->particleCount(), unscaledBefore + 10, 1);
    EXPECT_GT(unscaled->particles()[0].age, 1.0f);
}

TEST_F(ParticlesTest, TemplateAuthorsEveryKindOfFieldAndCopiesPlay) {
    const char* text = R"({"name": "Hood", "components": [{"type": "ParticleSystem",
        "playOnAwake": true, "stopAction": 1, "loop": false, "duration": 2, "startDelay": 0.25,
        "rateOverTime": 0, "maxParticles": 50, "useUnscaledTime": true, "worldSpace": false, "blend": 1,
        "texture": null, "bursts": [{"time": 0, "count": 12}, {"time": 1.5, "count": 3}],
        "startLifetime": {"min": 1, "max": 2}, "startSpeed": {"min": 0.5, "max": 0.5},
        "startSize": {"min": 0.2, "max": 0.4}, "startRotation": {"min": 0, "max": 360},
        "startColor": {"min": "#404040C0", "max": [0.5, 0.5, 0.5, 0.75]},
        "gravityModifier": -0.1, "drag": 0.5, "shape": 1, "shapeRadius": 0.3, "emitFromSurface": true,
        "coneAngle": 10, "boxSize": [1, 2, 3], "boxRandomDirection": true,
        "colorOverLifetime": [{"t": 0, "color": "#FFFFFF00"}, {"t": 0.2, "color": [1, 1, 1, 1]}],
        "sizeOverLifetime": [{"t": 0, "factor": 0.5}, {"t": 1, "factor": 2}],
        "rotationOverLifetime": {"min": -30, "max": 30}, "dampingOverLifetime": 0.25}]})";
    std::string error;
    auto prefab = Prefab::FromText(text, "Smoke.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    auto* ps = prefab->root()->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    // The template writes enums as numbers: 1 is read as Destroy here, and as Additive and Sphere
    // for blend and shape below.
    EXPECT_EQ(ps->stopAction, ParticleStopAction::Destroy);
    EXPECT_FALSE(ps->worldSpace);
    EXPECT_EQ(ps->blend, ParticleBlend::Additive);
    EXPECT_EQ(ps->shape, ParticleShape::Sphere);
    ASSERT_EQ(ps->bursts.size(), 2u);
    EXPECT_EQ(ps->bursts[1].count, 3);
    EXPECT_FLOAT_EQ(ps->startLifetime.max, 2.0f);
    // Hex colours are read as red, green, blue, alpha: 40 is 64 and C0 is 192, each over 255. The
    // max end is written as a list of floats, so both forms are covered.
    EXPECT_EQ(ps->startColor.min, Color(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 192 / 255.0f));
    EXPECT_EQ(ps->startColor.max, Color(0.5f, 0.5f, 0.5f, 0.75f));
    ASSERT_EQ(ps->colorOverLifetime.size(), 2u);
    EXPECT_EQ(ps->colorOverLifetime[0].color, Color(1, 1, 1, 0));
    EXPECT_FLOAT_EQ(ps->sizeOverLifetime[1].factor, 2.0f);
    EXPECT_FLOAT_EQ(ps->rotationOverLifetime.min, -30.0f);
    EXPECT_EQ(ps->boxSize, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(ps->dampingOverLifetime, 0.25f);
    EXPECT_EQ(ps->particleCount(), 0) << "a template never plays";

    GameObject* copy = Object::Instantiate(prefab->root());
    auto* live = copy->GetComponent<ParticleSystem>();
    EXPECT_EQ(live->bursts.size(), 2u);
    EXPECT_EQ(live->startColor.max, Color(0.5f, 0.5f, 0.5f, 0.75f));
    Frames(6);  // 0.2 s: still in the start delay
    EXPECT_EQ(live->particleCount(), 0);
    // At 0.3 s the 0.25 s delay is over and the burst of 12 has fired. The burst of 3 is not due
    // for another 1.5 s or so.
    Frames(3);
    EXPECT_EQ(live->particleCount(), 12);

    struct Case {
        const char* component;
        const char* expected;
    } broken[] = {
        {R"({"type": "ParticleSystem", "startSize": {"min": "big"}})",
            "field \"startSize\" (object): field \"min\": expected a number"},
        {R"({"type": "ParticleSystem", "bursts": [{"time": 0, "cuont": 3}]})",
            "field \"bursts\" (list of object): item 0: unknown field \"cuont\""},
        {R"({"type": "ParticleSystem", "colorOverLifetime": [{"t": 0, "color": "#XYZ"}]})", "expected a colour"},
        {R"({"type": "ParticleSystem", "startLifetime": 3})", "field \"startLifetime\" (object): expected an object"},
    };
    // Each broken component is wrapped in an otherwise valid prefab, so the reported error can
    // come only from it. The message must name the file and the cause, in most cases with the path
    // of fields and list items leading to it.
    for (const Case& c : broken) {
        std::string why;
        std::string json = std::string(R"({"name": "Bad", "components": [)") + c.component + "]}";
        EXPECT_FALSE(Prefab::FromText(json, "Bad.prefab.json", why)) << c.component;
        EXPECT_NE(why.find("Bad.prefab.json"), std::string::npos) << why;
        EXPECT_NE(why.find(c.expected), std::string::npos) << why;
    }
}

TEST_F(ParticlesTest, PresetsLookRightOutOfTheBox) {
    struct Case {
        const char* name;
        void (*apply)(ParticleSystem&);
        ParticleBlend blend;
        bool loops;
    } presets[] = {
        {"Smoke", &ParticleSystem::Smoke, ParticleBlend::Alpha, true},
        {"Sparks", &ParticleSystem::Sparks, ParticleBlend::Additive, false},
        {"Flames", &ParticleSystem::Flames, ParticleBlend::Additive, true},
        {"GlassDust", &ParticleSystem::GlassDust, ParticleBlend::Alpha, false},
        {"CoinBurst", &ParticleSystem::CoinBurst, ParticleBlend::Alpha, false},
        {"MuzzleFlash", &ParticleSystem::MuzzleFlash, ParticleBlend::Additive, false},
        {"Explosion", &ParticleSystem::Explosion, ParticleBlend::Alpha, false},
    };
    for (const Case& c : presets) {
        ParticleSystem* ps = GameObject::Create(c.name)->AddComponent<ParticleSystem>();
        ps->stopAction = ParticleStopAction::Disable;
        // A marker value: if it were still there after the call, the preset would have left the
        // rate untouched.
        ps->rateOverTime = 999.0f;  // replaced by the preset
        c.apply(*ps);
        EXPECT_EQ(ps->stopAction, ParticleStopAction::Disable) << c.name << " keeps the lifecycle settings";
        EXPECT_EQ(ps->blend, c.blend) << c.name;
        EXPECT_EQ(ps->loop, c.loops) << c.name;
        EXPECT_LT(ps->rateOverTime, 999.0f) << c.name;
        // One long step instead of Run's short ones: particles born in it must still be there when
        // it ends.
        ps->Simulate(0.2f);  // a slow frame
        ASSERT_GT(ps->particleCount(), 0) << c.name << " shows something at once";
        for (const Particle& p : ps->particles()) {
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z)) << c.name;
            EXPECT_GT(p.size, 0.0f) << c.name;
            EXPECT_TRUE(p.color.a >= 0.0f && p.color.a <= 1.0f) << c.name;
        }
        if (!c.loops) {
            // Five more seconds must outlast both the emission and the last particle. Looping
            // presets are left out because they go on emitting.
            Run(ps, 5.0f);
            EXPECT_FALSE(ps->IsAlive()) << c.name << " is a one-shot";
        }
    }
}

TEST_F(ParticlesTest, DefaultTextureIsASoftDotMadeOnce) {
    const auto& dot = ParticleSystem::DefaultTexture();
    ASSERT_TRUE(dot);
    // Compares the pointers, so the second call must return the very same texture and not an equal
    // one.
    EXPECT_EQ(dot, ParticleSystem::DefaultTexture());
    ASSERT_EQ(dot->width(), 32);
    ASSERT_EQ(dot->height(), 32);
    EXPECT_GT(dot->GetPixel(16, 16).a, 0.95f);
    EXPECT_EQ(dot->GetPixel(16, 16).r, 1.0f);
    EXPECT_EQ(dot->GetPixel(0, 0).a, 0.0f);
    EXPECT_LT(dot->GetPixel(0, 16).a, 0.01f);
    // Starts above the highest possible alpha, so the first pixel passes. From there each pixel
    // may equal the one before it but never exceed it.
    float previous = 2.0f;
    for (int x = 16; x < 32; ++x) {
        float a = dot->GetPixel(x, 16).a;
        EXPECT_LE(a, previous) << "alpha falls towards the edge";
        previous = a;
    }
    ParticleSystem* ps = Quiet();
    // No texture was set on this system, so it falls back to the shared dot.
    EXPECT_EQ(ps->textureOrDefault(), dot);
}

}  // namespace platform
