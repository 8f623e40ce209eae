/*
 * Exercises the tween library through its public calls: creators on Tweens start animations,
 * handles steer them, and TweenManager::Update moves them forward by an explicit time step. No
 * real clock is involved, so a test chooses its frame times and can check the value, the callbacks
 * and the active count after a given frame. The manager, the active scene and the random generator
 * are global state, so the fixture resets them around each test. Callbacks mostly capture locals
 * of the test body by reference, so those locals must outlive the updates that fire them. Landing
 * on an end value is mostly checked with exact equality, while midway values usually get a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/ShakeTween.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"

using platform::Color;
using platform::Debug;
using platform::Ease;
using platform::Easing;
using platform::GameObject;
using platform::LogLevel;
using platform::LoopType;
using platform::Object;
using platform::Quaternion;
using platform::Random;
using platform::RotateMode;
using platform::Scene;
using platform::Sequence;
using platform::ShakeTween;
using platform::Transform;
using platform::Tween;
using platform::TweenManager;
using platform::Tweens;
using platform::Vector2;
using platform::Vector3;

namespace {

// Steps of 1/8 s add up exactly in float, so times like 0.5 land exactly.
constexpr float STEP = 0.125f;

// Gives a test an empty tween manager, an active scene, a fixed random seed and a record of logged
// warnings. Tests that count active tweens or warnings depend on this clean start.
class TweenTest : public ::testing::Test {
public:
    // Clearing here as well as in TearDown makes the ActiveCount checks start from zero. The fixed
    // seed keeps the shake tests repeatable, since their thresholds are tested against random
    // offsets.
    void SetUp() override {
        TweenManager::Clear();
        Scene::SetActiveScene(&scene);
        Random::InitState(20240601);
        // The lambda captures this, so the listener has to be removed before the fixture dies.
        // Only messages at exactly Warning level are kept; other levels pass by uncounted.
        _listener = Debug::AddListener([this](LogLevel level, std::string_view message) {
            if (level == LogLevel::Warning) warnings.emplace_back(message);
        });
    }
    void TearDown() override {
        Debug::RemoveListener(_listener);
        TweenManager::Clear();
        // The active scene points at a member of this fixture, so it is reset before that member
        // is destroyed.
        Scene::SetActiveScene(nullptr);
    }

    // Sets the local position and gives no parent, which is why tests can animate the world
    // position and still read localPosition, or the other way round, and expect the same numbers.
    Transform* Make(const char* name, const Vector3& position = Vector3::zero()) {
        Transform* t = GameObject::Create(name)->transform();
        t->SetLocalPosition(position);
        return t;
    }
    // Passes dt as both scaled and unscaled time, so tweens advance alike whichever clock they
    // follow. A test that needs the two to differ calls TweenManager::Update itself.
    static void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) TweenManager::Update(dt, dt);
    }

    Scene scene{"TweenTest"};
    std::vector<std::string> warnings;

private:
    int _listener = 0;
};

// Compares component by component with no tolerance, so the result does not depend on how Vector3
// defines equality, and a failure names the axis that is off.
void ExpectExactly(const Vector3& actual, const Vector3& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Follows one tween from creation to its end. The start and end values are mostly not
// representable exactly in float, so a final value computed as start plus difference could miss
// the target by a rounding step; the exact check demands the end value itself.
TEST_F(TweenTest, MoveEndsExactlyAndFollowsTheDefaultEaseMidway) {
    Transform* t = Make("mover", {0.1f, 2.2f, -3.3f});
    const Vector3 to(0.3f, -7.1f, 1000.1f);
    int starts = 0, updates = 0, completes = 0;
    Tween tween =
        Tweens::Move(t, to, 1.0f).OnStart([&] { ++starts; }).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    EXPECT_EQ(TweenManager::ActiveCount(), 1);
    EXPECT_FLOAT_EQ(tween.Duration(), 1.0f);

    Step(STEP, 4);  // t = 0.5: OutQuad gives 0.75 of the way
    // For x this is 0.1 + 0.2 * 0.75 = 0.25, and for z it is -3.3 + 1003.4 * 0.75 = 749.25.
    // Neighbouring floats near 749 are about 0.00006 apart, hence the wider tolerance on z below.
    const Vector3 expected = Vector3(0.1f, 2.2f, -3.3f) + (to - Vector3(0.1f, 2.2f, -3.3f)) * 0.75f;
    EXPECT_NEAR(t->localPosition().x, expected.x, 1e-4f);
    EXPECT_NEAR(t->localPosition().y, expected.y, 1e-4f);
    EXPECT_NEAR(t->localPosition().z, expected.z, 1e-3f);
    EXPECT_FLOAT_EQ(tween.Elapsed(), 0.5f);
    EXPECT_TRUE(tween.IsPlaying());

    // Elapsed time goes 0.8, then 1.1, which ends the tween on the second of these frames. The
    // third frame finds nothing to update, so OnUpdate has run 4 + 2 = 6 times.
    Step(0.3f, 3);  // overshoots the end: clamped onto it
    ExpectExactly(t->localPosition(), to);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(updates, 6);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, EasesAreExactAtTheEndsAndMatchKnownMidpoints) {
    // Pairs an ease with its expected value at half time.
    struct Case {
        Ease ease;
        float half;
    };
    // The In and Out forms of a curve mirror each other, so their midpoints add up to 1: cubic
    // gives 0.5^3 = 0.125 and 1 - 0.125 = 0.875. The InOut forms pass through 0.5. Back and
    // Elastic leave the 0 to 1 range, so a midpoint below 0 or above 1 is expected there.
    const Case cases[] = {
        {Ease::Linear, 0.5f},
        {Ease::InSine, 0.29289322f},
        {Ease::OutSine, 0.70710678f},
        {Ease::InOutSine, 0.5f},
        {Ease::InQuad, 0.25f},
        {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},
        {Ease::InCubic, 0.125f},
        {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},
        {Ease::InQuart, 0.0625f},
        {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},
        {Ease::InQuint, 0.03125f},
        {Ease::OutQuint, 0.96875f},
        {Ease::InOutQuint, 0.5f},
        {Ease::InExpo, 0.03125f},
        {Ease::OutExpo, 0.96875f},
        {Ease::InOutExpo, 0.5f},
        {Ease::InCirc, 0.13397460f},
        {Ease::OutCirc, 0.86602540f},
        {Ease::InOutCirc, 0.5f},
        {Ease::InBack, -0.0876975f},
        {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},
        {Ease::InElastic, -0.015625f},
        {Ease::OutElastic, 1.015625f},
        {Ease::InOutElastic, 0.5f},
        {Ease::InBounce, 0.234375f},
        {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    // Makes the test fail when an ease is added to the library without a row in this table. It
    // compares counts only, so a duplicated row could hide a missing one.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(Easing::COUNT));
    for (const Case& c : cases) {
        SCOPED_TRACE(Easing::Name(c.ease));
        // The ends are compared exactly because tweens land on their end value through them; the
        // midpoint gets a small tolerance because sines and powers round.
        EXPECT_EQ(Easing::Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(Easing::Evaluate(c.ease, 0.5f), c.half, 2e-6f);
        // Input outside 0 to 1 is clamped, so -0.5 evaluates as 0 and 1.5 as 1, even for curves
        // that overshoot in between.
        EXPECT_EQ(Easing::Evaluate(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(c.ease, 1.5f), 1.0f);
    }
    // The Back curves take their overshoot.
    EXPECT_NEAR(Easing::Evaluate(Ease::OutBack, 0.5f, 0.0f), 0.875f, 1e-6f);
}

// Every creator writes the property it names and lands exactly on its end value.
TEST_F(TweenTest, EveryCreatorReachesItsEndValue) {
    // One row per creator: make starts the tween on a fresh transform, and check runs after it has
    // ended. The name serves both as the object's name and as the trace shown on failure.
    struct Case {
        const char* name;
        std::function<Tween(Transform*)> make;
        std::function<void(Transform*)> check;
    };
    // These locals stand in for properties that are not on a Transform. The rows capture them by
    // reference, so they are shared between rows and must stay alive for the whole loop.
    Color color(0.2f, 0.4f, 0.6f, 1.0f);
    float alpha = 1.0f;
    Vector2 v2(1.0f, 1.0f);
    float value = -1.0f;
    // Three different components, so a single-axis creator that writes the wrong axis or disturbs
    // the other two is caught: MoveX to 9 must leave {9, 2, 3}.
    const Vector3 start(1.0f, 2.0f, 3.0f);
    const Case cases[] = {
        {"Move",
            [](Transform* t) {
                return Tweens::Move(t, {4, 5, 6}, 1);
            },
            [](Transform* t) {
                ExpectExactly(t->position(), {4, 5, 6});
            }},
        {"MoveX", [](Transform* t) { return Tweens::MoveX(t, 9, 1); },
            [](Transform* t) {
                ExpectExactly(t->position(), {9, 2, 3});
            }},
        {"MoveY", [](Transform* t) { return Tweens::MoveY(t, 9, 1); },
            [](Transform* t) {
                ExpectExactly(t->position(), {1, 9, 3});
            }},
        {"MoveZ", [](Transform* t) { return Tweens::MoveZ(t, 9, 1); },
            [](Transform* t) {
                ExpectExactly(t->position(), {1, 2, 9});
            }},
        {"LocalMove",
            [](Transform* t) {
                return Tweens::LocalMove(t, {-1, -2, -3}, 1);
            },
            [](Transform* t) {
                ExpectExactly(t->localPosition(), {-1, -2, -3});
            }},
        {"LocalMoveY", [](Transform* t) { return Tweens::LocalMoveY(t, 0.7f, 1); },
            [](Transform* t) {
                ExpectExactly(t->localPosition(), {1, 0.7f, 3});
            }},
        {"Scale",
            [](Transform* t) {
                return Tweens::Scale(t, {2, 3, 4}, 1);
            },
            [](Transform* t) {
                ExpectExactly(t->localScale(), {2, 3, 4});
            }},
        {"ScaleUniform", [](Transform* t) { return Tweens::Scale(t, 0.5f, 1); },
            [](Transform* t) {
                ExpectExactly(t->localScale(), {0.5f, 0.5f, 0.5f});
            }},
        {"RotateEuler", [](Transform* t) { return Tweens::Rotate(t, Vector3(0, 90, 0), 1); },
            [](Transform* t) { EXPECT_TRUE(t->rotation() == Quaternion::Euler(0, 90, 0)); }},
        {"LocalRotateQuaternion", [](Transform* t) { return Tweens::LocalRotate(t, Quaternion::Euler(30, 0, 10), 1); },
            [](Transform* t) { EXPECT_TRUE(t->localRotation() == Quaternion::Euler(30, 0, 10)); }},
        {"ColorTo",
            [&](Transform* t) {
                return Tweens::ColorTo(
                    t, [&] { return color; }, [&](const Color& c) { color = c; }, Color::red(), 1);
            },
            [&](Transform*) { EXPECT_EQ(color, Color::red()); }},
        {"FadeColor",
            [&](Transform* t) {
                // The ColorTo row has already turned this shared colour red. It is set again
                // before the tween is made so that the check can show that Fade changes alpha
                // alone and keeps red, green and blue.
                color = Color(0.2f, 0.4f, 0.6f, 1.0f);
                return Tweens::Fade(
                    t, [&] { return color; }, [&](const Color& c) { color = c; }, 0.25f, 1);
            },
            [&](Transform*) { EXPECT_EQ(color, Color(0.2f, 0.4f, 0.6f, 0.25f)); }},
        {"FadeAlpha",
            [&](Transform* t) {
                return Tweens::Fade(
                    t, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 1);
            },
            [&](Transform*) { EXPECT_EQ(alpha, 0.0f); }},
        {"ToVector2",
            [&](Transform*) { return Tweens::To([&] { return v2; }, [&](const Vector2& v) { v2 = v; }, Vector2(3, -3), 1); },
            [&](Transform*) {
                EXPECT_EQ(v2.x, 3.0f);
                EXPECT_EQ(v2.y, -3.0f);
            }},
        {"Value", [&](Transform*) { return Tweens::Value(10.0f, 20.0f, 1, [&](const float& v) { value = v; }); },
            [&](Transform*) { EXPECT_EQ(value, 20.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* t = Make(c.name, start);
        Tween tween = c.make(t);
        // Stops the test if the creator returned an inactive handle, since the later checks would
        // then say nothing about the animation.
        ASSERT_TRUE(tween.IsActive());
        // Two quarter-second frames reach 0.5 of 1 second, where the tween must still be running.
        // Two more reach exactly 1.0 and must end it without any overshoot.
        Step(0.25f, 2);
        EXPECT_TRUE(tween.IsPlaying());
        Step(0.25f, 2);
        EXPECT_FALSE(tween.IsActive());
        c.check(t);
    }
}

TEST_F(TweenTest, RotationModesTakeTheShortWayOrTheLiteralAngles) {
    Transform* shortWay = Make("short");
    Transform* spinner = Make("spinner");
    Tweens::Rotate(shortWay, Vector3(0, 270, 0), 1.0f).SetEase(Ease::Linear);  // -90 the short way
    // Taken the short way, 360 degrees would be no turn at all. In this mode the angles are
    // interpolated as written, so half time shows 180 degrees and the full turn comes back to
    // identity.
    Tweens::Rotate(spinner, Vector3(0, 360, 0), 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Step(STEP, 4);
    // From 0 to 270 the shorter path is -90 degrees, so half way is -45. Interpolating the literal
    // angle would give 135 instead.
    EXPECT_NEAR(Quaternion::Angle(shortWay->rotation(), Quaternion::Euler(0, -45, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(spinner->rotation(), Quaternion::Euler(0, 180, 0)), 0.0f, 0.05f);
    Step(STEP, 4);
    EXPECT_TRUE(spinner->rotation() == Quaternion::identity());
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    std::string events;
    Tween completed =
        Tweens::Move(a, {8, 0, 0}, 1.0f).OnComplete([&] { events += "a-complete "; }).OnKill([&] { events += "a-kill "; });
    Tween stopped =
        Tweens::Move(b, {8, 0, 0}, 1.0f).OnComplete([&] { events += "b-complete "; }).OnKill([&] { events += "b-kill "; });
    Step(STEP, 2);
    // With the default OutQuad, a quarter of the time covers 1 - 0.75^2 = 0.4375 of the way, so b
    // stands at about 3.5 of 8. The position is saved to show that a plain Kill leaves the target
    // where it was.
    const Vector3 whereBWas = b->localPosition();
    ASSERT_GT(whereBWas.x, 0.0f);

    // Kill(true) first jumps to the end value and fires OnComplete, then fires OnKill. Kill()
    // fires OnKill alone. The event string below checks both the set of callbacks and their order.
    completed.Kill(true);
    stopped.Kill();
    EXPECT_EQ(events, "a-complete a-kill b-kill ");
    ExpectExactly(a->localPosition(), {8, 0, 0});
    ExpectExactly(b->localPosition(), whereBWas);

    // Ten steps are 1.25 seconds, longer than the tween's whole duration, so a tween that had
    // survived the kill would show up as movement of b.
    Step(STEP, 10);
    ExpectExactly(b->localPosition(), whereBWas);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
    // Ended handles stay safe and inert.
    for (const Tween& ended : {completed, stopped}) {
        EXPECT_FALSE(ended.IsActive());
        EXPECT_FALSE(ended.IsPlaying());
        ended.Kill(true);
        ended.Complete();
        ended.Restart();
        // Setters on an ended handle still return something that can be chained, but they attach
        // nothing: "late" must not appear in the event string.
        ended.SetEase(Ease::InBack).SetLoops(3).OnComplete([&] { events += "late "; });
        EXPECT_EQ(ended.Elapsed(), 0.0f);
    }
    // A default-constructed handle refers to no tween, and killing it does nothing.
    Tween().Kill();
    EXPECT_EQ(events, "a-complete a-kill b-kill ");
}

TEST_F(TweenTest, LoopTypes) {
    // Yoyo of 2: out and back, exactly to the start, one OnComplete.
    Transform* yoyo = Make("yoyo", {1, 0, 0});
    int steps = 0, completes = 0;
    Tweens::MoveX(yoyo, 11, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Yoyo)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    // Restart of 3 and Incremental of 2 on the side.
    Transform* restart = Make("restart");
    Transform* incremental = Make("incremental", {1, 0, 0});
    Tweens::MoveX(restart, 4, 0.5f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart);
    // Incremental starts each loop where the last one ended. The first goes from 1 to 3, so the
    // second goes from 3 to 5, passing 4 at its middle.
    Tweens::MoveX(incremental, 3, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Incremental);

    // Four steps finish the first 0.5 second loop of all three tweens. The yoyo is then at its far
    // end with one step completion, and two more steps bring each tween to the middle of its
    // second loop.
    Step(STEP, 4);
    EXPECT_EQ(yoyo->localPosition().x, 11.0f);
    EXPECT_EQ(steps, 1);
    Step(STEP, 2);
    EXPECT_FLOAT_EQ(yoyo->localPosition().x, 6.0f);  // half way back
    EXPECT_FLOAT_EQ(restart->localPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(incremental->localPosition().x, 4.0f);
    Step(STEP, 2);
    EXPECT_EQ(yoyo->localPosition().x, 1.0f);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(incremental->localPosition().x, 5.0f);
    // Only the three-loop restart tween is still running here; it ends at 1.5 seconds. The yoyo's
    // completion count must stay at 1.
    Step(STEP, 4);
    EXPECT_EQ(restart->localPosition().x, 4.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, InfiniteLoopNeverCompletesUntilTold) {
    Transform* t = Make("spinner");
    int steps = 0, completes = 0;
    Tween tween = Tweens::MoveY(t, 2, 0.25f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; });
    Step(STEP, 1000);  // 125 s: 500 loops
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(steps, 500);
    EXPECT_TRUE(tween.IsPlaying());
    // With loops included, an endless tween has an infinite duration, so code that does arithmetic
    // on Duration(true) has to allow for that.
    EXPECT_TRUE(std::isinf(tween.Duration(true)));
    // 500 loops is an even number, so the next loop runs outward again, from 0 to 2. Completing
    // inside it therefore lands on 2; inside a returning loop the end would be the start value.
    Step(STEP);  // half way into an outward loop
    tween.Complete();  // ends with the loop it is in
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(t->localPosition().y, 2.0f);
    EXPECT_FALSE(tween.IsActive());
}

// Largest offset from `start` while the tween runs, split into early (first half) and late (last 10 %).
struct Deviation {
    float early = 0.0f;
    float late = 0.0f;
    // The offset after each frame, in order, so that two runs can be compared frame by frame.
    std::vector<float> trace;
};

// Runs one position shake of strength 2 over 1 second and measures it. It ends by checking that
// the target is back exactly at its start, which also lets callers run several shakes in a row on
// the same transform.
Deviation RunShake(Transform* t, bool fadeOut) {
    const Vector3 start = t->localPosition();
    Deviation d;
    Tween shake = Tweens::ShakePosition(t, 1.0f, 2.0f, 10, 90.0f, false, fadeOut);
    for (int frame = 1; frame <= 100; ++frame) {
        TweenManager::Update(0.01f, 0.01f);
        const float elapsed = frame * 0.01f;
        const float off = Vector3::Distance(t->localPosition(), start);
        d.trace.push_back(off);
        if (elapsed <= 0.5f) d.early = std::max(d.early, off);
        // The upper limit leaves out the last frame, where the shake has returned to its start, or
        // nearly so.
        if (elapsed >= 0.9f && elapsed < 0.999f) d.late = std::max(d.late, off);
    }
    // 0.01 is not exact in float, so a hundred additions may stop just short of 1 second. One more
    // update makes sure that the tween has ended.
    TweenManager::Update(0.01f, 0.01f);
    EXPECT_FALSE(shake.IsActive());
    ExpectExactly(t->localPosition(), start);
    return d;
}

TEST_F(TweenTest, ShakeFadesOutAndReturnsExactlyToItsStart) {
    Transform* t = Make("camera", {0.3f, 1.7f, -9.1f});
    // Seeded directly before the run so that seeding with 7 again later replays it. The unfaded
    // run in between draws further random numbers, which is why the second seeding is needed.
    Random::InitState(7);
    Deviation faded = RunShake(t, true);
    EXPECT_GT(faded.early, 1.2f);
    // Fading must bring the last tenth below 30 % of the early peak. Without the fade, the same
    // late window still has to exceed 1.
    EXPECT_LT(faded.late, faded.early * 0.3f);

    Deviation full = RunShake(t, false);
    EXPECT_GT(full.late, 1.0f);

    // Same seed, same shake.
    Random::InitState(7);
    EXPECT_EQ(RunShake(t, true).trace, faded.trace);

    // The rotation and scale shakes come back exactly too.
    const Quaternion rotation = Quaternion::Euler(10, 20, 30);
    t->SetLocalRotation(rotation);
    // Read back from the transform instead of using the value passed in, so the exact comparison
    // does not depend on how the setter stores a rotation.
    const Quaternion stored = t->localRotation();
    Tweens::ShakeRotation(t, 0.5f, 45.0f);
    Tweens::ShakeScale(t, 0.5f, Vector3(0.5f, 0, 0));
    // Five steps reach 0.25 seconds, the middle of both shakes. The six further steps below pass
    // the 0.5 second end with one frame to spare for rounding.
    Step(0.05f, 5);
    EXPECT_FALSE(t->localRotation() == stored);
    EXPECT_EQ(t->localScale().y, 1.0f);  // a zero-strength axis stays still
    Step(0.05f, 6);
    EXPECT_TRUE(t->localRotation() == stored);
    ExpectExactly(t->localScale(), Vector3::one());
}

TEST_F(TweenTest, ShakeRandomnessAndSnappingShapeTheOffsets) {
    // No randomness: back and forth along one line, alternating sides.
    auto line = ShakeTween::MakeWaypoints({1, 1, 1}, 8, 0.0f, false);
    // Eight offsets plus a zero point at each end make ten waypoints. The zero ends are what start
    // and finish the shake at rest.
    ASSERT_EQ(line.size(), 10u);
    EXPECT_EQ(line.front(), Vector3::zero());
    EXPECT_EQ(line.back(), Vector3::zero());
    // Starts at 2 because waypoint 0 is zero and has no direction to compare. Each offset is
    // measured against the reverse of the one before it, so an angle of 0 means a perfect swing to
    // the opposite side.
    for (size_t k = 2; k <= 8; ++k) {
        EXPECT_NEAR(Vector3::Angle(line[k], -line[k - 1]), 0.0f, 0.1f) << k;
        EXPECT_NEAR(line[k].magnitude(), 1.0f, 1e-4f);
    }
    // Full randomness wanders off the line.
    auto wild = ShakeTween::MakeWaypoints({1, 1, 1}, 8, 180.0f, false);
    float widest = 0.0f;
    // Measures how far an offset strays from the exact opposite of its predecessor. One clear
    // stray above 20 degrees is enough, as single random draws may fall close to the line.
    for (size_t k = 2; k <= 8; ++k) widest = std::max(widest, Vector3::Angle(wild[k], -wild[k - 1]));
    EXPECT_GT(widest, 20.0f);

    Transform* t = Make("snapped", {0.5f, 0.5f, 0.5f});
    Tweens::ShakePosition(t, 1.0f, 3.0f, 10, 90.0f, true, false);
    // 20 frames of 0.037 come to 0.74 seconds, so the shake is sampled while it is still running.
    // Snapping applies to the offset and not to the position: from a start of 0.5 the positions
    // themselves stay at halves.
    for (int i = 0; i < 20; ++i) {
        Step(0.037f);
        const Vector3 off = t->localPosition() - Vector3(0.5f, 0.5f, 0.5f);
        EXPECT_EQ(off.x, std::round(off.x));
        EXPECT_EQ(off.y, std::round(off.y));
        EXPECT_EQ(off.z, std::round(off.z));
    }
}

// Two jumps of power 2 in 1 second from a base height of 1 should peak at 1 + 2 = 3 and touch 1 in
// between.
TEST_F(TweenTest, JumpReachesItsPowerAndLandsOnItsEnd) {
    Transform* t = Make("hopper", {0, 1, 0});
    Tweens::Jump(t, {4, 1, -2}, 2.0f, 2, 1.0f).SetEase(Ease::Linear);
    float highest = 0.0f;
    std::vector<float> heights;
    for (int frame = 1; frame <= 64; ++frame) {
        Step(1.0f / 64.0f);
        // Frame n is stored at index n - 1 and 1/64 is exact in float, so index 15 is 0.25
        // seconds, 31 is 0.5 and 47 is 0.75.
        heights.push_back(t->position().y);
        highest = std::max(highest, t->position().y);
    }
    EXPECT_NEAR(highest, 3.0f, 1e-4f);
    EXPECT_NEAR(heights[15], 3.0f, 1e-4f);  // top of the first arc at t = 0.25
    EXPECT_NEAR(heights[31], 1.0f, 1e-4f);  // touching down between the jumps
    EXPECT_NEAR(heights[47], 3.0f, 1e-4f);
    ExpectExactly(t->position(), {4, 1, -2});
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, SequencePlacesAppendJoinIntervalInsertAndCallbacks) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    Transform* c = Make("c");
    std::vector<std::string> log;
    Sequence seq = Tweens::CreateSequence();
    // Stamps an event with the sequence's elapsed time at the moment of the call. It captures seq
    // by reference, so the handle must exist before the callbacks are attached and remain valid
    // while they run.
    auto at = [&](const std::string& what) { log.push_back(what + "@" + std::to_string(seq.Elapsed())); };
    seq.Append(Tweens::MoveX(a, 1, 0.5f).SetEase(Ease::Linear).OnStart([&] { at("ax"); }))  // 0 .. 0.5
        .Join(Tweens::MoveX(b, 1, 0.25f).SetEase(Ease::Linear).OnStart([&] { at("bx"); }))  // 0 .. 0.25
        .AppendInterval(0.25f)  // 0.5 .. 0.75
        .Append(Tweens::MoveY(a, 1, 0.5f).SetEase(Ease::Linear).OnStart([&] { at("ay"); }))  // 0.75 .. 1.25
        .Insert(0.25f, Tweens::MoveX(c, 1, 0.25f).SetEase(Ease::Linear).OnStart([&] { at("cx"); }))  // 0.25 .. 0.5
        .InsertCallback(0.125f, [&] { at("cb"); })
        .InsertCallback(0.625f,
            [&] {
                // Moves y to 5 during the interval, before the second Append begins at 0.75. That
                // child must read its start value when it starts, so at time 1.0 it is half way
                // between 5 and 1, at 3.
                a->SetLocalPosition({1, 5, 0});
            })  // ay must start from here
        .AppendCallback([&] { at("end"); })
        .OnComplete([&] { at("done"); });
    // Only appended items extend the sequence here: 0.5 + 0.25 + 0.5 = 1.25. The joined and
    // inserted tweens fit inside that span.
    EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);
    EXPECT_EQ(TweenManager::ActiveCount(), 1);  // the sequence alone

    Step(STEP);  // 0.125: the children run at the sequence's pace, not on their own as well
    // 0.125 of 0.5 seconds is a quarter for a, and 0.125 of 0.25 seconds is a half for b.
    // Advancing the children a second time on their own would give larger values.
    EXPECT_FLOAT_EQ(a->localPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(b->localPosition().x, 0.5f);
    EXPECT_EQ(c->localPosition().x, 0.0f);
    Step(STEP, 3);  // 0.5
    EXPECT_EQ(a->localPosition().x, 1.0f);
    EXPECT_EQ(b->localPosition().x, 1.0f);
    EXPECT_EQ(c->localPosition().x, 1.0f);
    Step(STEP, 1);  // 0.625: the interval
    EXPECT_EQ(a->localPosition().y, 5.0f);
    Step(STEP, 3);  // 1.0: half way from 5 down to 1
    EXPECT_FLOAT_EQ(a->localPosition().y, 3.0f);
    Step(STEP, 4);
    EXPECT_EQ(a->localPosition().y, 1.0f);
    // Times are those the sequence had reached at the end of the frame that crossed each point.
    const std::vector<std::string> expected = {
        "ax@0.125000", "bx@0.125000", "cb@0.125000", "cx@0.250000", "ay@0.750000", "end@1.250000", "done@1.250000"};
    // Compares order as well as times: several events share the 0.125 stamp and must still appear
    // in timeline order, and the final callback comes before OnComplete.
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceLoopsReplayTheirChildrenAndRefuseLateChanges) {
    Transform* t = Make("t");
    int childCompletes = 0, completes = 0, prepended = 0;
    Tween second = Tweens::MoveX(t, 2, 0.25f).SetEase(Ease::Linear).OnComplete([&] { ++childCompletes; });
    // The prepended interval pushes both moves back by 0.25, giving interval 0 to 0.25, first move
    // to 0.5 and second to 0.75. The callback is inserted after that shift, so it sits at the very
    // start. Three loops of 0.75 make the total 2.25.
    Sequence seq = Tweens::CreateSequence()
                       .Append(Tweens::MoveX(t, 1, 0.25f).SetEase(Ease::Linear))
                       .Append(second)
                       .PrependInterval(0.25f)
                       .InsertCallback(0.0f, [&] { ++prepended; })
                       .SetLoops(3, LoopType::Yoyo)
                       .OnComplete([&] { ++completes; });
    EXPECT_FLOAT_EQ(seq.Duration(true), 2.25f);
    Step(STEP, 2);
    EXPECT_EQ(t->localPosition().x, 0.0f);  // still in the prepended interval
    Step(STEP, 4);
    EXPECT_EQ(t->localPosition().x, 2.0f);
    // At 0.875 the sequence is 0.125 into its backward loop, which is position 0.625 of the
    // timeline: the middle of the second move, between 1 and 2. Two more steps reach position
    // 0.375, the middle of the first.
    Step(STEP);  // back through the second child
    EXPECT_FLOAT_EQ(t->localPosition().x, 1.5f);
    Step(STEP, 2);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.5f);  // and the first
    Step(STEP, 3);
    EXPECT_EQ(t->localPosition().x, 0.0f);
    EXPECT_EQ(completes, 0);
    Step(STEP, 6);
    EXPECT_EQ(t->localPosition().x, 2.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(childCompletes, 2);  // forward passes only
    // The callback at time 0 fires in the first and third loops only. Arriving at 0 at the end of
    // the backward loop does not fire it.
    EXPECT_EQ(prepended, 2);

    // Restart loops rewind everything and replay it, callbacks at time 0 included, even when one
    // frame crosses the loop end.
    Transform* blinker = Make("blinker");
    int atZero = 0, childDone = 0;
    Tweens::CreateSequence()
        .InsertCallback(0.0f, [&] { ++atZero; })
        .Append(Tweens::MoveX(blinker, 1, 0.25f).SetEase(Ease::Linear).OnComplete([&] { ++childDone; }))
        .SetLoops(2, LoopType::Restart);
    // A single frame of 0.375 seconds finishes the first 0.25 second loop and goes 0.125 into the
    // second. The callback must run once per loop and the child complete once, with nothing
    // skipped or doubled.
    Step(STEP * 3);
    EXPECT_FLOAT_EQ(blinker->localPosition().x, 0.5f);
    EXPECT_EQ(atZero, 2);
    EXPECT_EQ(childDone, 1);
    Step(STEP);
    EXPECT_EQ(blinker->localPosition().x, 1.0f);
    EXPECT_EQ(childDone, 2);

    // A sequence that has started takes nothing more; a tween that runs on its own joins nothing.
    Sequence late = Tweens::CreateSequence().Append(Tweens::MoveY(t, 1, 1));
    Tween loose = Tweens::MoveZ(t, 1, 1);
    Step(STEP);
    // Dropped here so that the count below covers only the three refused calls: adding to a
    // started sequence, appending a running tween, and appending a started sequence.
    warnings.clear();
    late.Append(Tweens::MoveY(t, 3, 1));
    Tweens::CreateSequence().Append(loose).Append(late);
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_FLOAT_EQ(late.Duration(), 1.0f);
}

TEST_F(TweenTest, DelayReadsStartValuesWhenTheTweenStarts) {
    Transform* t = Make("late");
    int starts = 0;
    Tween tween = Tweens::MoveX(t, 10, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f).OnStart([&] { ++starts; });
    Step(STEP);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(t->localPosition().x, 0.0f);
    EXPECT_EQ(tween.Elapsed(), 0.0f);
    // The delay runs out on the next step, and only then is the start value read. Half way from 4
    // to 10 is 7; a start value taken at creation would give 5.
    t->SetLocalPosition({4, 0, 0});  // moved while the tween waits
    Step(STEP);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(t->localPosition().x, 4.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 7.0f);
    Step(0.25f);
    EXPECT_EQ(t->localPosition().x, 10.0f);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, DestroyedTargetsDropTheirTweensSilently) {
    Transform* doomed = Make("doomed");
    Transform* other = Make("other");
    // Fetched while the object is alive, because the transform cannot be asked for it after the
    // destruction below.
    GameObject* doomedObject = doomed->gameObject();
    int calls = 0;
    auto count = [&] { ++calls; };
    Tween moving = Tweens::Move(doomed, {5, 0, 0}, 1.0f).OnUpdate(count).OnComplete(count).OnKill(count);
    Tween paused = Tweens::Scale(doomed, 3.0f, 1.0f).OnKill(count);
    paused.Pause();
    float colourSeen = 0.0f;
    // The setter dereferences the object, so calling it even once after the destruction would
    // touch freed memory. Passing the object as target is what ties this tween to its lifetime.
    Tween generic = Tweens::To(
        doomedObject, [&] { return colourSeen; },
        [&, doomedObject](const float& v) { colourSeen = v + doomedObject->transform()->localPosition().x; }, 1.0f, 1.0f)
                        .OnKill(count);
    Tween survivor = Tweens::MoveX(other, 1, 5.0f).SetLink(other->gameObject());
    Sequence seq =
        Tweens::CreateSequence().Append(Tweens::MoveY(doomed, 1, 0.5f).OnComplete(count)).Join(Tweens::MoveY(other, 1, 0.5f));
    Step(STEP);
    // The step above has already run OnUpdate, so the counter restarts. From here on it must stay
    // at 0: a dead target fires no update, completion or kill callback.
    calls = 0;

    Object::DestroyImmediate(doomedObject);
    scene.EndOfFrame();  // its memory is gone now
    EXPECT_FALSE(moving.IsActive());  // reported at once, before the next update
    moving.Complete();
    moving.Kill(true);
    // 1.25 seconds outlast everything here except the 5 second survivor, which is therefore the
    // one active tween counted at the end.
    Step(STEP, 10);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(paused.IsActive());
    EXPECT_FALSE(generic.IsActive());
    EXPECT_TRUE(survivor.IsActive());
    EXPECT_EQ(other->localPosition().y, 1.0f);  // the sequence carried on without the dead child
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(TweenManager::ActiveCount(), 1);

    // Destroyed from another tween's callback in the middle of an update, before its own turn.
    GameObject* victim = Make("victim")->gameObject();
    Tweens::MoveY(other, 3, 1.0f).OnUpdate([&] { Object::DestroyImmediate(victim); });
    Tween victimTween = Tweens::MoveX(victim->transform(), 3, 1.0f).OnUpdate(count).OnKill(count);
    // One frame is enough, and it keeps the destroying callback to a single run. The victim's
    // tween must neither write to its target nor fire a callback in that same frame.
    Step(STEP);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(victimTween.IsActive());

    // A creator given a dead or missing target makes nothing.
    EXPECT_FALSE(Tweens::Move(nullptr, {1, 1, 1}, 1).IsActive());
}

TEST_F(TweenTest, ScaledTweensFreezeAtTimeScaleZeroWhileUnscaledOnesRun) {
    Transform* world = Make("world");
    Transform* menu = Make("menu");
    Tween scaled = Tweens::MoveX(world, 1, 0.5f);
    Tween unscaled = Tweens::MoveX(menu, 1, 0.5f).SetIgnoreTimeScale();
    // Zero scaled time with real time still passing is what a paused game looks like. Four frames
    // give the unscaled tween its full 0.5 seconds while the scaled one stays at 0, still counted
    // as playing.
    for (int i = 0; i < 4; ++i) TweenManager::Update(0.0f, STEP);
    EXPECT_EQ(world->localPosition().x, 0.0f);
    EXPECT_TRUE(scaled.IsPlaying());
    EXPECT_EQ(menu->localPosition().x, 1.0f);
    EXPECT_FALSE(unscaled.IsActive());
    TweenManager::Update(0.5f, 0.0f);
    EXPECT_EQ(world->localPosition().x, 1.0f);
}

TEST_F(TweenTest, KillByTargetReachesComponentsAndSequences) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    GameObject* aObject = a->gameObject();
    int completes = 0;
    Tweens::Move(a, {1, 1, 1}, 1.0f).OnComplete([&] { ++completes; });
    Tweens::Scale(a, 2.0f, 1.0f).OnComplete([&] { ++completes; });
    Tween onB = Tweens::MoveX(b, 1, 5.0f);
    Sequence mixed = Tweens::CreateSequence()
                         .Append(Tweens::MoveZ(a, 4, 1.0f).OnComplete([&] { ++completes; }))
                         .Join(Tweens::MoveZ(b, 4, 1.0f));
    Step(STEP);
    EXPECT_TRUE(TweenManager::IsTweening(aObject));
    EXPECT_TRUE(TweenManager::IsTweening(a));

    // The return value counts top-level tweens only, so it is 2, although the child nested in the
    // sequence is completed as well and raises completes to 3. The final z is 4 and not 1, so the
    // nested MoveZ writes after the Move.
    EXPECT_EQ(TweenManager::Kill(aObject, true), 2);  // the two top-level ones; the nested one too
    EXPECT_EQ(completes, 3);
    ExpectExactly(a->localPosition(), {1, 1, 4});
    ExpectExactly(a->localScale(), {2, 2, 2});
    EXPECT_FALSE(TweenManager::IsTweening(aObject));
    EXPECT_TRUE(TweenManager::IsTweening(b));
    // Losing one child does not end the sequence, because its other child still has b to move.
    EXPECT_TRUE(mixed.IsActive());

    Step(STEP, 8);
    ExpectExactly(a->localPosition(), {1, 1, 4});  // nothing moves it any more
    EXPECT_EQ(b->localPosition().z, 4.0f);

    Tweens::Move(a, {0, 0, 0}, 1.0f).OnComplete([&] { ++completes; });
    // Without the flag the tween is removed unfinished, so completes stays at 3.
    EXPECT_EQ(TweenManager::Kill(aObject), 1);
    EXPECT_EQ(completes, 3);
    // The sequence ran out during the eight steps above, which leaves just the 5 second tween on
    // b.
    EXPECT_EQ(TweenManager::KillAll(), 1);  // onB
    EXPECT_FALSE(onB.IsActive());
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, ControlPauseRestartAndAutoKillOff) {
    Transform* t = Make("panel");
    int completes = 0;
    Tween tween = Tweens::MoveX(t, 4, 0.5f).SetEase(Ease::Linear).SetAutoKill(false).SetLoops(2).OnComplete([&] { ++completes; });
    EXPECT_FLOAT_EQ(tween.Duration(true), 1.0f);
    Step(STEP, 2);
    tween.Pause();
    EXPECT_FALSE(tween.IsPlaying());
    Step(STEP, 4);
    EXPECT_EQ(t->localPosition().x, 2.0f);
    tween.Play();
    Step(STEP, 3);
    // Total time includes finished loops, 0.5 + 0.125 = 0.625, while Elapsed(false) gives the time
    // within the current loop. The four paused steps count in neither.
    EXPECT_FLOAT_EQ(tween.Elapsed(), 0.625f);
    EXPECT_FLOAT_EQ(tween.Elapsed(false), 0.125f);
    EXPECT_EQ(tween.CompletedLoops(), 1);
    Step(STEP, 5);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(tween.IsActive());  // kept: auto-kill is off
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(TweenManager::ActiveCount(), 1);

    tween.Restart();
    // Restart puts the start value back at once, without waiting for an update, and the tween can
    // then run and complete a second time.
    EXPECT_EQ(t->localPosition().x, 0.0f);
    EXPECT_TRUE(tween.IsPlaying());
    Step(STEP, 8);
    EXPECT_EQ(t->localPosition().x, 4.0f);
    EXPECT_EQ(completes, 2);
    // With auto-kill off, completion leaves the tween registered, so it has to be killed by hand
    // before the active count drops to 0.
    tween.Kill();
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayCreateAndKillTweensDuringUpdate) {
    Transform* t = Make("t");
    // The handles are declared ahead of the lambdas that capture them by reference, because a
    // callback assigns one tween and kills two others while the manager is still updating.
    Tween chained;
    Tween victim = Tweens::MoveZ(t, 5, 1.0f);
    Tween self;
    int updates = 0;
    Tweens::MoveX(t, 1, STEP).OnComplete([&] {
        chained = Tweens::MoveY(t, 1, STEP);  // starts moving next frame
        victim.Kill();
        // The nested call is ignored and logs the single warning checked below. Had it run, a full
        // second would have moved the new y tween to its end in this frame.
        TweenManager::Update(1.0f, 1.0f);  // refused: no re-entry
    });
    // The handle is assigned after the callback is attached, which works because OnUpdate does not
    // run before the next update. Killing itself from there must end the tween after this one
    // call.
    self = Tweens::Scale(t, 2.0f, 1.0f).OnUpdate([&] {
        ++updates;
        self.Kill();
        Tweens::Value(0.0f, 1.0f, 1.0f, [](const float&) {}).Kill();
    });
    Step(STEP);
    EXPECT_TRUE(chained.IsActive());
    EXPECT_EQ(t->localPosition().y, 0.0f);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(warnings.size(), 1u);
    Step(STEP);
    EXPECT_EQ(t->localPosition().y, 1.0f);

    // Clearing everything from inside a callback is safe too.
    Tweens::MoveX(t, 9, 1.0f).OnUpdate([] { TweenManager::Clear(); });
    Tweens::MoveZ(t, 9, 1.0f);
    // The first frame clears the manager from inside a running callback, dropping the very tween
    // that made the call. The two later frames then update an empty manager.
    Step(STEP, 3);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

}  // namespace
