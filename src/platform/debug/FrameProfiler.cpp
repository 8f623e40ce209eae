/*
 * Splits each frame's wall time among stages by charging the time between two switches to the
 * stage that was innermost. BeginFrame starts the clock, Push and Pop charge and then change the
 * stack, and EndFrame charges the remainder and adds the frame to the records. The stages of a
 * frame therefore add up to its wall time. GetReport turns the records into figures. The state has
 * no lock.
 */
#include "platform/debug/FrameProfiler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace platform {
namespace {

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ProfilerState {
    bool enabled = false;
    bool inFrame = false;
    std::thread::id mainThread;
    double frameStart = 0;
    double lastSwitch = 0;
    std::vector<FrameStage> stack;
    std::array<double, FRAME_STAGE_COUNT> frameStages{};
    // Recorded frames.
    std::vector<double> frameMs;
    std::array<double, FRAME_STAGE_COUNT> totals{};  // over the frames after the first
    std::array<double, FRAME_STAGE_COUNT> maxima{};
};

ProfilerState& State() {
    static ProfilerState state;
    return state;
}

FrameProfiler::Clock g_clock = SteadyMs;

double Now() { return g_clock(); }

// The main thread is whichever one called BeginFrame last; between frames this is false for every
// thread.
bool OnMainThread(ProfilerState& s) { return s.inFrame && std::this_thread::get_id() == s.mainThread; }

// Whatever ran since the last switch belongs to the innermost open stage ("other" when none is).
void Charge(ProfilerState& s, double now) {
    // Example: scripts open at 2 ms, physics opens inside at 5 and closes at 9, scripts close at
    // 10. Scripts get 3 + 1 = 4 ms and physics 4.
    FrameStage current = s.stack.empty() ? FrameStage::Other : s.stack.back();
    s.frameStages[static_cast<size_t>(current)] += now - s.lastSwitch;
    s.lastSwitch = now;
}

}  // namespace

void FrameProfiler::SetEnabled(bool enabled) { State().enabled = enabled; }

bool FrameProfiler::enabled() { return State().enabled; }

void FrameProfiler::SetClock(Clock clock) { g_clock = clock ? clock : SteadyMs; }

// Only the enabled flag is carried over; the clock lives outside the state and stays too. A frame
// in progress is dropped, as inFrame becomes false.
void FrameProfiler::Reset() {
    bool enabled = State().enabled;
    State() = ProfilerState{};
    State().enabled = enabled;
}

void FrameProfiler::BeginFrame() {
    ProfilerState& s = State();
    if (!s.enabled) return;
    s.mainThread = std::this_thread::get_id();
    s.inFrame = true;
    // A stage left open in the last frame must not take this frame's time.
    s.stack.clear();
    s.frameStages.fill(0.0);
    s.frameStart = s.lastSwitch = Now();
}

void FrameProfiler::EndFrame() {
    ProfilerState& s = State();
    if (!s.enabled || !OnMainThread(s)) return;
    double now = Now();
    Charge(s, now);
    s.inFrame = false;
    // The first frame's time is kept for the report, but its stages stay out of the totals, which
    // GetReport divides by the number of later frames.
    const bool first = s.frameMs.empty();
    s.frameMs.push_back(now - s.frameStart);
    if (first) return;
    for (size_t i = 0; i < s.totals.size(); ++i) {
        s.totals[i] += s.frameStages[i];
        s.maxima[i] = std::max(s.maxima[i], s.frameStages[i]);
    }
}

bool FrameProfiler::Push(FrameStage stage) {
    ProfilerState& s = State();
    if (!s.enabled || !OnMainThread(s)) return false;
    // Charged before the stack changes, so the time up to now goes to the outer stage.
    Charge(s, Now());
    s.stack.push_back(stage);
    return true;
}

// Does not ask whether profiling is enabled, so a scope opened before it was switched off still
// closes its stage.
void FrameProfiler::Pop() {
    ProfilerState& s = State();
    if (!OnMainThread(s) || s.stack.empty()) return;
    Charge(s, Now());
    s.stack.pop_back();
}

const char* FrameProfiler::StageName(FrameStage stage) {
    switch (stage) {
        case FrameStage::Scripts: return "scripts";
        case FrameStage::Physics: return "physics";
        case FrameStage::DeformationUpload: return "deformation_upload";
        case FrameStage::Particles: return "particles";
        case FrameStage::Culling: return "culling";
        case FrameStage::Shadow: return "shadow";
        case FrameStage::Opaque: return "opaque";
        case FrameStage::Transparent: return "transparent";
        case FrameStage::Interface: return "interface";
        case FrameStage::ReadBack: return "read_back";
        case FrameStage::Other: return "other";
    }
    return "other";
}

double Percentile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    // With ten values, q = 0.95 gives ceil(9.5) = 10, so index 9, the largest; q = 0.5 gives index
    // 4. A q of 0 gives rank 0, which is taken as the first value.
    double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()));
    size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

FrameProfiler::Report FrameProfiler::GetReport(double budgetMs) {
    const ProfilerState& s = State();
    Report r;
    r.frames = static_cast<int64_t>(s.frameMs.size());
    if (s.frameMs.empty()) return r;
    r.firstFrameMs = s.frameMs.front();
    std::vector<double> rest(s.frameMs.begin() + 1, s.frameMs.end());
    if (rest.empty()) return r;
    std::sort(rest.begin(), rest.end());
    double sum = 0;
    for (double ms : rest) {
        sum += ms;
        if (ms > budgetMs) ++r.framesOverBudget;
        // Such a frame is counted in both figures.
        if (ms > 2.0 * budgetMs) ++r.framesOverTwiceBudget;
    }
    const double n = static_cast<double>(rest.size());
    r.meanMs = sum / n;
    r.p50Ms = Percentile(rest, 0.50);
    r.p95Ms = Percentile(rest, 0.95);
    r.p99Ms = Percentile(rest, 0.99);
    r.maxMs = rest.back();
    for (size_t i = 0; i < r.stages.size(); ++i) {
        r.stages[i].meanMs = s.totals[i] / n;
        r.stages[i].maxMs = s.maxima[i];
        // Total stage time over total frame time, so long frames weigh more than in a mean of
        // per-frame shares.
        r.stages[i].shareOfFrame = sum > 0 ? s.totals[i] / sum : 0.0;
    }
    return r;
}

const std::vector<double>& FrameProfiler::FrameTimes() { return State().frameMs; }

}  // namespace platform
