/*
 * Drives pointer input frame by frame and checks what comes out: the primary pointer's state, the
 * updates of a PanGesture, which presses an interface handler keeps, and scripts that play presses
 * by themselves. The fixture's Frame queues events, moves the clock and runs Input::Update, and
 * the gesture's callback appends a Step to steps, the list that the expected sequences are
 * compared with. The script tests replay the same presses by hand, from code and from JSON, and
 * then feed broken JSON to the loader. Input and Time are static, so tests depend on the reset in
 * SetUp.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/PanGesture.h"
#include "platform/input/PointerEvent.h"
#include "platform/input/TouchScript.h"
#include "platform/math/Vector2.h"
#include "platform/time/Time.h"

using platform::Input;
using platform::InterfaceHandler;
using platform::PanGesture;
using platform::PointerEvent;
using platform::Time;
using platform::TouchScript;
using platform::Vector2;
using State = PanGesture::State;
using Type = PointerEvent::Type;

namespace {

// Thirty frames a second, the same step a scripted drag uses for its moves, so one move falls in
// each frame.
constexpr float FRAME = 1.0f / 30.0f;

PointerEvent Down(float x, float y, int id = 0) { return {Type::Down, {x, y}, id}; }
PointerEvent Move(float x, float y, int id = 0) { return {Type::Move, {x, y}, id}; }
PointerEvent Up(float x, float y, int id = 0) { return {Type::Up, {x, y}, id}; }

const char* Name(State s) {
    switch (s) {
        case State::Possible: return "Possible";
        case State::Began: return "Began";
        case State::Executing: return "Executing";
        case State::Ended: return "Ended";
        case State::Failed: return "Failed";
    }
    return "?";
}

// One delivered state update, with the frame it arrived in (frames count from 0).
struct Step {
    int frame;
    State state;
    Vector2 delta;
    Vector2 position{};
    Vector2 start{};
    Vector2 pointer{};  // Input::pointerPosition() while the callback ran

    // start and pointer are filled in by Watch for the path checks but not compared here, so
    // expected steps need not give them.
    bool operator==(const Step& o) const {
        return frame == o.frame && state == o.state && delta == o.delta && position == o.position;
    }
};

}  // namespace

namespace platform {
// Readable vectors in failure messages.
void PrintTo(const Vector2& v, std::ostream* os) { *os << v.ToString(); }
}  // namespace platform

namespace {

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << "{frame " << s.frame << ", " << Name(s.state) << ", delta " << s.delta.ToString() << ", at "
              << s.position.ToString() << "}";
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Input::Reset();
    }
    void TearDown() override { Input::Reset(); }

    // One turn of the game loop. The clock moves before Input::Update because scripted events fall
    // due by time, and frame goes up last, so callbacks during Update still record the current
    // frame's number, 0 for the first call.
    void Frame(const std::vector<PointerEvent>& events = {}) {
        for (const PointerEvent& e : events) Input::QueueEvent(e);
        Time::BeginFrame(FRAME);
        Input::Update();
        ++frame;
    }

    // Adds a pan whose updates end up in steps. With the default threshold of 0 the pan begins on
    // the Down itself; a larger one holds it back until the finger has gone that far.
    std::shared_ptr<PanGesture> Watch(float threshold = 0) {
        auto gesture = std::make_shared<PanGesture>(threshold);
        gesture->onStateUpdated = [this](PanGesture& g) {
            // The values are copied out here because the gesture changes again with the next
            // update, and the pointer is read at the same moment so that it can be compared with
            // position later.
            steps.push_back({frame, g.state, g.delta(), g.position(), g.startPosition(), Input::pointerPosition()});
        };
        Input::AddGesture(gesture);
        return gesture;
    }

    int frame = 0;
    std::vector<Step> steps;
};

// Gesture sequences: the events of each frame, and the updates they must produce.
struct PanCase {
    const char* name;
    float threshold;
    std::vector<std::vector<PointerEvent>> frames;
    std::vector<Step> expected;
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class InputPanCases : public InputTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(InputPanCases, GivesOneUpdatePerFrameWithDeltasAlongThePath) {
    const PanCase& c = GetParam();
    Watch(c.threshold);
    for (const auto& events : c.frames) Frame(events);
    Frame();  // a quiet frame after the last press must add nothing

    EXPECT_EQ(steps, c.expected);

    // The last update of a frame reports where the pointer is, and the deltas of each pan add up
    // to its path.
    Vector2 sum;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // Only a frame's last update is held to the pointer's place. In UpAndNextDownInOneFrame,
        // frame 1 first gives Ended at (10, 0), though the finger goes on to (200, 200) within
        // that frame.
        if (i + 1 == steps.size() || steps[i + 1].frame != s.frame) { EXPECT_EQ(s.position, s.pointer) << s; }
        // The sum restarts before Began's own delta is added, since that delta is not always zero:
        // past a threshold it carries the path so far. ThresholdPassed adds 25 + 0 + 5 = 30, which
        // is 130 - 100.
        if (s.state == State::Began) sum = Vector2::zero();
        sum += s.delta;
        if (s.state == State::Ended) { EXPECT_EQ(sum, s.position - s.start) << "path of the pan ending at " << s; }
    }
}

// Several moves within a frame merge into one update: from (110, 105) through (112, 100) and (120,
// 90) to (130, 95) the delta is (20, -10). Once a pan has begun, a frame without events still
// gives Executing with a zero delta. A press that starts and ends in one frame gives both Began
// and Ended. A pan lifted short of its threshold gives a single Failed, and one lifted beyond it
// without a move gives Began and then Ended.
INSTANTIATE_TEST_SUITE_P(Input, InputPanCases,
    ::testing::Values(PanCase{"MovingStillAndSeveralMovesInOneFrame", 0,
                          {{Down(100, 100)}, {Move(110, 105)}, {}, {Move(112, 100), Move(120, 90), Move(130, 95)},
                              {Move(131, 96), Up(133, 96)}},
                          {{0, State::Began, {0, 0}, {100, 100}}, {1, State::Executing, {10, 5}, {110, 105}},
                              {2, State::Executing, {0, 0}, {110, 105}}, {3, State::Executing, {20, -10}, {130, 95}},
                              {4, State::Ended, {3, 1}, {133, 96}}}},
        PanCase{"HeldStill", 0, {{Down(5, 5)}, {}, {}, {}, {Up(5, 5)}},
            {{0, State::Began, {0, 0}, {5, 5}}, {1, State::Executing, {0, 0}, {5, 5}}, {2, State::Executing, {0, 0}, {5, 5}},
                {3, State::Executing, {0, 0}, {5, 5}}, {4, State::Ended, {0, 0}, {5, 5}}}},
        PanCase{"DownAndUpInOneFrame", 0, {{Down(50, 50), Move(60, 50), Up(70, 50)}},
            {{0, State::Began, {0, 0}, {50, 50}}, {0, State::Ended, {20, 0}, {70, 50}}}},
        PanCase{"UpAndNextDownInOneFrame", 0, {{Down(0, 0)}, {Up(10, 0), Down(200, 200)}, {Move(210, 200)}, {Up(210, 200)}},
            {{0, State::Began, {0, 0}, {0, 0}}, {1, State::Ended, {10, 0}, {10, 0}}, {1, State::Began, {0, 0}, {200, 200}},
                {2, State::Executing, {10, 0}, {210, 200}}, {3, State::Ended, {0, 0}, {210, 200}}}},
        PanCase{"ThresholdPassed", 20, {{Down(100, 100)}, {Move(110, 100)}, {Move(125, 100)}, {}, {Move(130, 100), Up(130, 100)}},
            {{2, State::Began, {25, 0}, {125, 100}}, {3, State::Executing, {0, 0}, {125, 100}},
                {4, State::Ended, {5, 0}, {130, 100}}}},
        PanCase{"ThresholdPassedEarlyInAFrame", 20, {{Down(100, 100)}, {Move(130, 100), Move(140, 100)}, {}, {Up(140, 100)}},
            {{1, State::Began, {40, 0}, {140, 100}}, {2, State::Executing, {0, 0}, {140, 100}},
                {3, State::Ended, {0, 0}, {140, 100}}}},
        PanCase{"LiftedBeforeThreshold", 20, {{Down(100, 100)}, {Move(110, 100)}, {}, {Up(112, 100)}},
            {{3, State::Failed, {12, 0}, {112, 100}}}},
        PanCase{"LiftedPastThresholdWithoutMoves", 20, {{Down(0, 0)}, {Up(0, 30)}},
            {{1, State::Began, {0, 30}, {0, 30}}, {1, State::Ended, {0, 0}, {0, 30}}}}),
    [](const ::testing::TestParamInfo<PanCase>& param) { return std::string(param.param.name); });

// The threshold is inclusive: 19 units from the start is still Possible, 20 begins the pan.
// Staying Possible sends nothing to the callback.
TEST_F(InputTest, GestureStaysPossibleUntilTheThresholdIsPassed) {
    auto pan = Watch(20);
    Frame({Down(100, 100)});
    Frame({Move(119, 100)});
    EXPECT_EQ(pan->state, State::Possible);
    EXPECT_TRUE(steps.empty());
    Frame({Move(120, 100)});
    EXPECT_EQ(pan->state, State::Began);
}

// The first finger down is the primary pointer until it lifts. Another finger raises touchCount
// but leaves the position, the down and up flags, and the pan alone.
TEST_F(InputTest, PrimaryPointerStateFollowsTheFirstFinger) {
    auto pan = Watch();
    Frame({Down(10, 20)});
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vector2(10, 20));
    EXPECT_EQ(Input::touchCount(), 1);

    Frame({Move(30, 40)});
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, 40));

    // A second finger counts as a touch but does not move the primary pointer or the pan.
    Frame({Down(500, 500, 7), Move(520, 500, 7)});
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, 40));
    EXPECT_EQ(pan->delta(), Vector2(0, 0));

    Frame({Up(30, 40)});
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(pan->state, State::Ended);

    // The finger left behind does not take over.
    size_t before = steps.size();
    Frame({Move(600, 600, 7)});
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, 40));
    EXPECT_EQ(steps.size(), before);

    // In queue order, the second finger lifts before finger 0 comes down again, so the new press
    // can become the primary one. It starts and ends within the frame, so both edges are set while
    // GetPointer is already false.
    Frame({Up(600, 600, 7), Down(1, 2), Up(1, 2)});
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_EQ(Input::touchCount(), 0);

    Frame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vector2(1, 2));
}

// Takes Downs that land on a 100 x 100 button at the bottom-left corner.
class ButtonHandler : public InterfaceHandler {
public:
    // Returning true on a Down takes the whole press. Move and Up return false here, yet the
    // button keeps the press, because the owner is settled by the Down alone.
    bool HandlePointer(const PointerEvent& e) override {
        seen.push_back(e);
        return e.type == Type::Down && e.position.x < 100 && e.position.y < 100;
    }
    std::vector<PointerEvent> seen;
};

TEST_F(InputTest, InterfaceKeepsThePressItTookAndLeavesTheOthersToTheGame) {
    auto pan = Watch();
    ButtonHandler button;
    Input::SetInterfaceHandler(&button);

    // On the button: the whole press goes to the handler only.
    Frame({Down(50, 50)});
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::IsPointerOverInterface());
    Frame({Move(300, 300)});
    EXPECT_TRUE(Input::IsPointerOverInterface());
    // Lifted well away from the button: ownership does not depend on where the finger goes, so the
    // handler sees this Up and the game does not.
    Frame({Up(300, 300)});
    EXPECT_FALSE(Input::GetPointerUp());
    // The answer still holds in the frame of the lift, so game code that acts on a release can
    // tell that it belonged to the interface; the next frame clears it.
    EXPECT_TRUE(Input::IsPointerOverInterface());
    Frame();
    EXPECT_FALSE(Input::IsPointerOverInterface());
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(pan->state, State::Possible);
    EXPECT_EQ(Input::touchCount(), 0);
    ASSERT_EQ(button.seen.size(), 3u);
    EXPECT_EQ(button.seen[1].type, Type::Move);
    EXPECT_EQ(button.seen[2].type, Type::Up);

    // Started outside: it stays with the game while it passes over the button.
    button.seen.clear();
    frame = 0;
    Frame({Down(300, 300)});
    EXPECT_TRUE(Input::GetPointerDown());
    Frame({Move(50, 50)});
    // The finger is inside the button's square, but the press belongs to the game, so this asks
    // about the owner and not about the place.
    EXPECT_FALSE(Input::IsPointerOverInterface());
    Frame({Up(50, 50)});
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_EQ(steps,
        (std::vector<Step>{{0, State::Began, {0, 0}, {300, 300}}, {1, State::Executing, {-250, -250}, {50, 50}},
            {2, State::Ended, {0, 0}, {50, 50}}}));
    ASSERT_EQ(button.seen.size(), 1u);  // only its Down was offered
    EXPECT_EQ(button.seen[0].type, Type::Down);
}

TEST_F(InputTest, DisabledGestureIgnoresPressesAndDisablingEndsARunningPan) {
    auto pan = Watch();
    pan->enabled = false;
    Frame({Down(0, 0)});
    Frame({Up(0, 0)});
    EXPECT_TRUE(steps.empty());

    pan->enabled = true;
    Frame({Down(0, 0)});
    Frame({Move(5, 0)});
    pan->enabled = false;
    // Disabling ends the pan at the next Update, in its last reported place: Ended comes at (5, 0)
    // with no delta, and neither this move to 9 nor the one to 12 is counted.
    Frame({Move(9, 0)});
    Frame({Move(12, 0)});
    pan->enabled = true;  // the finger is still down: the pan waits for the next press
    Frame({Move(15, 0)});
    Frame({Up(15, 0)});
    EXPECT_EQ(steps,
        (std::vector<Step>{
            {2, State::Began, {0, 0}, {0, 0}}, {3, State::Executing, {5, 0}, {5, 0}}, {4, State::Ended, {0, 0}, {5, 0}}}));
}

TEST_F(InputTest, CallbackMayRemoveItsGesture) {
    auto pan = Watch();
    // Replaces the recorder from Watch with one that removes its own gesture in the middle of an
    // Update. The capture is by reference; a copy of the shared_ptr inside the gesture's own
    // callback would make the gesture keep itself alive.
    pan->onStateUpdated = [&](PanGesture& g) {
        steps.push_back({frame, g.state, g.delta()});
        Input::RemoveGesture(pan);
    };
    Frame({Down(0, 0), Up(0, 0), Down(4, 4)});
    Frame({Up(4, 4)});
    // The Up and the second Down of the same frame come after the removal and must not reach the
    // callback.
    EXPECT_EQ(steps, (std::vector<Step>{{0, State::Began, {0, 0}}}));
}

// Scripted input: the same presses, by hand, from code and from a file.

struct Recorded {
    std::vector<Step> steps;
    bool finishedBeforeLast = true;
    bool finishedAtEnd = false;
};

class InputScriptTest : public InputTest {
protected:
    static constexpr int FRAMES = 20;

    // Frame k (from 1) runs at unscaled time k/30: a tap from 0.1 s to 0.3 s, then a drag at 0.5 s
    // taking 0.1 s, which is three moves.
    static std::vector<PointerEvent> HandEvents(int k) {
        // The frame is the time x 30, so 0.1, 0.2 and 0.3 s are frames 3, 6 and 9 and the drag
        // starts in 15. It covers (60, 30) in three moves of (20, 10), and its last move and its
        // Up share frame 18.
        switch (k) {
            case 3: return {Down(100, 100)};
            case 6: return {Move(110, 100)};
            case 9: return {Up(110, 100)};
            case 15: return {Down(200, 200)};
            case 16: return {Move(220, 210)};
            case 17: return {Move(240, 220)};
            case 18: return {Move(260, 230), Up(260, 230)};
            default: return {};
        }
    }

    Recorded Run(const TouchScript* script) {
        // Called again by hand since one test makes several runs: the clock must go back to 0 and
        // the previous run's gesture must be gone, or each update would be recorded twice.
        SetUp();
        steps.clear();
        // Makes the recorded number equal to k, which starts at 1.
        frame = 1;
        Watch();
        if (script) Input::SetScript(*script);
        Recorded r;
        for (int k = 1; k <= FRAMES; ++k) {
            Frame(script ? std::vector<PointerEvent>{} : HandEvents(k));
            if (k == 17) r.finishedBeforeLast = Input::scriptFinished();
        }
        r.finishedAtEnd = Input::scriptFinished();
        r.steps = steps;
        return r;
    }

    void TearDown() override {
        InputTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(Dir(), ignored);
    }

    static std::filesystem::path Dir() {
        return std::filesystem::path(::testing::TempDir()) / ("wy-input-" + std::to_string(::getpid()));
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        auto dir = Dir();
        std::filesystem::create_directories(dir);
        std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(InputScriptTest, CodeAndFileScriptsGiveTheSameUpdatesAsHandQueuedEvents) {
    Recorded byHand = Run(nullptr);
    ASSERT_EQ(byHand.steps.size(), 11u);  // the tap updates in frames 3..9, the drag in 15..18
    EXPECT_EQ(byHand.steps.front(), (Step{3, State::Began, {0, 0}, {100, 100}}));
    EXPECT_EQ(byHand.steps.back(), (Step{18, State::Ended, {20, 10}, {260, 230}}));

    TouchScript code;
    // Drag expands into a Down, three moves and an Up, so this line makes 3 + 5 = 8 events.
    code.Down(0.1, {100, 100}).Move(0.2, {110, 100}).Up(0.3, {110, 100}).Drag(0.5, {200, 200}, {260, 230}, 0.1);
    Recorded fromCode = Run(&code);
    EXPECT_EQ(fromCode.steps, byHand.steps);
    EXPECT_FALSE(fromCode.finishedBeforeLast);
    EXPECT_TRUE(fromCode.finishedAtEnd);

    std::string path = WriteFile("tap-and-drag.json", R"({"events": [
        {"t": 0.1, "type": "down", "x": 100, "y": 100},
        {"t": 0.2, "type": "move", "x": 110, "y": 100, "pointer": 0},
        {"t": 0.3, "type": "up", "x": 110, "y": 100},
        {"t": 0.5, "type": "drag", "from": [200, 200], "to": [260, 230], "duration": 0.1}
    ]})");
    TouchScript file;
    std::string error;
    ASSERT_TRUE(TouchScript::LoadFile(path, file, error)) << error;
    EXPECT_EQ(file.size(), code.size());
    Recorded fromFile = Run(&file);
    EXPECT_EQ(fromFile.steps, byHand.steps);
    EXPECT_TRUE(fromFile.finishedAtEnd);
}

TEST_F(InputScriptTest, DragMovesOncePerFrameTimeAndEndsAtItsTarget) {
    TouchScript script;
    // 0.5 s at 30 moves a second is 15 moves of 30 / 15 = 2 units each; the last reaches the
    // target at 1.5 s, when the Up comes as well.
    script.Drag(1.0, {0, 0}, {30, 0}, 0.5);
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 17u);  // down, 15 moves, up
    EXPECT_EQ(e.front().event.type, Type::Down);
    EXPECT_EQ(e[1].event.type, Type::Move);
    EXPECT_NEAR(e[1].time, 1.0 + 1.0 / 30.0, 1e-9);
    EXPECT_EQ(e[1].event.position, Vector2(2, 0));
    EXPECT_EQ(e[15].event.position, Vector2(30, 0));
    EXPECT_EQ(e.back().event.type, Type::Up);
    EXPECT_DOUBLE_EQ(e.back().time, 1.5);
}

struct BadScript {
    const char* name;
    const char* json;
    std::vector<std::string> mentions;  // what the error must name, besides the file
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class InputBadScripts : public InputScriptTest, public ::testing::WithParamInterface<BadScript> {};

TEST_P(InputBadScripts, AreRejectedNamingFileIndexAndField) {
    const BadScript& c = GetParam();
    std::string path = WriteFile(std::string(c.name) + ".json", c.json);
    TouchScript out;
    // One event put in beforehand shows whether a failed load touches the caller's script.
    out.Down(0, {1, 1});
    std::string error;
    EXPECT_FALSE(TouchScript::LoadFile(path, out, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    for (const std::string& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "\"" << m << "\" not in: " << error;
    EXPECT_EQ(out.size(), 1u);  // the caller's script is left as it was
}

// A good first entry, so that the error has to name index 1. As a macro it expands to a literal
// that the compiler joins with its neighbours, which a variable would not.
#define EV0 R"({"t": 0, "type": "down", "x": 1, "y": 1})"
// A coordinate nested past what is parsed, and one nested just within it (its message must not
// carry the whole value).
const std::string DEEP_X =
    R"({"events": [{"t": 0, "type": "down", "y": 1, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}";
// The table below stores only pointers to the text, so these strings have to live as long as the
// tests and sit at namespace scope.
const std::string NESTED_X =
    R"({"events": [{"t": 0, "type": "down", "y": 1, "x": )" + std::string(400, '[') + std::string(400, ']') + "}]}";
// The number limits strike at different points. 1e400 overflows a double, so parsing itself fails;
// 1e39 is a good double but above the largest float, about 3.4e38, so the field is named;
// 18446744073709551615 is 2^64 - 1, more than a signed 64-bit integer can hold. A duration of 1e12
// s would ask for 3e13 moves, so it has to be refused before it is expanded.
INSTANTIATE_TEST_SUITE_P(Input, InputBadScripts,
    ::testing::Values(BadScript{"NotJson", R"({"events": [)", {"not valid JSON"}},
        BadScript{"NoEventsArray", R"({"evnts": []})", {"\"events\" array"}},
        BadScript{"EntryNotObject", R"({"events": [)" EV0 R"(, 3]})", {"events[1]", "expected an object"}},
        BadScript{"UnknownType", R"({"events": [)" EV0 R"(, {"t": 0.1, "type": "tap", "x": 1, "y": 1}]})",
            {"events[1].type", "\"tap\""}},
        BadScript{"MissingType", R"({"events": [{"t": 0, "x": 1, "y": 1}]})", {"events[0].type", "missing"}},
        BadScript{"MissingCoordinate", R"({"events": [{"t": 0, "type": "down", "x": 1}]})", {"events[0].y", "missing"}},
        BadScript{
            "TextCoordinate", R"({"events": [{"t": 0, "type": "move", "x": "12", "y": 1}]})", {"events[0].x", "not a number"}},
        BadScript{"MissingTime", R"({"events": [{"type": "up", "x": 1, "y": 1}]})", {"events[0].t", "missing"}},
        BadScript{"NegativeTime", R"({"events": [{"t": -1, "type": "down", "x": 1, "y": 1}]})", {"events[0].t", "negative"}},
        BadScript{"TimeGoesBackwards",
            R"({"events": [{"t": 0.5, "type": "down", "x": 1, "y": 1}, {"t": 0.2, "type": "up", "x": 1, "y": 1}]})",
            {"events[1].t", "earlier"}},
        BadScript{"PointerNotInteger", R"({"events": [{"t": 0, "type": "down", "x": 1, "y": 1, "pointer": 1.5}]})",
            {"events[0].pointer"}},
        BadScript{"DragPointNotPair", R"({"events": [{"t": 0, "type": "drag", "from": [1], "to": [2, 2], "duration": 1}]})",
            {"events[0].from"}},
        BadScript{"DragWithoutDuration", R"({"events": [{"t": 0, "type": "drag", "from": [1, 1], "to": [2, 2]}]})",
            {"events[0].duration", "missing"}},
        BadScript{"DragNegativeDuration",
            R"({"events": [{"t": 0, "type": "drag", "from": [1, 1], "to": [2, 2], "duration": -0.5}]})",
            {"events[0].duration", "negative"}},
        BadScript{"DragEndlessDuration",
            R"({"events": [{"t": 0, "type": "drag", "from": [1, 1], "to": [2, 2], "duration": 1e12}]})",
            {"events[0].duration", "limit"}},
        BadScript{
            "NumberBeyondAnyType", R"({"events": [{"t": 1e400, "type": "down", "x": 1, "y": 1}]})", {"not valid JSON", "1e400"}},
        BadScript{"CoordinateBeyondAFloat", R"({"events": [{"t": 0, "type": "down", "x": 1e39, "y": 1}]})",
            {"events[0].x", "out of range"}},
        BadScript{"DragPointBeyondAFloat",
            R"({"events": [{"t": 0, "type": "drag", "from": [1, -1e300], "to": [2, 2], "duration": 1}]})",
            {"events[0].from", "out of range"}},
        BadScript{"PointerBeyondInt64",
            R"({"events": [{"t": 0, "type": "down", "x": 1, "y": 1, "pointer": 18446744073709551615}]})",
            {"events[0].pointer", "out of range"}},
        BadScript{"ValueNestedTooDeep", DEEP_X.c_str(), {"nested deeper than"}},
        BadScript{"NestedValueIsNotDumped", NESTED_X.c_str(), {"events[0].x", "not a number (an array of 1)"}}),
    [](const ::testing::TestParamInfo<BadScript>& param) { return std::string(param.param.name); });
#undef EV0

TEST_F(InputScriptTest, OverlappingLongDragsLoadInOrder) {
    // Twenty drags of the longest length, each starting a second after the one before: every one
    // overlaps all the others. Inserting their moves one by one took about a minute.
    std::string json = R"({"events": [)";
    // Drag i starts at second i with pointer i, so an event's pointer id tells which drag it came
    // from.
    for (int i = 0; i < 20; ++i)
        json += std::string(i ? ", " : "") + R"({"t": )" + std::to_string(i) +
            R"(, "type": "drag", "from": [0, 0], "to": [100, 0], "duration": 600, "pointer": )" + std::to_string(i) + "}";
    json += "]}";
    TouchScript script;
    std::string error;
    ASSERT_TRUE(TouchScript::FromJson(json, "drags.json", script, error)) << error;
    const auto& e = script.events();
    // Each drag has 600 x 30 = 18000 moves plus a Down and an Up, 360040 events in all.
    ASSERT_EQ(e.size(), 20u * (18000u + 2u));
    for (size_t i = 1; i < e.size(); ++i) ASSERT_LE(e[i - 1].time, e[i].time) << "at " << i;
    // At one time the earlier drag's events come first, as if each had been added in turn.
    EXPECT_EQ(e[0].event.type, Type::Down);
    // The last drag runs from 19 to 619 s, later than the others, so its Up closes the list.
    EXPECT_EQ(e.back().event.type, Type::Up);
    EXPECT_EQ(e.back().event.pointerId, 19);
    TouchScript added;
    // Added latest first, so each call after the first starts earlier than what is already there.
    // Only times are compared below, because events that share a time may come in a different
    // order.
    for (int i = 19; i >= 0; --i) added.Drag(i, {0, 0}, {100, 0}, 600, i);
    ASSERT_EQ(added.size(), e.size());
    for (size_t i = 0; i < e.size(); i += 997) EXPECT_DOUBLE_EQ(added.events()[i].time, e[i].time) << "at " << i;
}

// A failure before any parsing must still name the path, as the parse errors above do.
TEST_F(InputScriptTest, MissingFileIsNamed) {
    TouchScript out;
    std::string error;
    EXPECT_FALSE(TouchScript::LoadFile("/nonexistent/taps.json", out, error));
    EXPECT_NE(error.find("/nonexistent/taps.json"), std::string::npos) << error;
}

}  // namespace
