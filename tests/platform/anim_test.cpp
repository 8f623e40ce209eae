// Keyframed clips from files and the animator that plays them as offsets on a rest pose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempResourcesTest.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorOverrideController.h"
#include "platform/debug/Log.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Clips are written as JSON or built in memory, then sampled directly or played by an Animator on
// a small car with one body part. What the animator applies is an offset on each part's rest pose,
// so most expected positions are the rest pose plus the clip's value. MakeCar builds that car,
// Clip and Hold make the clips, and Frames or Advance moves time on. A play, a fade or a
// transition poses the parts from the current blend, and the tests check both the pose right after
// the call and the one some frames later.
const char* SLIDE = R"({"length": 1, "loop": false, "curves": [
  {"path": "", "property": "localPosition", "keys": [{"t": 0, "value": [-3, 0, 0]}, {"t": 1, "value": [0, 0, 0]}]},
  {"path": "Body", "property": "localEulerAngles", "smooth": true,
   "keys": [{"t": 0, "value": [0, 0, 10]}, {"t": 1, "value": [0, 0, 0]}]},
  {"path": "Nope/Part", "property": "localScale", "keys": [{"t": 0, "value": [1, 1, 1]}]}]})";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A clip that fails
// to parse comes back null, with the parser's message in the test output.
std::shared_ptr<AnimationClip> Clip(const std::string& text) {
    std::string error;
    auto clip = AnimationClip::Parse(text, "test.anim.json", error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// A looping clip that holds the root at one offset.
std::shared_ptr<AnimationClip> Hold(const char* property, const char* value) {
    // One key at time 0 gives the same value at every time, so any change seen in a test comes
    // from the blending. No path is given, which means the animator's own object.
    return Clip(std::string(R"({"length": 1, "loop": true, "curves": [{"property": ")") + property +
        R"(", "keys": [{"t": 0, "value": )" + value + "}]}]}");
}

float X(const AnimationCurve& c, float t) { return c.Evaluate(t).x; }

}  // namespace

class AnimTest : public TempResourcesTest {
protected:
    AnimTest() : TempResourcesTest("anim") {}
    // Steps of 1/30 s unless told otherwise, so 15 frames are half of a one-second clip.
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    // "Car" at (0, 0, 3) with "Body" one metre up and turned a quarter, and an animator on the car.
    Animator* MakeCar() {
        car = GameObject::Create("Car");
        body = GameObject::Create("Body", car->transform());
        // The animator wakes while car and body are still at their default poses. The tests expect
        // offsets on top of the poses set below, so the rest pose cannot be the one from waking.
        auto* animator = car->AddComponent<Animator>();
        // Placed after the animator woke, as the map does with a new car.
        car->transform()->SetLocalPosition(Vector3(0, 0, 3));
        body->transform()->SetLocalPosition(Vector3(0, 1, 0));
        body->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
        return animator;
    }
    FrameLoop loop{&scene};
    GameObject* car = nullptr;
    GameObject* body = nullptr;
};

// A clip is found by its path without the .anim.json ending, and a template refers to it the same
// way. The template gets the very same clip object, not a second copy.
TEST_F(AnimTest, ClipLoadsFromResourcesAndAnimatorFromATemplate) {
    Write("Anims/Slide.anim.json", SLIDE);
    std::string error;
    auto clip = Resources::Load<AnimationClip>("Anims/Slide", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    EXPECT_FALSE(clip->loop);
    // All three curves are kept, including the one for "Nope/Part": a clip knows nothing of the
    // objects it will move, so a path without a match is no loading error.
    ASSERT_EQ(clip->curves.size(), 3u);
    EXPECT_EQ(clip->curves[0].path, "");
    EXPECT_EQ(clip->curves[0].property, AnimProperty::LocalPosition);
    EXPECT_FALSE(clip->curves[0].smooth);
    EXPECT_EQ(clip->curves[1].path, "Body");
    EXPECT_EQ(clip->curves[1].property, AnimProperty::LocalEulerAngles);
    EXPECT_TRUE(clip->curves[1].smooth);
    EXPECT_EQ(clip->curves[2].property, AnimProperty::LocalScale);
    EXPECT_EQ(clip->curves[1].keys[0].value, Vector3(0, 0, 10));

    auto prefab = Prefab::FromText(R"({"name": "Car", "components": [{"type": "Animator", "defaultState": "Slide",
        "speed": 2, "states": [{"name": "Slide", "clip": "Anims/Slide"}, {"name": "Still", "clip": null}]}]})",
        "Car.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    auto* animator = prefab->root()->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->states.size(), 2u);
    EXPECT_EQ(animator->states[0].name, "Slide");
    EXPECT_EQ(animator->states[0].clip, clip) << "the clip comes from the resources cache";
    // A state may have a null clip on purpose, and that loads without complaint. A clip path that
    // cannot be found, as in the template further down, fails the whole template.
    EXPECT_FALSE(animator->states[1].clip);
    EXPECT_EQ(animator->defaultState, "Slide");
    EXPECT_FLOAT_EQ(animator->speed, 2.0f);

    EXPECT_FALSE(Prefab::FromText(R"({"name": "Car", "components": [{"type": "Animator",
        "states": [{"name": "Slide", "clip": "Anims/Missing"}]}]})",
        "Bad.prefab.json", error));
    EXPECT_NE(error.find("Anims/Missing"), std::string::npos) << error;
}

