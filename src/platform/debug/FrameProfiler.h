#pragma once
// Where a frame's time goes (--profile): the wall time of every frame, and how much of it each stage
// took. Stages nest and are counted exclusively: while physics runs inside the scripts' fixed step,
// its time is physics' and not the scripts'; what no stage claims is "other". GPU stages are timed
// by whoever draws them finishing the GPU's work at the end of the stage (see GpuStage), so they
// hold the rasteriser's time, not only the time to submit.
//
// Off by default, and then a scope costs one branch. The main thread only: scopes opened on any
// other thread are ignored.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class FrameStage {
    Scripts,
    Physics,
    DeformationUpload,
    Particles,
    Culling,
    Shadow,
    Opaque,
    Transparent,
    Interface,
    ReadBack,
    Other,
};
constexpr int FRAME_STAGE_COUNT = static_cast<int>(FrameStage::Other) + 1;

class FrameProfiler {
public:
    static void SetEnabled(bool enabled);
    static bool enabled();
    // Forgets every recorded frame (and which thread is the main one).
    static void Reset();
    // The clock read, in milliseconds (a steady clock unless replaced; nullptr puts it back).
    using Clock = double (*)();
    static void SetClock(Clock clock);

    // The frame loop brackets each frame with these; the frame's wall time is what lies between.
    static void BeginFrame();
    static void EndFrame();

    // Push is false (and the stage not opened) outside a frame or off the main thread; only an
    // opened stage is popped.
    static bool Push(FrameStage stage);
    static void Pop();

    static const char* StageName(FrameStage stage);  // snake_case: "deformation_upload"

    struct StageFigures {
        double meanMs = 0;  // per frame, over the frames after the first
        double maxMs = 0;
        double shareOfFrame = 0;
    };
    struct Report {
        int64_t frames = 0;  // frames recorded, the first included
        double firstFrameMs = 0;  // the first frame, on its own: start-up work lands there
        // Over the frames after the first:
        double meanMs = 0, p50Ms = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;
        int64_t framesOverBudget = 0;
        int64_t framesOverTwiceBudget = 0;
        std::array<StageFigures, FRAME_STAGE_COUNT> stages{};
    };
    static Report GetReport(double budgetMs);
    // Every recorded frame's wall time, in order.
    static const std::vector<double>& FrameTimes();
};

// Counts the time until it goes out of scope towards `stage`.
class ProfileScope {
public:
    explicit ProfileScope(FrameStage stage) : _on(FrameProfiler::enabled() && FrameProfiler::Push(stage)) {}
    ~ProfileScope() {
        if (_on) FrameProfiler::Pop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool _on;
};

// The value of `sorted` (ascending) at the share `q` (0..1) of its length, nearest rank.
double Percentile(const std::vector<double>& sorted, double q);

}  // namespace platform
