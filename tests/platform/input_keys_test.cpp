// Keyboard and mouse input: held, pressed and released keys by frame, the named axes, the mouse's
// motion and wheel summed per frame, and the cursor lock request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/input/Input.h"
#include "platform/math/Vector2.h"

using platform::CursorLockMode;
using platform::Input;
using platform::KeyCode;
using platform::Vector2;

namespace {

// Input keeps its state between tests, held keys included, so it is reset on both sides.
class InputKeysTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// The rows run in order on one Input, each starting from the state the row before left. Events are
// queued first and take effect in Update, after which the queries describe that frame.
TEST_F(InputKeysTest, KeysAreHeldPressedAndReleasedByFrame) {
    struct Frame {
        std::vector<std::pair<KeyCode, bool>> events;
        // held is the state at the frame's end, while pressed and released are changes within it.
        // A press and release in one frame thus gives held false with both others true, and a
        // quick tap is not lost.
        bool held, pressed, released;
    };
    const std::vector<Frame> frames = {
        {{{KeyCode::W, true}}, true, true, false}, {{}, true, false, false},
        {{{KeyCode::W, true}}, true, false, false},  // a repeat of a held key is no new press
        {{{KeyCode::W, false}}, false, false, true},
        {{{KeyCode::W, false}}, false, false, false},  // a release with no press changes nothing
        {{{KeyCode::W, true}, {KeyCode::W, false}}, false, true, true},  // both within one frame
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        for (const auto& [key, down] : frames[i].events) Input::QueueKey(key, down);
        Input::Update();
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Input::GetKey(KeyCode::W), frames[i].held);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::W), frames[i].pressed);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::W), frames[i].released);
        EXPECT_FALSE(Input::GetKey(KeyCode::S));
    }
    Input::QueueKey(KeyCode::Mouse0, true);
    Input::Update();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
}

TEST_F(InputKeysTest, AxesReadTheKeysAndThisFramesMouse) {
    struct Case {
        std::vector<KeyCode> held;
        float horizontal, vertical;
    };
    // Opposite keys cancel, A and D giving -1 + 1 = 0, but two keys for the same direction do not
    // add up: W with UpArrow is 1, not 2.
    const Case cases[] = {
        {{}, 0, 0},
        {{KeyCode::D}, 1, 0},
        {{KeyCode::LeftArrow}, -1, 0},
        {{KeyCode::A, KeyCode::D}, 0, 0},
        {{KeyCode::W, KeyCode::UpArrow}, 0, 1},
        {{KeyCode::DownArrow, KeyCode::RightArrow}, 1, -1},
    };
    for (const Case& c : cases) {
        // Without this, keys held in the case before would still count in this one.
        Input::Reset();
        for (KeyCode key : c.held) Input::QueueKey(key, true);
        Input::Update();
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
        EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical);
    }

    // The queued motions sum to (50, -10) and the wheel to 2 - 0.5 = 1.5. The axes scale these
    // sums by their constants, while mouseDelta gives the raw one.
    Input::QueueMouseMotion(Vector2(30, -10));
    Input::QueueMouseMotion(Vector2(20, 0));
    Input::QueueMouseScroll(2);
    Input::QueueMouseScroll(-0.5f);
    Input::Update();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 50 * Input::MOUSE_AXIS_SCALE);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -10 * Input::MOUSE_AXIS_SCALE);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 1.5f * Input::SCROLL_AXIS_SCALE);
    EXPECT_EQ(Input::mouseDelta(), Vector2(50, -10));
    Input::Update();  // the next frame starts from rest
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);

    std::vector<std::string> errors;
    // Collects only errors, to show that an unknown axis reads 0 and is reported on its first use
    // but not on the second.
    int id = platform::Debug::AddListener([&](platform::LogLevel level, std::string_view line) {
        if (level == platform::LogLevel::Error) errors.emplace_back(line);
    });
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    platform::Debug::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);  // reported once
    EXPECT_NE(errors[0].find("Jump"), std::string::npos);
}

TEST_F(InputKeysTest, TheCursorLockIsARequestThatResetClears) {
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
    Input::SetCursorLockState(CursorLockMode::Locked);
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
    // The press is still queued when Reset runs, so Reset must empty the queue too, or the Update
    // after it would bring Escape down.
    Input::QueueKey(KeyCode::Escape, true);
    Input::Reset();
    Input::Update();
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

}  // namespace
