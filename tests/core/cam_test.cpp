// The game camera: rig moves, lens shakes and the background flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Cam.h"
#include "core/QXBehaviour.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace Tavrin {
using namespace platform;

namespace {
// Compares channel by channel, alpha included, with a strict absolute tolerance, so rounding in a
// colour tween does not fail a check.
bool Near(const Color& a, const Color& b, float eps = 1e-4f) {
    return std::abs(a.r - b.r) < eps && std::abs(a.g - b.g) < eps && std::abs(a.b - b.b) < eps && std::abs(a.a - b.a) < eps;
}
}  // namespace

// Builds a root at x = 10, the rig carrying Cam below it and the lens below the rig, so a rig move
// and a lens shake can be told apart: one shows in the rig's world position, the other in the
// lens's local position.
class CamTest : public ::testing::Test {
protected:
    // Not zero, so a shake that ended at the local origin instead of the lens's own resting place
    // would be caught.
    const Vector3 REST{0.0f, 0.5f, 0.2f};
    const Color SKY{0.2f, 0.4f, 0.8f, 1.0f};

    void SetUp() override {
        Time::Reset();
        // Fixes the random sequence so each run of a test shakes the same way.
        Random::InitState(11);
        TweenManager::Clear();
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(&scene);
        GameObject* root = GameObject::Create("Game");
        root->transform()->SetPosition(Vector3(10, 0, 0));
        GameObject* rig = GameObject::Create("Camera", root->transform());
        cam = rig->AddComponent<Cam>();
        GameObject* lensObject = GameObject::Create("Lens", rig->transform());
        lensObject->transform()->SetLocalPosition(REST);
        lens = lensObject->AddComponent<Camera>();
        lens->backgroundColor = SKY;
        cam->qxCamera = lens;
    }
    void TearDown() override {
        TweenManager::Clear();
        QXBehaviour::ClearRegistry();
        // Runs before the fixture's members are destroyed, so the active scene never points at a
        // dead one.
        Scene::SetActiveScene(nullptr);
    }
    // Thirty frames a second: 3 frames are 0.1 s, 6 are 0.2 s and 18 are 0.6 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame(1.0f / 30.0f);
    }
    Transform* lensNode() { return lens->transform(); }
    // Runs `frames` frames and returns the lens's largest distance from where it rests.
    float LargestOffset(int frames) {
        // Sampled once after each frame, so this is the largest offset at frame ends, not of the
        // whole curve between them.
        float largest = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            largest = std::max(largest, Vector3::Distance(lensNode()->localPosition(), REST));
        }
        return largest;
    }

    // Declared before the loop, which keeps its address: the scene is built first and destroyed
    // last.
    Scene scene{"cam"};
    FrameLoop loop{&scene};
    Cam* cam = nullptr;
    Camera* lens = nullptr;
};

TEST_F(CamTest, MoveToReachesTheWorldPositionInItsTimeAndCompletes) {
    // A world position: applied as a local one under the root at x = 10, it would end at world x =
    // 20.
    const Vector3 target(10, 4, -7);
    const Vector3 start = cam->transform()->position();
    bool done = false;
    Tween move = cam->MoveTo(target).OnComplete([&] { done = true; });
    ASSERT_TRUE(move.IsActive());
    EXPECT_FLOAT_EQ(move.Duration(), Cam::MOVE_DURATION);

    Frames(5);
    EXPECT_FALSE(done);
    const Vector3 midway = cam->transform()->position();
    EXPECT_FALSE(midway == target);
    EXPECT_FALSE(midway == start);

    Frames(1);  // 0.2 s
    EXPECT_TRUE(done);
    EXPECT_EQ(cam->transform()->position(), target);
    EXPECT_EQ(lensNode()->localPosition(), REST) << "the rig moves, not the lens";
    EXPECT_FALSE(move.IsActive());
}

TEST_F(CamTest, ShakeMovesTheLensWithinItsStrengthAndReturnsToRest) {
    const Vector3 rigBefore = cam->transform()->position();
    cam->CheckCam(0.3f, 40);
    // Five frames are about 0.167 s, just past the shake's end, so the lens must already be back
    // at rest below.
    const float largest = LargestOffset(5);  // 0.15 s and a bit
    EXPECT_GT(largest, 0.01f);
    EXPECT_LE(largest, 0.3f + 1e-4f);
    EXPECT_EQ(lensNode()->localPosition(), REST);
    EXPECT_EQ(cam->transform()->position(), rigBefore);
    EXPECT_FALSE(TweenManager::IsTweening(lens->gameObject()));
}

