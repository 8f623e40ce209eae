// Keyframed clips from files and the animator that plays them as offsets on a rest pose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempResourcesTest.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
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

const char* SLIDE = R"({"length": 1, "loop": false, "curves": [
  {"path": "", "property": "localPosition", "keys": [{"t": 0, "value": [-3, 0, 0]}, {"t": 1, "value": [0, 0, 0]}]},
  {"path": "Body", "property": "localEulerAngles", "smooth": true,
   "keys": [{"t": 0, "value": [0, 0, 10]}, {"t": 1, "value": [0, 0, 0]}]},
  {"path": "Nope/Part", "property": "localScale", "keys": [{"t": 0, "value": [1, 1, 1]}]}]})";

std::shared_ptr<AnimationClip> Clip(const std::string& text) {
    std::string error;
    auto clip = AnimationClip::Parse(text, "test.anim.json", error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// A looping clip that holds the root at one offset.
std::shared_ptr<AnimationClip> Hold(const char* property, const char* value) {
    return Clip(std::string(R"({"length": 1, "loop": true, "curves": [{"property": ")") + property +
                R"(", "keys": [{"t": 0, "value": )" + value + "}]}]}");
}

float X(const AnimationCurve& c, float t) { return c.Evaluate(t).x; }

}  // namespace

class AnimTest : public TempResourcesTest {
protected:
    AnimTest() : TempResourcesTest("anim") {}
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    // "Car" at (0, 0, 3) with "Body" one metre up and turned a quarter, and an animator on the car.
    Animator* MakeCar() {
        car = GameObject::Create("Car");
        body = GameObject::Create("Body", car->transform());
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

TEST_F(AnimTest, ClipLoadsFromResourcesAndAnimatorFromATemplate) {
    Write("Anims/Slide.anim.json", SLIDE);
    std::string error;
    auto clip = Resources::Load<AnimationClip>("Anims/Slide", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    EXPECT_FALSE(clip->loop);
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
    EXPECT_FALSE(animator->states[1].clip);
    EXPECT_EQ(animator->defaultState, "Slide");
    EXPECT_FLOAT_EQ(animator->speed, 2.0f);

    EXPECT_FALSE(Prefab::FromText(R"({"name": "Car", "components": [{"type": "Animator",
        "states": [{"name": "Slide", "clip": "Anims/Missing"}]}]})", "Bad.prefab.json", error));
    EXPECT_NE(error.find("Anims/Missing"), std::string::npos) << error;
}

TEST_F(AnimTest, BadClipsNameTheFileAndTheKey) {
    const std::string key = R"({"t": 0, "value": [0, 0, 0]})";
    auto curve = [&](const std::string& fields) {
        return R"({"length": 1, "curves": [)" + fields + "]}";
    };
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
        {curve(R"({"property": "localScale", "smooth": 1, "keys": [)" + key + "]}"), "\"curves[0].smooth\": expected true or false"},
        {curve(R"({"property": "localScale", "ease": 1, "keys": [)" + key + "]}"), "\"curves[0].ease\": unknown key"},
        {curve(R"({"property": "localScale"})"), "\"curves[0].keys\": missing"},
        {curve(R"({"property": "localScale", "keys": []})"), "\"curves[0].keys\": expected a list of at least one"},
        {curve(R"({"property": "localScale", "keys": [{"value": [0, 0, 0]}]})"), "\"curves[0].keys[0].t\": expected a time"},
        {curve(R"({"property": "localScale", "keys": [{"t": 1.5, "value": [0, 0, 0]}]})"), "\"curves[0].keys[0].t\": expected a time from 0 to the length"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0.5, "value": [0, 0, 0]}, {"t": 0.5, "value": [1, 1, 1]}]})"),
         "\"curves[0].keys[1].t\": times must increase"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, 0]}]})"), "\"curves[0].keys[0].value\": expected [x, y, z]"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, "a", 0]}]})"), "\"curves[0].keys[0].value\": expected [x, y, z]"},
        {curve(R"({"property": "localScale", "keys": [{"t": 0, "value": [0, 0, 0], "in": 1}]})"), "\"curves[0].keys[0].in\": unknown key"},
        {curve(R"({"property": "localScale", "keys": [)" + key + R"(]}, {"path": "", "property": "localScale", "keys": [)" + key + "]}"),
         "\"curves[1]\": a second curve for \"\" localScale"},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string name = "Bad" + std::to_string(index++);
        Write("Anims/" + name + ".anim.json", c.text);
        std::string error;
        EXPECT_FALSE(Resources::Load<AnimationClip>("Anims/" + name, &error)) << c.text;
        EXPECT_NE(error.find(name + ".anim.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n -> " << error;
    }
}

