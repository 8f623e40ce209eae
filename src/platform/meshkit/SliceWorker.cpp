#include "platform/meshkit/SliceWorker.h"

#include <utility>

namespace platform {

SliceWorker::~SliceWorker() {
    // The owner is going away: let a running slice end, stop the thread, drop the result.
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

bool SliceWorker::Start(Mesh mesh, const Plane& plane, const SliceOptions& options, Callback onDone, std::string* reason) {
    if (_job) {
        if (reason)
            *reason = _job->done.load(std::memory_order_acquire) ? "the previous slice's result has not been delivered yet"
                                                                 : "a slice is already running";
        return false;
    }
    _job = std::make_unique<Job>();
    _job->mesh = std::move(mesh);
    _job->plane = plane;
    _job->options = options;
    _job->onDone = std::move(onDone);
    if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending = _job.get();
    }
    _wake.notify_one();
    return true;
}

// The worker thread: takes one job at a time and touches nothing but it.
void SliceWorker::Run() {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || _pending; });
            if (_stop) return;
            job = std::exchange(_pending, nullptr);
        }
        job->result = MeshSlicer::Slice(job->mesh, job->plane, job->options);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            job->done.store(true, std::memory_order_release);
        }
        _finished.notify_all();
    }
}

bool SliceWorker::Poll() {
    if (!_job || !_job->done.load(std::memory_order_acquire)) return false;
    Deliver();
    return true;
}

bool SliceWorker::Finish() {
    if (!_job) return false;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _finished.wait(lock, [this] { return _job->done.load(std::memory_order_acquire); });
    }
    Deliver();
    return true;
}

void SliceWorker::Deliver() {
    // Taken out first: the callback may start the next slice on this worker.
    std::unique_ptr<Job> job = std::move(_job);
    if (job->onDone) job->onDone(job->result);
}

}  // namespace platform
