#pragma once
// Slices a mesh on a worker thread and hands the result back on the main thread, one slice at a
// time. The result is exactly what MeshSlicer::Slice gives for the same mesh, plane and options.
//
// Use: Start() with a copy of the mesh and the plane; call Poll() once a frame (an Update or
// LateUpdate of the owning component); when the slice is done, Poll() calls the callback, on the
// thread that polls. A Start() while a slice runs, or while its result waits for Poll(), is refused
// (false with the reason), so the caller can log it as ignored; busy() tells whether one is under way.
//
// Threading rules:
// - Start, Poll, Finish, busy and the destructor are main-thread calls (the thread that owns the
//   worker); the callback runs inside Poll or Finish, on that thread, and may touch the scene.
// - The worker thread touches only the job: its own copy of the mesh, the plane, the options and
//   the result it fills. It never touches the scene, the callback or anything the caller shares.
// - Each slice runs on a thread of its own, which ends with the slice: a sliced part that keeps
//   its worker keeps no idle thread. The ended thread is joined by the next Start or by the
//   destructor (at once, it has long ended), never by Poll, so delivery waits for nothing.
// - Hand-over: the worker writes the result, then raises the job's atomic done flag (release) as
//   its last step; Poll reads the result only after seeing the flag (acquire). Finish joins the
//   thread first.
// - Destroying the worker while a slice runs waits for the slice to end (a few milliseconds for a
//   car part) and drops its result without calling back: the owner is going away.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/math/Plane.h"
#include "platform/meshkit/MeshSlicer.h"
#include "platform/render/Mesh.h"

namespace platform {

class SliceWorker {
public:
    using Callback = std::function<void(MeshSliceResult& result)>;

    SliceWorker() = default;
    SliceWorker(const SliceWorker&) = delete;
    SliceWorker& operator=(const SliceWorker&) = delete;
    ~SliceWorker();

    // Starts slicing `mesh` (the worker's own copy) by `plane` (mesh-local). False, with `reason`
    // when given, if a slice is already under way; the callback is then never called for this call.
    bool Start(Mesh mesh, const Plane& plane, const SliceOptions& options, Callback onDone, std::string* reason = nullptr);
    // From an accepted Start until its callback is called (inside the callback it is false again, so
    // the callback may start the next slice).
    bool busy() const { return _job != nullptr; }
    // Once a frame: when the slice is done, joins the worker and calls the callback; true when it did.
    bool Poll();
    // Waits for the slice under way, then delivers it as Poll does; false when there was none.
    bool Finish();

private:
    struct Job {
        Mesh mesh;
        Plane plane;
        SliceOptions options;
        Callback onDone;
        MeshSliceResult result;
        std::atomic<bool> done{false};
    };
    void Deliver();

    // The job, from Start to delivery. It outlives the thread that fills it: the thread is joined
    // before a new job replaces it and before the destructor frees it.
    std::unique_ptr<Job> _job;
    std::thread _thread;
};

}  // namespace platform
