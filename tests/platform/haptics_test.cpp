// Vibrations: the table of kinds, patterns over time, the history, and a machine with no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/haptics/Haptics.h"
#include "platform/time/Time.h"

namespace platform {

// Haptics and Time hold static state, so it is wiped around each test; otherwise one test's plays
// would show up in the next one's history.
class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Haptics::Shutdown();
        Haptics::ClearHistory();
        Haptics::SetPulseSink(nullptr);
    }
    void TearDown() override {
        // TearDown runs after the test body's locals are gone, so a sink that captured one of them
        // by reference must go before anything else could call it.
        Haptics::SetPulseSink(nullptr);
        Haptics::Shutdown();
        Haptics::ClearHistory();
    }
};

TEST_F(HapticsTest, WithoutADevicePlaysAreRecordedAndLoggedOnce) {
    Haptics::Init();
    if (Haptics::IsSupported()) GTEST_SKIP() << "this machine has a vibrating device: " << Haptics::deviceName();
    int lines = 0;
    // Added after Init, so a line logged there would not count: the one report has to come from
    // what follows.
    int id = Debug::AddListener([&](LogLevel, std::string_view text) {
        if (text.find("Haptics") != std::string_view::npos) ++lines;
    });
    // Moves the clock off its reset value, and nothing moves it again, so the first play's
    // recorded time must still equal the clock at the end.
    Time::BeginFrame(0.5f);
    Haptics::Play(HapticType::HeavyImpact);
    Haptics::Play(HapticType::Selection);
    Haptics::Update(1.0f);
    Haptics::Play(HapticType::Failure);
    Debug::RemoveListener(id);
    EXPECT_EQ(lines, 1) << "a missing device is reported once, not on every play";

    auto history = Haptics::History();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].type, HapticType::HeavyImpact);
    EXPECT_EQ(history[1].type, HapticType::Selection);
    EXPECT_EQ(history[2].type, HapticType::Failure);
    EXPECT_DOUBLE_EQ(history[0].time, Time::unscaledTimeAsDouble());
    EXPECT_FALSE(history[0].felt);
}

TEST_F(HapticsTest, TableOrdersStrengthsAndShapesPatterns) {
    const auto& table = Haptics::Table();
    ASSERT_EQ(table.size(), 9u);
    for (size_t i = 0; i < table.size(); ++i) {
        const HapticEffect& e = table[i];
        // The table is ordered by the enum's values, entry i holding type i.
        EXPECT_EQ(static_cast<size_t>(e.type), i) << e.name;
        EXPECT_GT(e.strength(), 0.0f) << e.name;
        EXPECT_LE(e.strength(), 1.0f) << e.name;
        // The comparison is strict: after a pulse from 0 to 20 ms the next must start later than
        // 20 ms, so that a gap is left between them. Effects of one pulse skip this loop.
        for (size_t p = 1; p < e.pulses.size(); ++p)
            EXPECT_GT(e.pulses[p].startMs, e.pulses[p - 1].startMs + e.pulses[p - 1].durationMs)
                << e.name << ": pulses must not run into each other";
        // Selection must be the shortest and weakest effect; equality is allowed because the loop
        // also compares Selection with itself.
        EXPECT_LE(Haptics::Effect(HapticType::Selection).durationMs(), e.durationMs()) << e.name;
        EXPECT_LE(Haptics::Effect(HapticType::Selection).strength(), e.strength()) << e.name;
    }
    const auto& light = Haptics::Effect(HapticType::LightImpact);
    const auto& medium = Haptics::Effect(HapticType::MediumImpact);
    const auto& heavy = Haptics::Effect(HapticType::HeavyImpact);
    EXPECT_GT(heavy.strength(), medium.strength());
    EXPECT_GT(medium.strength(), light.strength());
    EXPECT_GT(heavy.durationMs(), light.durationMs());
    EXPECT_GT(Haptics::Effect(HapticType::RigidImpact).strength(), Haptics::Effect(HapticType::SoftImpact).strength());
    EXPECT_LT(Haptics::Effect(HapticType::RigidImpact).durationMs(), Haptics::Effect(HapticType::SoftImpact).durationMs());
    EXPECT_EQ(Haptics::Effect(HapticType::Success).pulses.size(), 2u);
    EXPECT_EQ(Haptics::Effect(HapticType::Warning).pulses.size(), 2u);
    EXPECT_EQ(Haptics::Effect(HapticType::Failure).pulses.size(), 3u);
}

TEST_F(HapticsTest, PatternsPlayOverTimeAndANewPlayCutsTheOldOneShort) {
    std::vector<HapticPulse> felt;
    Haptics::SetPulseSink([&](const HapticPulse& p) { felt.push_back(p); });
    const auto& failure = Haptics::Effect(HapticType::Failure).pulses;

    Haptics::Play(HapticType::Failure);
    ASSERT_EQ(felt.size(), 1u) << "the first pulse starts at once";
    // Stops 10 ms short of the second pulse; the 20 ms after it then cross that start, showing
    // that time adds up across updates.
    Haptics::Update(failure[1].startMs / 1000.0f - 0.01f);
    EXPECT_EQ(felt.size(), 1u);
    Haptics::Update(0.02f);
    EXPECT_EQ(felt.size(), 2u);
    Haptics::Update(1.0f);
    ASSERT_EQ(felt.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(felt[i].strength, failure[i].strength);

    felt.clear();
    Haptics::Play(HapticType::Failure);
    Haptics::Play(HapticType::Selection);
    Haptics::Update(1.0f);
    // One from Failure, played at once, and one from Selection, which replaced the rest of the
    // pattern.
    ASSERT_EQ(felt.size(), 2u) << "the failure's later pulses were dropped";
    EXPECT_FLOAT_EQ(felt[1].strength, Haptics::Effect(HapticType::Selection).strength());
    EXPECT_TRUE(Haptics::History().back().felt);

    // Plays more than the history can hold: its size stays at HISTORY_SIZE, the oldest drop out
    // and the newest stays last.
    for (size_t i = 0; i < Haptics::HISTORY_SIZE + 8; ++i) Haptics::Play(HapticType::LightImpact);
    Haptics::Play(HapticType::SoftImpact);
    auto history = Haptics::History();
    EXPECT_EQ(history.size(), Haptics::HISTORY_SIZE);
    EXPECT_EQ(history.back().type, HapticType::SoftImpact);
}

}  // namespace platform