// Each text has one thing wrong. The error must name the file and the exact place in it, such as
// curves[0].keys[1].t, so that the author of a clip can find the mistake.
TEST_F(AnimTest, BadClipsNameTheFileAndTheKey) {
    // A key without faults, so that the cases using it fail only for the field they are about.
    const std::string key = R"({"t": 0, "value": [0, 0, 0]})";
    auto curve = [&](const std::string& fields) { return R"({"length": 1, "curves": [)" + fields + "]}"; };
    // Two of the cases look alike but fail at different stages: NaN is not JSON at all, so the
    // text does not parse, while 1e39 is valid JSON but larger than a float can hold (about
    // 3.4e38), so the value itself is refused.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"{\"length\": 1,", "not valid JSON"},
        {"[1, 2]", "expected an object"},
        {R"({"curves": []})", "\"length\": missing"},
        {R"({"length": 0, "curves": []})", "\"length\": expected a number of seconds above 0"},
        {R"({"length": 1, "loop": "yes", "curves": []})", "\"loop\": expected true or false"},
        {R"({"length": 1, "curves": [], "speed": 2})", "\"speed\": unknown key"},
        {R"({"length": 1})", "\"curves\": missing"},
        {R"({"length": 1, "curves": {}})", "\"curves\": expected a list"},
        {curve("3"), "\"curves[0]\": expected an object"},
        {curve(R"({"keys": [)" + key + "]}"), "\"curves[0].property\": missing"},
        {curve(R"({"property": "colour", "keys": [)" + key + "]}"), "\"curves[0].property\": expected \"localPosition\""},
        {curve(R"({"property": "localScale", "path": 3, "keys": [)" + key + "]}"), "\"curves[0].path\": expected a path"},
        {curve(R"({"property": "localScale", "smooth": 1, "keys": [)" + key + "]}"),
            "\"curves[0].smooth\": expected true or false"},
        {curve(R"({"property": "localScale", "ease": 1, "keys": [)" + key + "]}"), "\"curves[0].ease\": unknown key"},
        {curve(R"({"property": "localScale"})"), "\"curves[0].keys\": missing"},
        {curve(R"({"property": "localScale", "keys": []})"), "\"curves[0].keys\": expected a list of at least one"},
        {curve(R"({"property": "localScale", "keys": [{"value": [0, 0, 0]}]})"), "\"curves[0].keys[0].t\": expected a time"},
        {curve(R"({"property": "localScale", "keys": [{"t": 1.5, "value": [0, 0, 0]}]})"),
            "\"curves[0].keys[0].t\": expected a time from 0 to the length"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0.5, "value": [0, 0, 0]}, {"t": 0.5, "value": [1, 1, 1]}]})"),
            "\"curves[0].keys[1].t\": times must increase"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, 0]}]})"),
            "\"curves[0].keys[0].value\": expected [x, y, z]"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, "a", 0]}]})"),
            "\"curves[0].keys[0].value\": expected [x, y, z]"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, 0, 0], "in": 1}]})"),
            "\"curves[0].keys[0].in\": unknown key"},
        {curve(R"({"property": "localScale", "keys": [)" + key + R"(]}, {"path": "", "property": "localScale", "keys": [)" + key +
             "]}"),
            "\"curves[1]\": a second curve for \"\" localScale"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, NaN, 0]}]})"), "not valid JSON"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, 1e39, 0]}]})"),
            "\"curves[0].keys[0].value\": expected [x, y, z]"},
        {curve(R"({"property": "localRotation", "keys": [{"t": 0, "value": [0, 0, 0, 0]}]})"),
            "\"curves[0].keys[0].value\": expected"},
        {curve(R"({"property": "localPosition", "keys": [{"t": 0, "value": [0, 0, 0, 1]}]})"),
            "\"curves[0].keys[0].value\": expected [x, y, z]: four numbers are for localRotation"},
        {curve(R"({"property": "localRotation", "interpolation": "cubic", "keys": [)" + key + "]}"),
            "\"curves[0].interpolation\": expected \"linear\", \"step\" or \"smooth\""},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new name for each case keeps a cached result of an earlier one out of the way and lets
        // the error be matched to its own file.
        std::string name = "Bad" + std::to_string(index++);
        Write("Anims/" + name + ".anim.json", c.text);
        std::string error;
        EXPECT_FALSE(Resources::Load<AnimationClip>("Anims/" + name, &error)) << c.text;
        EXPECT_NE(error.find(name + ".anim.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n -> " << error;
    }
}

