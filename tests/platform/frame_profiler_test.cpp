// The frame profiler on a clock the test moves: nested stages counted exclusively, what no stage
// claims is "other", the first frame kept apart from the distribution, percentiles by nearest rank,
// and scopes off the main thread or outside a frame ignored.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/debug/FrameProfiler.h"

namespace platform {
namespace {

double g_now = 0;
double TestClock() { return g_now; }

class FrameProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 0;
        FrameProfiler::SetClock(TestClock);
        FrameProfiler::SetEnabled(true);
        FrameProfiler::Reset();
    }
    void TearDown() override {
        FrameProfiler::SetEnabled(false);
        FrameProfiler::Reset();
        FrameProfiler::SetClock(nullptr);
    }
    // One frame: 1 ms other, scripts 4 ms of which physics takes 3, 2 ms opaque, then `extra` other.
    static void Frame(double extra) {
        FrameProfiler::BeginFrame();
        g_now += 1;
        {
            ProfileScope scripts(FrameStage::Scripts);
            g_now += 0.5;
            {
                ProfileScope physics(FrameStage::Physics);
                g_now += 3;
            }
            g_now += 0.5;
        }
        {
            ProfileScope opaque(FrameStage::Opaque);
            g_now += 2;
        }
        g_now += extra;
        FrameProfiler::EndFrame();
    }
    static const FrameProfiler::StageFigures& Stage(const FrameProfiler::Report& r, FrameStage s) {
        return r.stages[static_cast<size_t>(s)];
    }
};

TEST_F(FrameProfilerTest, NestedStagesAreExclusiveAndTheFirstFrameStandsApart) {
    Frame(500);  // the first frame: start-up work, kept out of the figures below
    for (int i = 0; i < 3; ++i) Frame(0);
    Frame(40);
    FrameProfiler::Report r = FrameProfiler::GetReport(33.0);
    EXPECT_EQ(r.frames, 5);
    EXPECT_DOUBLE_EQ(r.firstFrameMs, 507);
    EXPECT_DOUBLE_EQ(r.meanMs, (7 * 3 + 47) / 4.0);
    EXPECT_DOUBLE_EQ(r.p50Ms, 7);
    EXPECT_DOUBLE_EQ(r.p99Ms, 47);
    EXPECT_DOUBLE_EQ(r.maxMs, 47);
    EXPECT_EQ(r.framesOverBudget, 1);
    EXPECT_EQ(r.framesOverTwiceBudget, 0);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Scripts).meanMs, 1);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Physics).meanMs, 3);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Opaque).meanMs, 2);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Other).meanMs, 1 + 40 / 4.0);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Other).maxMs, 41);
    double shares = 0;
    for (const auto& s : r.stages) shares += s.shareOfFrame;
    EXPECT_NEAR(shares, 1.0, 1e-12);
    EXPECT_STREQ(FrameProfiler::StageName(FrameStage::DeformationUpload), "deformation_upload");
    EXPECT_STREQ(FrameProfiler::StageName(FrameStage::ReadBack), "read_back");
}

TEST_F(FrameProfilerTest, ScopesOutsideAFrameOrOffTheMainThreadOrWhileOffCountNothing) {
    {
        ProfileScope before(FrameStage::Physics);  // no frame open
        g_now += 100;
    }
    FrameProfiler::BeginFrame();
    std::thread worker([] {
        ProfileScope elsewhere(FrameStage::Physics);
        ProfileScope nested(FrameStage::Shadow);
    });
    worker.join();
    g_now += 2;
    FrameProfiler::EndFrame();
    FrameProfiler::BeginFrame();
    FrameProfiler::SetEnabled(false);
    {
        ProfileScope off(FrameStage::Physics);
        g_now += 5;
    }
    FrameProfiler::SetEnabled(true);
    g_now += 1;
    FrameProfiler::EndFrame();
    FrameProfiler::Report r = FrameProfiler::GetReport(33.0);
    EXPECT_EQ(r.frames, 2);
    EXPECT_DOUBLE_EQ(r.firstFrameMs, 2);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Physics).meanMs, 0);
    EXPECT_DOUBLE_EQ(Stage(r, FrameStage::Other).meanMs, 6);
}

TEST(PercentileTest, NearestRank) {
    const std::vector<double> sorted = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_DOUBLE_EQ(Percentile(sorted, 0.5), 5);
    EXPECT_DOUBLE_EQ(Percentile(sorted, 0.95), 10);
    EXPECT_DOUBLE_EQ(Percentile(sorted, 0.0), 1);
    EXPECT_DOUBLE_EQ(Percentile(sorted, 1.0), 10);
    EXPECT_DOUBLE_EQ(Percentile({}, 0.5), 0);
}

}  // namespace
}  // namespace platform