TEST_F(AnimTest, SamplingInterpolatesAndHoldsOrLoopsAtTheEnd) {
    AnimationCurve line;
    line.keys = {{0, Vector3(0, 0, 0)}, {1, Vector3(10, 20, -10)}, {2, Vector3(30, 20, -10)}};
    EXPECT_EQ(line.Evaluate(0.25f), Vector3(2.5f, 5, -2.5f));
    EXPECT_FLOAT_EQ(X(line, 1.5f), 20.0f);
    EXPECT_FLOAT_EQ(X(line, -1.0f), 0.0f) << "before the first key: the first value";
    EXPECT_FLOAT_EQ(X(line, 9.0f), 30.0f) << "after the last key: the last value";

    AnimationCurve smooth = line;
    smooth.smooth = true;
    // Zero tangent at the first key, (30 - 0) / 2 = 15 per second at the middle one.
    EXPECT_FLOAT_EQ(X(smooth, 0.5f), 10 * 0.5f + 15 * -0.125f);
    EXPECT_FLOAT_EQ(X(smooth, 0.25f), 10 * 0.15625f + 15 * (0.015625f - 0.0625f));
    EXPECT_FLOAT_EQ(X(smooth, 1.0f), 10.0f) << "the curve passes through its keys";
    EXPECT_NEAR(smooth.Evaluate(1.999f).x, 30.0f, 1e-3f) << "eases into the last key";
    AnimationCurve bump;
    bump.smooth = true;
    bump.keys = {{0, Vector3::zero()}, {1, Vector3::one()}, {2, Vector3::zero()}};
    EXPECT_FLOAT_EQ(X(bump, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(X(bump, 1.25f), 1.0f - 0.15625f) << "a flat top at a peak";

    AnimationClip clip;
    clip.length = 2.0f;
    clip.curves = {line};
    std::vector<Vector3> offsets;
    clip.Sample(5.0f, offsets);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_FLOAT_EQ(offsets[0].x, 30.0f) << "a clip that does not loop holds its last frame";
    clip.Sample(-1.0f, offsets);
    EXPECT_FLOAT_EQ(offsets[0].x, 0.0f);
    clip.loop = true;
    clip.Sample(4.5f, offsets);
    EXPECT_FLOAT_EQ(offsets[0].x, 5.0f) << "4.5 s into a 2 s loop is 0.5 s";
    clip.Sample(-0.5f, offsets);
    EXPECT_FLOAT_EQ(offsets[0].x, 20.0f) << "negative times wrap too";
}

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
    Quaternion expected = Quaternion::Euler(0, 90, 5);
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), expected), 0.0f, 0.05f);

    Frames(30);
    EXPECT_FALSE(animator->IsPlaying()) << "done";
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 0, 3));
    EXPECT_NEAR(Quaternion::Angle(body->transform()->localRotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.01f);

    animator->Play("Slide");
    EXPECT_TRUE(animator->IsPlaying()) << "playing again restarts it";
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.0f);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(0, 0, 3)) << "blended from the held pose, no jump";
}

TEST_F(AnimTest, SwitchingStatesCrossFadesTheOffsets) {
    Animator* animator = MakeCar();
    animator->states = {{"Left", Hold("localPosition", "[-2, 0, 0]")}, {"Up", Hold("localScale", "[0, 1, 0]")}};
    animator->Play("Left");
    Frames(3);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-2, 0, 3));

    animator->Play("Up");
    EXPECT_EQ(animator->currentState(), "Up");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-2, 0, 3)) << "no jump at the switch";
    Frames(3, Animator::CROSS_FADE / 6);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-1, 0, 3)) << "halfway through the fade";
    EXPECT_EQ(car->transform()->localScale(), Vector3(1, 1.5f, 1));

    // A switch during a fade starts from where the blend is, not from either state.
    animator->Play("Left");
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-1, 0, 3));
    EXPECT_EQ(car->transform()->localScale(), Vector3(1, 1.5f, 1));
    Frames(4, Animator::CROSS_FADE / 3);
    EXPECT_EQ(car->transform()->localPosition(), Vector3(-2, 0, 3));
    EXPECT_EQ(car->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(AnimTest, AnUnknownStateWarnsAndKeepsTheCurrentOne) {
    Animator* animator = MakeCar();
    animator->states = {{"Slide", Clip(SLIDE)}};
    std::vector<std::string> warnings;
    int id = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    animator->Play("Slide");
    Frames(6);
    float before = animator->normalizedTime();
    animator->Play("Crash");
    Debug::RemoveListener(id);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"Crash\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"Car\""), std::string::npos) << warnings[0];
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), before) << "not restarted";
    EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(AnimTest, DisablingRestoresTheRestPoseAndATornOffPartIsLetGo) {
    Animator* animator = MakeCar();
    GameObject* hood = GameObject::Create("Hood", body->transform());
    hood->transform()->SetLocalPosition(Vector3(0, 0, 1));
    animator->states = {{"Slide", Clip(SLIDE)},
                        {"Lift", Hold("localPosition", "[0, 0.5, 0]")}};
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
    EXPECT_EQ(hood->transform()->localPosition(), Vector3(0, 0.5f, 1));
    EXPECT_EQ(car->transform()->localPosition(), Vector3(1, 0, 0));

    hood->transform()->SetParent(nullptr, false);  // torn off
    hood->transform()->SetLocalPosition(Vector3(5, 5, 5));
    Frames(3);
    EXPECT_EQ(hood->transform()->localPosition(), Vector3(5, 5, 5));
    car->SetActive(false);
    EXPECT_EQ(hood->transform()->localPosition(), Vector3(5, 5, 5)) << "not put back: it is no longer a part";
}

TEST_F(AnimTest, DefaultStateSpeedAndParameters) {
    Animator* animator = MakeCar();
    animator->states = {{"Slide", Clip(SLIDE)}};
    animator->defaultState = "Slide";
    animator->speed = 2.0f;
    EXPECT_EQ(animator->currentState(), "");
    Frames(3);  // Start, then three frames of 1/30 s at double speed
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-4f);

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

}  // namespace platform
