#pragma once
// HTTP GET and POST for the kit's back end, on libcurl's multi interface driven by one worker
// thread, so that no request ever blocks a frame.
//
// Threading: Start, TakeFinished, InFlight and WaitIdle are for the owner's thread (the main
// thread). They only touch the two queues below under _mutex. The worker thread alone owns the
// curl handles: it moves started requests into the multi handle, runs the transfers and moves each
// finished transfer's result into the finished queue. Results therefore reach the owner only when
// it calls TakeFinished (once a frame), never from the worker. Destroying the client stops the
// worker and abandons unfinished transfers.
//
// Only http:// and https:// addresses are taken (redirects are not followed); every transfer has a
// time-out and an answer larger than the cap fails instead of growing without limit.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class HttpClient {
public:
    struct Settings {
        long timeoutMs = 10000;  // the whole transfer
        long connectTimeoutMs = 5000;  // up to the connection
        size_t maxAnswerBytes = 1 << 20;
    };
    enum class Method { Get, Post };
    struct Request {
        Method method = Method::Get;
        std::string url;
        std::string body;  // POST only
        std::string contentType;  // POST only; "" sends none
    };
    struct Result {
        uint64_t id = 0;
        bool ok = false;  // a 2xx answer within the limits
        long status = 0;  // HTTP status; 0 when no answer came
        std::string body;  // the answer (also for error statuses, up to the cap)
        std::string error;  // why it failed, for the log; "" when ok
    };

    explicit HttpClient(Settings settings);
    HttpClient() : HttpClient(Settings{}) {}
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // An address the client will fetch: http or https, with a host. False with the reason.
    static bool IsAllowedUrl(const std::string& url, std::string* why = nullptr);

    // Queues the request and returns its id (never 0). A refused address finishes at once as a
    // failure, so every request is answered through TakeFinished.
    uint64_t Start(Request request);
    // The requests finished since the last call, in the order they finished.
    std::vector<Result> TakeFinished();
    // Started and not yet taken.
    size_t InFlight() const;
    // Blocks until every started request has finished or `seconds` have passed; true when all
    // finished. Only for leaving the program and for tests, never inside a frame.
    bool WaitIdle(double seconds);
    const Settings& settings() const { return _settings; }

private:
    struct Pending {
        uint64_t id;
        Request request;
    };
    // The worker: starts what was queued, hands back what finished, until told to stop.
    void Run();
    // A finished request, for the owner to take.
    void Deliver(Result result);

    Settings _settings;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Pending> _started;  // waiting for the worker
    std::vector<Result> _finished;  // waiting for the owner
    size_t _inFlight = 0;  // started and not yet taken
    size_t _unfinished = 0;  // started and not yet finished by the worker
    uint64_t _nextId = 1;
    bool _stop = false;
    void* _multi = nullptr;  // CURLM*, the worker's; set before the thread starts
    std::thread _worker;
};

}  // namespace platform