// Curves hold their first and last values outside their keys. Clips decide what happens beyond
// their length: a looping one wraps the time, any other holds its end.
TEST_F(AnimTest, SamplingInterpolatesAndHoldsOrLoopsAtTheEnd) {
    AnimationCurve line;
    // The last two keys differ only in x. At 1.5 s a straight line gives 10 + 0.5 * 20 = 20.
    line.keys = {{0, Vector3(0, 0, 0)}, {1, Vector3(10, 20, -10)}, {2, Vector3(30, 20, -10)}};
    EXPECT_EQ(line.Evaluate(0.25f), Vector3(2.5f, 5, -2.5f));
    EXPECT_FLOAT_EQ(X(line, 1.5f), 20.0f);
    EXPECT_FLOAT_EQ(X(line, -1.0f), 0.0f) << "before the first key: the first value";
    EXPECT_FLOAT_EQ(X(line, 9.0f), 30.0f) << "after the last key: the last value";

    AnimationCurve smooth = line;
    smooth.smooth = true;
    // Zero tangent at the first key, (30 - 0) / 2 = 15 per second at the middle one.
    EXPECT_FLOAT_EQ(X(smooth, 0.5f), 10 * 0.5f + 15 * -0.125f);
    // A cubic Hermite curve at a quarter of the segment: the end value weighs 3 * 0.0625 - 2 *
    // 0.015625 = 0.15625 and the end tangent 0.015625 - 0.0625. The result is 1.5625 - 0.703125,
    // about 0.86, well behind the 2.5 of a straight line.
    EXPECT_FLOAT_EQ(X(smooth, 0.25f), 10 * 0.15625f + 15 * (0.015625f - 0.0625f));
    EXPECT_FLOAT_EQ(X(smooth, 1.0f), 10.0f) << "the curve passes through its keys";
    EXPECT_NEAR(smooth.Evaluate(1.999f).x, 30.0f, 1e-3f) << "eases into the last key";
    AnimationCurve bump;
    bump.smooth = true;
    // The neighbours of the middle key are equal, so its tangent is (0 - 0) / 2 = 0 and the curve
    // does not overshoot the peak.
    bump.keys = {{0, Vector3::zero()}, {1, Vector3::one()}, {2, Vector3::zero()}};
    EXPECT_FLOAT_EQ(X(bump, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(X(bump, 1.25f), 1.0f - 0.15625f) << "a flat top at a peak";

    AnimationClip clip;
    clip.length = 2.0f;
    clip.curves = {line};
    std::vector<Vector3> offsets;
    // The list gets one entry for each curve, in the clip's order. At 5 s of a 2 s clip the time
    // is held at 2 s, which gives 30.
    clip.Sample(5.0f, offsets);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_FLOAT_EQ(offsets[0].x, 30.0f) << "a clip that does not loop holds its last frame";
    clip.Sample(-1.0f, offsets);
    EXPECT_FLOAT_EQ(offsets[0].x, 0.0f);
    clip.loop = true;
    clip.Sample(4.5f, offsets);
    EXPECT_FLOAT_EQ(offsets[0].x, 5.0f) << "4.5 s into a 2 s loop is 0.5 s";
    // A plain remainder of -0.5 would stay negative and give the first key's value. Wrapped into
    // the loop it becomes 1.5 s, and with it 20.
    clip.Sample(-0.5f, offsets);
    EXPECT_FLOAT_EQ(offsets[0].x, 20.0f) << "negative times wrap too";
}

// The position offset is added to the rest position: (0, 0, 3) with (-3, 0, 0) gives (-3, 0, 3) at
// the start. The curve for "Nope/Part" finds no object and must not disturb the others.
TEST_F(AnimTest, APlayedStateMovesTheObjectAndItsPartsOnTopOfTheirRestPose) {
    Animator* animator = MakeCar();
    animator->states = {{"Slide", Clip(SLIDE)}};
    EXPECT_FALSE(animator->IsPlaying());
    animator->Play("Slide");
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_TRUE(animator->IsPlaying());
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-3, 0, 3)) << "the first frame is posed at once";

    Frames(15);  // 0.5 s
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-1.5f, 0, 3));
    EXPECT_EQ(body->transform()->localPosition(), Vector3(0, 1, 0)) << "only animated properties change";
    // The body's curve eases from 10 degrees to 0 with flat ends, so its middle is exactly 5,
    // turned on top of the 90 degrees at rest.
    Quaternion expected = Quaternion::Euler(0, 90, 5);
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), expected), 0.0f, 0.05f);

    // Now 45 frames, or 1.5 s, into a one-second clip that does not loop: the time stays at the
    // end and the state stays current, although nothing plays any more.
    Frames(30);
    EXPECT_FALSE(animator->IsPlaying()) << "done";
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 0, 3));
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.01f);

    // The first play had nothing to blend from and posed the clip at once. This one fades from the
    // held last frame, so the car stays where it is although the clip's first key is at -3.
    animator->Play("Slide");
    EXPECT_TRUE(animator->IsPlaying()) << "playing again restarts it";
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.0f);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 0, 3)) << "blended from the held pose, no jump";
}