TEST_F(CamTest, DefaultShakeIsStrength005WithTenVibrations) {
    Random::InitState(3);
    cam->CheckCam();
    std::vector<Vector3> implicit;
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        implicit.push_back(lensNode()->localPosition());
    }
    // The same seed again, after the first shake has finished, makes both shakes draw the same
    // numbers from the same start; the offsets then match exactly only if the arguments match the
    // defaults.
    Random::InitState(3);
    cam->CheckCam(0.05f, 10);
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        EXPECT_EQ(lensNode()->localPosition(), implicit[i]) << "frame " << i;
    }
    EXPECT_EQ(lensNode()->localPosition(), REST);
}

TEST_F(CamTest, OverlappingShakesRestartFromRestAndNeverDrift) {
    for (int hit = 0; hit < 6; ++hit) {
        cam->CheckCam(0.2f, 30);
        // About 0.067 s of a 0.15 s shake. Were the displaced position taken as the new rest, the
        // offsets would add up over the six hits.
        Frames(2);  // every hit lands mid-shake
        EXPECT_LE(Vector3::Distance(lensNode()->localPosition(), REST), 0.2f + 1e-4f) << "hit " << hit;
    }
    Frames(5);
    EXPECT_EQ(lensNode()->localPosition(), REST);
}

TEST_F(CamTest, HitMarkerFlashesRedThenBack) {
    cam->HitMarker();
    Frames(3);  // 0.1 s
    EXPECT_TRUE(Near(lens->backgroundColor, Color::red()));
    // Ten frames in all, 0.33 s: between full red at 0.1 s and the resting colour at 0.6 s.
    Frames(7);
    EXPECT_FALSE(Near(lens->backgroundColor, Color::red()));
    EXPECT_FALSE(Near(lens->backgroundColor, SKY));
    Frames(8);  // 0.6 s in all
    EXPECT_TRUE(Near(lens->backgroundColor, SKY));
    EXPECT_FALSE(TweenManager::IsTweening(lens->gameObject()));
}

// A new flash, or a shake, first finishes the running flash at the colour it returns to, so the
// background always comes back to the scenery's colour.
TEST_F(CamTest, InterruptedFlashEndsAtTheRestingColour) {
    struct Case {
        const char* name;
        // Red is reached at frame 3, so 1 and 2 fall in the red half, 5 and 6 on the way back.
        int framesBefore;  // into the running flash: red half, or way back
        bool shake;  // interrupted by a shake instead of another flash
    };
    for (const Case& c : {Case{"flash in red half", 1, false}, Case{"flash on way back", 6, false},
             Case{"shake in red half", 2, true}, Case{"shake on way back", 5, true}}) {
        SCOPED_TRACE(c.name);
        cam->HitMarker();
        Frames(c.framesBefore);
        if (c.shake) {
            cam->CheckCam();
            // No frame has run since the shake began, so the flash must be finished inside the
            // call itself.
            EXPECT_TRUE(Near(lens->backgroundColor, SKY));
        } else {
            cam->HitMarker();
            Frames(3);
            EXPECT_TRUE(Near(lens->backgroundColor, Color::red()));
        }
        // About 0.67 s, longer than a whole flash. The cases share one lens, so each must end at
        // rest for the next to start cleanly.
        Frames(20);
        EXPECT_TRUE(Near(lens->backgroundColor, SKY));
        EXPECT_EQ(lensNode()->localPosition(), REST);
    }
}

TEST_F(CamTest, WithoutALensOnlyTheRigMovesAndTheLogSaysSoOnce) {
    std::vector<std::string> warnings;
    int listener = Debug::AddListener([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    cam->qxCamera = nullptr;
    cam->CheckCam();
    cam->HitMarker();
    // Neither call may leave a tween behind when there is no lens to act on.
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
    ASSERT_EQ(warnings.size(), 1u) << "a missing lens is told once, not at every shake";
    EXPECT_NE(warnings[0].find("Camera (Cam)"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("qxCamera is missing"), std::string::npos) << warnings[0];
    bool done = false;
    cam->MoveTo(Vector3(1, 2, 3)).OnComplete([&] { done = true; });
    Frames(6);
    EXPECT_TRUE(done);
    EXPECT_EQ(cam->transform()->position(), Vector3(1, 2, 3));

    // A destroyed lens reads as absent.
    cam->qxCamera = lens;
    cam->HitMarker();
    // Destroyed while its flash is still running, so the tween must cope with losing its target as
    // well as the later calls.
    Object::DestroyImmediate(lens->gameObject());
    cam->CheckCam();
    cam->HitMarker();
    Frames(20);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
    // Still the one warning from the null lens: the destroyed one adds no second.
    EXPECT_EQ(warnings.size(), 1u);
    Debug::RemoveListener(listener);
}

}  // namespace Tavrin
