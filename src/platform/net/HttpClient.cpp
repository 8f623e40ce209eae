/*
 * Carries each request from the owner's thread to libcurl and back. Start checks the address,
 * queues the request under the lock and wakes the worker. Run then takes the queue over and has
 * Begin turn each entry into an easy handle paired with a Transfer in `running`. While curl drives
 * the handles, Collect gathers the answers. Finish turns an ended transfer into a Result and
 * Deliver queues that for TakeFinished. The lock guards only the queues, counters and stop flag,
 * and is never held during curl's work.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

namespace platform {
namespace {

// Called from the constructor and from IsAllowedUrl, which is static and may run before any client
// exists; call_once keeps curl's global set-up to a single run even when threads race.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer as the worker holds it.
struct Transfer {
    uint64_t id = 0;
    std::string url;
    std::string answer;
    size_t cap = 0;
    bool overflow = false;
    curl_slist* headers = nullptr;
    // Curl writes its message here through a raw pointer, so the Transfer must stay at one address
    // until its handle is cleaned up.
    char errors[CURL_ERROR_SIZE] = {};
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // A block that would pass the cap is dropped whole: with a cap of 1048576 and 1048000 bytes
    // held, 1000 more make 1049000 and end the transfer, while an answer of exactly 1048576 is
    // kept.
    if (t->answer.size() + bytes > t->cap) {
        t->overflow = true;
        return 0;  // ends the transfer with a write error
    }
    t->answer.append(data, bytes);
    return bytes;
}

}  // namespace

bool HttpClient::IsAllowedUrl(const std::string& url, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.empty()) return fail("no address");
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and be taken
    // for a control character.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return fail("the address holds blanks or control characters");
    GlobalInit();
    CURLU* parsed = curl_url();
    if (!parsed) return fail("out of memory");
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> guard(parsed, curl_url_cleanup);
    // Without a default scheme an address like "example.com/x" is refused rather than guessed.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return fail("not a valid address");
    char* scheme = nullptr;
    char* host = nullptr;
    bool allowed = false;
    std::string reason;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) {
        reason = "the address has no scheme";
    } else {
        std::string s = scheme;
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (s != "http" && s != "https")
            reason = "only http and https addresses are used, not " + s;
        else if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host)
            reason = "the address has no host";
        else
            allowed = true;
    }
    // Both strings were allocated by curl and go back to it on every path; one that was never
    // filled is null, which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    return allowed ? true : fail(reason);
}

HttpClient::HttpClient(Settings settings) : _settings(settings) {
    GlobalInit();
    _multi = curl_multi_init();
    // The thread starts only once _multi is set, because Run reads it without the lock. With no
    // multi handle there is no worker, and Start refuses every request.
    if (_multi) _worker = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    // Wakes the worker out of its poll so that it sees _stop now and not up to 500 ms later. The
    // multi handle may be cleaned up only after the join, when Run has released its transfers.
    if (_multi) curl_multi_wakeup(static_cast<CURLM*>(_multi));
    if (_worker.joinable()) _worker.join();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

uint64_t HttpClient::Start(Request request) {
    std::string why;
    bool allowed = IsAllowedUrl(request.url, &why);
    if (allowed && !_multi) {
        allowed = false;
        why = "the HTTP client could not start";
    }
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        id = _nextId++;
        ++_inFlight;
        // A refused request counts in _inFlight, since its result still has to be taken, but not
        // in _unfinished, since the worker will never deliver it and WaitIdle would wait in vain.
        if (allowed) {
            ++_unfinished;
            _started.push_back({id, std::move(request)});
        } else {
            Result refused;
            refused.id = id;
            refused.error = why;
            _finished.push_back(std::move(refused));
        }
    }
    if (allowed) curl_multi_wakeup(static_cast<CURLM*>(_multi));
    return id;
}

std::vector<HttpClient::Result> HttpClient::TakeFinished() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<Result> out;
    out.swap(_finished);
    _inFlight -= out.size();
    return out;
}

size_t HttpClient::InFlight() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _inFlight;
}

bool HttpClient::WaitIdle(double seconds) {
    std::unique_lock<std::mutex> lock(_mutex);
    // Waits on _unfinished, not _inFlight, so results that nobody has taken yet do not hold it up.
    // The lock is let go while waiting, which lets Deliver in.
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return _unfinished == 0; });
}

namespace {
using Running = std::map<CURL*, std::unique_ptr<Transfer>>;

// A transfer set up for `request` and added to `multi`; false when curl has no handle to give.
bool Begin(
    CURLM* multi, uint64_t id, const HttpClient::Request& request, const HttpClient::Settings& settings, Running& running) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->url = request.url;
    t->cap = settings.maxAnswerBytes;
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals in a threaded program
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx answer therefore ends the transfer, and Finish reports it as an error such as "HTTP
    // 302".
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    // Stops an answer whose announced length is over the cap; Collect enforces the same cap on the
    // bytes that really arrive.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxAnswerBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errors);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "wreckyard");
    if (request.method == HttpClient::Method::Post) {
        // The size has to be set before the body: curl copies that many bytes at the next call,
        // where it would otherwise stop at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        if (!request.contentType.empty())
            t->headers = curl_slist_append(t->headers, ("Content-Type: " + request.contentType).c_str());
        // No "Expect: 100-continue" round trip before the body.
        t->headers = curl_slist_append(t->headers, "Expect:");
        // Curl keeps only the pointer to this list, so the Transfer holds it until Release.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    }
    // Moving the unique_ptr leaves the Transfer itself in place, so the pointers handed to curl
    // above stay good.
    running[easy] = std::move(t);
    curl_multi_add_handle(multi, easy);
    return true;
}

void Release(CURLM* multi, CURL* easy, Transfer& t) {
    curl_multi_remove_handle(multi, easy);
    curl_slist_free_all(t.headers);
    curl_easy_cleanup(easy);
}

// What a finished transfer comes to: ok with a 2xx answer, else the reason. The transfer is released.
HttpClient::Result Finish(CURLM* multi, CURL* easy, CURLcode code, Running& running) {
    std::unique_ptr<Transfer> t = std::move(running[easy]);
    running.erase(easy);
    HttpClient::Result r;
    r.id = t->id;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
    r.body = std::move(t->answer);
    // Tested before the general case because Collect's refusal reaches here as a mere write error,
    // which would hide the real reason.
    if (t->overflow || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "the answer is larger than " + std::to_string(t->cap) + " bytes";
    } else if (code != CURLE_OK) {
        r.error = t->errors[0] ? std::string(t->errors) : std::string(curl_easy_strerror(code));
    } else if (r.status < 200 || r.status >= 300) {
        r.error = "HTTP " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    if (r.error.size() > 1 && r.error.back() == '\n') r.error.pop_back();
    // Comes last: the status is read from the handle and the error text from the Transfer.
    Release(multi, easy, *t);
    return r;
}
}  // namespace

// Takes results from the worker only, for requests Start counted in _unfinished; each must pass
// here exactly once or WaitIdle's count goes wrong.
void HttpClient::Deliver(Result result) {
    std::lock_guard<std::mutex> lock(_mutex);
    _finished.push_back(std::move(result));
    --_unfinished;
    _changed.notify_all();
}

void HttpClient::Run() {
    CURLM* multi = static_cast<CURLM*>(_multi);
    Running running;
    for (;;) {
        std::deque<Pending> incoming;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stop) break;
            // Swapping empties the queue in one step, so Begin runs without the lock and Start is
            // not held up.
            incoming.swap(_started);
        }
        for (Pending& p : incoming) {
            if (Begin(multi, p.id, p.request, _settings, running)) continue;
            Result r;
            r.id = p.id;
            r.error = "out of memory";
            Deliver(std::move(r));
        }
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        // The handle and result code are read from the message before Finish runs, since removing
        // the handle makes the message invalid.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) Deliver(Finish(multi, msg->easy_handle, msg->data.result, running));
        // Sleeps until a socket is ready, a wakeup comes or 500 ms pass. A wakeup sent before the
        // poll begins makes it return at once, so a request queued just after the swap is not left
        // waiting.
        curl_multi_poll(multi, nullptr, 0, 500, nullptr);
    }
    for (auto& [easy, t] : running) Release(multi, easy, *t);
}

}  // namespace platform