// During a fade each property moves from its blended offset to the new state's value. A property
// the new state does not animate fades back to its rest value.
TEST_F(AnimTest, SwitchingStatesCrossFadesTheOffsets) {
    Animator* animator = MakeCar();
    // Scale offsets are added, not multiplied: (0, 1, 0) on a scale of 1 gives (1, 2, 1) in full
    // and (1, 1.5, 1) halfway.
    animator->states = {{"Left", Hold("localPosition", "[-2, 0, 0]")}, {"Up", Hold("localScale", "[0, 1, 0]")}};
    animator->Play("Left");
    Frames(3);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-2, 0, 3));

    animator->Play("Up");
    EXPECT_EQ(animator->currentState(), "Up");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-2, 0, 3)) << "no jump at the switch";
    // Three steps of a sixth of the fade reach its middle whatever the length of CROSS_FADE.
    Frames(3, Animator::CROSS_FADE / 6);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-1, 0, 3)) << "halfway through the fade";
    EXPECT_EQ(car->transform()->localScale(), Vector3(1, 1.5f, 1));

    // A switch during a fade starts from where the blend is, not from either state.
    animator->Play("Left");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-1, 0, 3));
    EXPECT_EQ(car->transform()->localScale(), Vector3(1, 1.5f, 1));
    // Four steps of a third go past the end of the fade, so only "Left" remains and the scale is
    // back at 1.
    Frames(4, Animator::CROSS_FADE / 3);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-2, 0, 3));
    EXPECT_EQ(car->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(AnimTest, AnUnknownStateWarnsAndKeepsTheCurrentOne) {
    Animator* animator = MakeCar();
    animator->states = {{"Slide", Clip(SLIDE)}};
    std::vector<std::string> warnings;
    // Collects warnings only, so other log lines cannot upset the count below.
    int id = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    animator->Play("Slide");
    Frames(6);
    float before = animator->normalizedTime();
    animator->Play("Crash");
    // Removed before the first ASSERT, which may leave the test early: the listener refers to a
    // local list that would then be gone.
    Debug::RemoveListener(id);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"Crash\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"Car\""), std::string::npos) << warnings[0];
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), before) << "not restarted";
    EXPECT_TRUE(animator->IsPlaying());
}

