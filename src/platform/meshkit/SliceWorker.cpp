#include "platform/meshkit/SliceWorker.h"

#include <utility>

namespace platform {

SliceWorker::~SliceWorker() {
    // The owner is going away: let a running slice end, and drop it without calling back. The
    // thread goes before the job it writes (members are freed after this body).
    if (_thread.joinable()) _thread.join();
}

bool SliceWorker::Start(Mesh mesh, const Plane& plane, const SliceOptions& options, Callback onDone, std::string* reason) {
    if (_job) {
        if (reason)
            *reason = _job->done.load(std::memory_order_acquire) ? "the previous slice's result has not been delivered yet"
                                                                 : "a slice is already running";
        return false;
    }
    // The previous slice's thread ended before its result was delivered: this returns at once.
    if (_thread.joinable()) _thread.join();
    _job = std::make_unique<Job>();
    _job->mesh = std::move(mesh);
    _job->plane = plane;
    _job->options = options;
    _job->onDone = std::move(onDone);
    Job* job = _job.get();
    // The worker sees the job only: it writes the result, then raises the flag, and ends.
    _thread = std::thread([job] {
        job->result = MeshSlicer::Slice(job->mesh, job->plane, job->options);
        job->done.store(true, std::memory_order_release);
    });
    return true;
}

bool SliceWorker::Poll() {
    if (!_job || !_job->done.load(std::memory_order_acquire)) return false;
    Deliver();
    return true;
}

bool SliceWorker::Finish() {
    if (!_job) return false;
    if (_thread.joinable()) _thread.join();
    Deliver();
    return true;
}

void SliceWorker::Deliver() {
    // Taken out first: the callback may start the next slice on this worker. The worker no longer
    // touches the job once its flag is up, so it can go now even if its thread is still ending.
    std::unique_ptr<Job> job = std::move(_job);
    if (job->onDone) job->onDone(job->result);
}

}  // namespace platform
