#include "platform/render/GpuStage.h"

#include <epoxy/gl.h>

namespace platform {

namespace {
// The work queued so far belongs to the stage that queued it, not to this one.
bool FinishAndPush(FrameStage stage) {
    if (!FrameProfiler::enabled()) return false;
    glFinish();
    return FrameProfiler::Push(stage);
}
}  // namespace

GpuStage::GpuStage(FrameStage stage) : _on(FinishAndPush(stage)) {}

GpuStage::~GpuStage() {
    if (!_on) return;
    glFinish();
    FrameProfiler::Pop();
}

}  // namespace platform