// Disabling puts each animated part back to its rest pose, but only while it is still under the
// animator. A part that has come off must keep the place it has been given since.
TEST_F(AnimTest, DisablingRestoresTheRestPoseAndATornOffPartIsLetGo) {
    Animator* animator = MakeCar();
    GameObject* hood = GameObject::Create("Hood", body->transform());
    hood->transform()->SetLocalPosition(Vector3(0, 0, 1));
    animator->states = {{"Slide", Clip(SLIDE)}, {"Lift", Hold("localPosition", "[0, 0.5, 0]")}};
    // Hold makes a curve for the animator's own object. It is pointed at the hood here, before the
    // state is first played.
    animator->states[1].clip->curves[0].path = "Body/Hood";
    animator->Play("Slide");
    Frames(10);
    animator->SetEnabled(false);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 0, 3));
    EXPECT_EQ(body->transform()->localRotation(), Quaternion::Euler(0, 90, 0));
    Frames(5);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 0, 3)) << "a disabled animator moves nothing";

    // Moved while disabled: the next play starts from the new place.
    car->transform()->SetLocalPosition(Vector3(1, 0, 0));
    animator->SetEnabled(true);
    animator->Play("Lift");
    // The hood's rest position (0, 0, 1) plus the offset (0, 0.5, 0).
    EXPECT_EQ(hood->transform()->localPosition(), Vector3(0, 0.5f, 1));
    // The rest pose is taken anew after the animator was disabled. With the old one the car would
    // go back to (0, 0, 3).
    EXPECT_EQ(car->transform()->localPosition(), Vector3(1, 0, 0));

    // Without keeping the world position, so the hood's local values carry over and are then
    // replaced by a place of its own.
    hood->transform()->SetParent(nullptr, false);  // torn off
    hood->transform()->SetLocalPosition(Vector3(5, 5, 5));
    Frames(3);
    EXPECT_EQ(hood->transform()->localPosition(), Vector3(5, 5, 5));
    // Switching the car off also disables its animator, which restores the rest pose of its parts.
    car->SetActive(false);
    EXPECT_EQ(hood->transform()->localPosition(), Vector3(5, 5, 5)) << "not put back: it is no longer a part";
}

TEST_F(AnimTest, DefaultStateSpeedAndParameters) {
    Animator* animator = MakeCar();
    animator->states = {{"Slide", Clip(SLIDE)}};
    animator->defaultState = "Slide";
    animator->speed = 2.0f;
    // The default state does not play yet: it starts with the first frame, not when the field is
    // set.
    EXPECT_EQ(animator->currentState(), "");
    Frames(3);  // Start, then three frames of 1/30 s at double speed
    EXPECT_EQ(animator->currentState(), "Slide");
    // Three frames are 0.1 s, doubled by the speed to 0.2 s of a one-second clip.
    EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-4f);

    // A trigger stays set until something consumes or resets it. A bool keeps its value until it
    // is changed, and one that was never set reads as false.
    animator->SetTrigger("Hit");
    EXPECT_TRUE(animator->ConsumeTrigger("Hit"));
    EXPECT_FALSE(animator->ConsumeTrigger("Hit")) << "a trigger is consumed once";
    animator->SetTrigger("Hit");
    animator->ResetTrigger("Hit");
    EXPECT_FALSE(animator->ConsumeTrigger("Hit"));
    EXPECT_FALSE(animator->GetBool("Broken"));
    animator->SetBool("Broken", true);
    EXPECT_TRUE(animator->GetBool("Broken"));
    animator->SetBool("Broken", false);
    EXPECT_FALSE(animator->GetBool("Broken"));
}

