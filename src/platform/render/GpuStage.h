#pragma once
// A stage of drawing timed for the frame profiler: while profiling, the GPU's work is finished at the
// start and the end of the stage, so the stage holds the rasteriser's time and not only the time to submit it.
// (glFinish brackets rather than timer queries: the software rasteriser works at flush time, so a
// finished bracket is the honest measure, and a profiled frame costs a little more than a plain one.)
// Without profiling it costs one branch and leaves the GPU alone.
#include "platform/debug/FrameProfiler.h"

namespace platform {

class GpuStage {
public:
    explicit GpuStage(FrameStage stage);
    ~GpuStage();
    GpuStage(const GpuStage&) = delete;
    GpuStage& operator=(const GpuStage&) = delete;

private:
    bool _on;
};

}  // namespace platform