namespace {

// Takes keys as Euler angles in degrees and stores them as quaternions. The vector value of each
// key stays zero, as a rotation curve is read through EvaluateRotation.
AnimationCurve Turns(AnimInterpolation mode, std::vector<std::pair<float, Vector3>> keys) {
    AnimationCurve c;
    c.property = AnimProperty::LocalRotation;
    c.interpolation = mode;
    for (auto& [t, euler] : keys) c.keys.push_back({t, Vector3::zero(), Quaternion::Euler(euler)});
    return c;
}

// A rig-like pair: "Arm" under the animator's object, turned a quarter at rest.
struct Rig {
    GameObject* root;
    GameObject* arm;
};

}  // namespace

TEST_F(AnimTest, RotationCurvesSlerpStepAndSmoothThroughTheirKeys) {
    // The keys turn about z to 0, 90 and 30 degrees at 0, 1 and 2 s. Halfway through the second
    // segment the straight way is at 90 - 30 = 60.
    struct Case {
        AnimInterpolation mode;
        float t;
        float expectedZ;  // degrees about +Z
        const char* what;
    } cases[] = {
        {AnimInterpolation::Linear, 0.25f, 22.5f, "a quarter of the way round"},
        {AnimInterpolation::Linear, 1.5f, 60.0f, "halfway through the second segment"},
        {AnimInterpolation::Step, 0.99f, 0.0f, "a step holds its key"},
        {AnimInterpolation::Step, 1.0f, 90.0f, "and jumps at the next"},
        {AnimInterpolation::Smooth, 1.0f, 90.0f, "smooth passes through the keys"},
        {AnimInterpolation::Linear, -1.0f, 0.0f, "before the first key"},
        {AnimInterpolation::Smooth, 5.0f, 30.0f, "after the last key"},
    };
    for (const Case& c : cases) {
        AnimationCurve curve = Turns(c.mode, {{0, {0, 0, 0}}, {1, {0, 0, 90}}, {2, {0, 0, 30}}});
        Quaternion q = curve.EvaluateRotation(c.t);
        EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(0, 0, c.expectedZ)), 0.0f, 0.05f) << c.what;
    }
    // Smooth eases out of the first key: slower than the straight slerp early on.
    AnimationCurve smooth = Turns(AnimInterpolation::Smooth, {{0, {0, 0, 0}}, {1, {0, 0, 90}}});
    // The straight turn is at 9 degrees after 0.1 s. With flat ends the eased share is 3 * 0.01 -
    // 2 * 0.001 = 0.028, or about 2.5 degrees, well below the limit of 4.5.
    EXPECT_LT(Quaternion::Angle(smooth.EvaluateRotation(0.1f), Quaternion::identity()), 9.0f * 0.5f);
    // The short way round: from 170 to -170 degrees is 20 degrees through 180, not 340 through 0.
    AnimationCurve wrap = Turns(AnimInterpolation::Linear, {{0, {0, 170, 0}}, {1, {0, -170, 0}}});
    EXPECT_NEAR(Quaternion::Angle(wrap.EvaluateRotation(0.5f), Quaternion::Euler(0, 180, 0)), 0.0f, 0.05f);

    AnimationClip clip;
    clip.length = 2.0f;
    clip.loop = true;
    clip.curves = {Turns(AnimInterpolation::Linear, {{0, {0, 0, 0}}, {1, {0, 0, 90}}, {2, {0, 0, 0}}})};
    std::vector<Vector3> offsets;
    std::vector<Quaternion> turns;
    // This form also fills a list of turns, indexed like the clip's curves: the first curve is a
    // rotation, so its result is in turns[0].
    clip.Sample(4.5f, offsets, turns);
    EXPECT_NEAR(Quaternion::Angle(turns[0], Quaternion::Euler(0, 0, 45)), 0.0f, 0.05f) << "looped to 0.5 s";
}

// A rotation offset is multiplied onto the right of the rest rotation, which makes it a turn about
// the body's own axes. Multiplied the other way round, it would lean about the parent's.
TEST_F(AnimTest, RotationOffsetsTurnAfterTheRestPoseAndCrossFadeAlongTheSphere) {
    Animator* animator = MakeCar();  // Body turned 90 degrees about Y at rest
    auto clip = std::make_shared<AnimationClip>();
    clip->loop = true;
    clip->curves = {Turns(AnimInterpolation::Linear, {{0, {0, 0, 40}}})};
    clip->curves[0].path = "Body";
    auto still = std::make_shared<AnimationClip>();
    // This clip has no curves, so fading to it means fading back to the rest pose.
    still->loop = true;
    animator->states = {{"Lean", clip}, {"Still", still}};
    animator->Play("Lean", 0, 0.0f);
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(0, 0, 40)),
        0.0f, 0.05f)
        << "rest rotation, then the clip's turn in the body's own frame";
    animator->CrossFade("Still", 0.2f);
    // Moves the animator by itself, without the frame loop: 0.1 s is exactly half of the 0.2 s
    // fade.
    animator->Advance(0.1f);
    EXPECT_NEAR(animator->blendWeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(0, 0, 20)),
        0.0f, 0.05f)
        << "half the turn at half the fade";
    animator->Advance(0.1f);
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.05f);
}

// The start time is a share of the clip's length, so 0.5 begins in the middle, where the slide is
// at -1.5. Layer 0 and -1 are accepted; asking for layer 1 gives one warning and leaves the
// playing state alone.
TEST_F(AnimTest, StatesStartAtANormalizedTimeOnLayerZero) {
    Animator* animator = MakeCar();
    animator->states = {{"Slide", Clip(SLIDE)}};
    animator->Play("Slide", 0, 0.5f);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-5f);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-1.5f, 0, 3)) << "posed half way at once";
    std::vector<std::string> warnings;
    int id = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    animator->Play("Slide", 1, 0.0f);
    Debug::RemoveListener(id);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("layer 1"), std::string::npos) << warnings[0];
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-5f) << "nothing restarted";
    animator->Play("Slide", -1, 0.25f);
    EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-5f) << "-1 is the default layer";
}

// Walks through the ways a transition can be taken: by trigger, by the clip playing through, by a
// bool from any state, and by that bool being cleared. One transition at most is taken per frame.
TEST_F(AnimTest, TransitionsFollowTriggersBoolsAndExitTimes) {
    Animator* animator = MakeCar();
    auto idle = Hold("localPosition", "[0, 1, 0]");
    auto action = Clip(R"({"length": 0.5, "curves": [{"property": "localPosition", "keys": [{"t": 0, "value": [0, 2, 0]}]}]})");
    auto wave = Hold("localPosition", "[0, 3, 0]");
    animator->states = {{"idle", idle}, {"action", action}, {"giveMoney", wave}};
    // The fields are, in order, the state it leaves, the state it enters, a trigger, conditions on
    // bools, an exit time as a share of the clip (-1 for none) and the fade in seconds. An empty
    // first name stands for any state.
    AnimatorTransition toAction{"idle", "action", "action", {}, -1.0f, 0.1f};
    AnimatorTransition back{"action", "idle", "", {}, 1.0f, 0.1f};
    AnimatorTransition pay{"", "giveMoney", "", {{"giveMoney", true}}, -1.0f, 0.2f};
    AnimatorTransition paid{"giveMoney", "idle", "", {{"giveMoney", false}}, -1.0f, 0.2f};
    AnimatorTransition never{"idle", "action", "", {}, -1.0f, 0.1f};
    // The transition without a condition comes first in the list, ahead of the one with the
    // trigger, so taking it by mistake would show at once in the idle check below.
    animator->transitions = {never, toAction, back, pay, paid};
    animator->Play("idle");
    Frames(2);
    EXPECT_EQ(animator->currentState(), "idle") << "a transition with no condition is never taken";

    animator->SetTrigger("action");
    Frames(1);
    EXPECT_EQ(animator->currentState(), "action");
    EXPECT_FALSE(animator->IsTriggerSet("action")) << "the transition used the trigger up";
    Frames(14);  // 0.467 s of a 0.5 s clip
    EXPECT_EQ(animator->currentState(), "action");
    // 16 frames are 0.533 s, past the 0.5 s clip, so the exit time of 1 has been reached.
    Frames(2);
    EXPECT_EQ(animator->currentState(), "idle") << "back once the clip has played through";
    Frames(5);  // the fade back to idle ends

    animator->SetBool("giveMoney", true);
    Frames(1);
    EXPECT_EQ(animator->currentState(), "giveMoney") << "from any state";
    // The frame that takes the transition only starts the fade. The next three frames bring it to
    // half, and y from 1 to 2.
    EXPECT_FLOAT_EQ(animator->blendWeight(), 0.0f);
    Frames(3);  // 0.1 s of a 0.2 s fade from y = 1 to y = 3
    EXPECT_NEAR(animator->blendWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(car->transform()->localPosition().y, 2.0f, 1e-3f);
    // The bool is still true in all these frames. Were the transition taken again each time, the
    // fade would keep restarting and y would not settle at 3.
    Frames(10);
    EXPECT_EQ(animator->currentState(), "giveMoney") << "a from-any transition does not restart its own state";
    EXPECT_NEAR(car->transform()->localPosition().y, 3.0f, 1e-4f);
    animator->SetTrigger("action");  // waits: no transition from here uses it
    animator->SetBool("giveMoney", false);
    // This frame goes to the transition that waits for the bool to be false. The trigger set above
    // stays set through it and is used in the next frame, from idle.
    Frames(1);
    EXPECT_EQ(animator->currentState(), "idle");
    Frames(1);
    EXPECT_EQ(animator->currentState(), "action") << "the waiting trigger fires once idle";
}

// Replacement goes by the name of the clip, not of the state: "cheer" has no clip of its own name,
// but it plays the one called "action" and so changes along with that state.
TEST_F(AnimTest, AnOverrideControllerReplacesClipsByName) {
    Animator* animator = MakeCar();
    auto idle = Hold("localPosition", "[0, 1, 0]");
    idle->name = "idle";
    auto dance = Hold("localPosition", "[0, 5, 0]");
    dance->name = "dance2";
    auto shared = Hold("localPosition", "[0, 7, 0]");
    shared->name = "action";
    // Two states share one clip, which makes three states but only two clips.
    animator->states = {{"idle", idle}, {"action", shared}, {"cheer", shared}};
    auto wrapped = animator->runtimeAnimatorController();
    auto over = std::make_shared<AnimatorOverrideController>(wrapped);
    animator->SetRuntimeAnimatorController(over);
    EXPECT_FALSE(over->SetClip("dance2", idle)) << "no state plays a clip of that name";
    EXPECT_TRUE(over->SetClip("action", dance));
    EXPECT_EQ(over->GetClip("action"), dance);
    EXPECT_EQ(over->GetClip("idle"), idle) << "a slot not replaced plays its own clip";
    animator->Play("cheer");
    EXPECT_EQ(animator->currentClip(), dance) << "every state that used the clip";
    EXPECT_EQ(animator->currentClip()->name, "dance2");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 5, 3));
    EXPECT_EQ(wrapped->ClipOf(*wrapped->FindState("cheer")), shared) << "the wrapped controller is unchanged";
    // Setting null takes the replacement away, and the next play uses the original clip again.
    over->SetClip("action", nullptr);
    animator->Play("cheer");
    EXPECT_EQ(animator->currentClip(), shared);
    // The shared clip counts once, although two states use it.
    EXPECT_EQ(over->animationClips().size(), 2u);
}

// The name is the file's own, without folders and without the .anim.json ending. With
// keepPoseOnDisable the parts stay as they were posed, where otherwise disabling returns them to
// rest.
TEST_F(AnimTest, AClipIsNamedAfterItsFileAndAnAnimatorMayKeepItsPoseWhenDisabled) {
    Write("Animations/Idles/idle3.anim.json", R"({"length": 1, "loop": true, "curves": [
      {"path": "Body", "property": "localRotation", "keys": [{"t": 0, "value": [0, 0, 30]}]}]})");
    std::string error;
    auto clip = Resources::Load<AnimationClip>("Animations/Idles/idle3", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, "idle3");
    Animator* animator = MakeCar();
    animator->keepPoseOnDisable = true;
    animator->states = {{"idle", clip}};
    animator->Play("idle");
    // Read directly after the play, as the first frame is posed at once. The clip has a single
    // key, so the body leans by the same 30 degrees at any time.
    Quaternion posed = body->transform()->localRotation();
    animator->SetEnabled(false);
    EXPECT_EQ(body->transform()->localRotation(), posed) << "limp, as it was";
    // The pose also has to last while frames go by, not just at the moment of disabling.
    Frames(3);
    EXPECT_EQ(body->transform()->localRotation(), posed);
}

}  // namespace platform
