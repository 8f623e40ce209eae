#pragma once
// The kit's calls to the maker's back end.
//
// Addresses: the base address is a setting (--backend, else QXConfig.BackendUrl; "" = no back
// end). A base that does not end in "/v" gets it, so "http://host:8080" and
// "http://host:8080/v" both give "http://host:8080/v6/<path>". Only http and https are used.
//
// Threading: requests run on the HTTP client's worker thread (platform::HttpClient); this
// manager lives on the main thread and is the only one to touch its callbacks, the outbox and
// the log. Each frame, Update takes the finished requests and runs their callbacks there, so a
// slow, dead or garbage-answering back end never blocks a frame and no callback runs off the main
// thread. A callback gets the answer's text, or nothing when the request failed (no back end, no
// network, refused, timed out, an error status, an answer over the size cap); failures are logged
// as warnings naming the request and why.
//
// Records (the session record, partner events) go through PostRecord: they are written to the
// outbox first and leave it oldest first, one at a time, once the back end takes them; a failure
// waits QXConfig.OutboxRetryInterval seconds, or less when another request gets an answer. At
// exit the outbox gets QXConfig.RequestExitWait seconds to empty; what is left goes next run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/BaseManager.h"

namespace platform {
class HttpClient;
}

namespace Tavrin::Mosskit {

class QXOutbox;

class RequestManager : public BaseManager {
    WY_COMPONENT(RequestManager, BaseManager)
public:
    RequestManager();
    ~RequestManager() override;

    static constexpr int VERSION = 6;
    static constexpr bool DEV_MODE = false;
    static constexpr int DEVICE_PLATFORM = 2;
    static inline const std::string LOG_PREFIX = "[Mosskit - Request]";
    static inline const std::string DEVICE_KEY = "QX_DEVICE_KEY";
    using Callback = std::function<void(const std::optional<std::string>& answer)>;
    using JsonCallback = std::function<void(const std::optional<nlohmann::json>& answer)>;

    // Program-wide, set before the scene starts (the program sets them from its flags): the base
    // address that replaces the configuration's ("" = keep the configuration's), and the outbox
    // file ("" = an outbox in memory, for tests and tools).
    static void SetBackend(const std::string& baseUrl);
    static void SetOutboxFile(const std::string& file);
    // The base addresses in use, normalised to end in "/v"; "" when there is none.
    static std::string URL_PROD();
    static std::string URL_DEV();

    static std::string GetUrlEmptyStatic(const std::string& path, bool prod = false);
    std::string GetUrlEmpty(const std::string& path) const { return GetUrlEmptyStatic(path, false); }
    // The address with "?", `gets` and the identity parameters (values percent-encoded).
    std::string GetUrl(const std::string& path, const std::string& gets = "");
    // A query value percent-encoded: nothing in it can add or end a parameter.
    static std::string Encode(const std::string& value);
    void SendGet(const std::string& uri, Callback action = nullptr);
    void SendPost(const std::string& uri, const std::string& data, Callback action = nullptr);
    // GET whose answer must be a JSON object: the callback gets the parsed object, or nothing
    // (with a warning saying what was wrong) for no answer, an empty one, one that is not JSON or
    // not an object.
    void SendGetJson(const std::string& uri, JsonCallback action);
    // A record for the back end at `path` ("analytics/session"), kept until it gets there.
    void PostRecord(const std::string& path, const std::string& body);
    // The answer as a JSON object, or nothing with a warning naming `uri` and the fault.
    static std::optional<nlohmann::json> ParseJsonObject(const std::optional<std::string>& answer, const std::string& uri);

    std::string GetGameKey() const;
    std::string GetGameVersion() const;
    std::string GetGameAbTesting() const;
    int GetDevicePlatform() const { return DEVICE_PLATFORM; }
    // This installation's random identifier, made on first use and kept in the preferences.
    static std::string GetDeviceKey();
    std::string GetDeviceAdvertisingId() const;

    bool HasBackend() const { return !URL_PROD().empty(); }
    // Requests started and not yet answered (outbox sends included).
    size_t InFlight() const;
    QXOutbox* outbox() const { return _outbox.get(); }
    // Sends the oldest waiting record now if none is on its way (ignores the retry wait).
    void DrainOutbox();
    // Blocks up to `seconds` while the outbox empties (leaving the program; tests).
    bool Flush(double seconds);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    enum class Kind { Get, Post, Outbox };
    struct Pending {
        Kind kind;
        std::string uri;
        Callback action;
        int64_t outboxId = 0;
    };
    void Begin(Kind kind, const std::string& uri, const std::string& body, Callback action, int64_t outboxId = 0);
    void Poll(bool runCallbacks);
    void PumpOutbox();
    bool RequestLogs() const;

    std::unique_ptr<platform::HttpClient> _client;
    std::unique_ptr<QXOutbox> _outbox;
    std::map<uint64_t, Pending> _requests;
    std::map<uint64_t, std::string> _refusals;  // requests refused before they left, and why
    int64_t _outboxInFlight = 0;  // id of the record on its way, 0 = none
    int64_t _outboxSkipBelow = 0;  // records up to this id were refused by the back end this run
    float _outboxRetryIn = 0.0f;
};

}  // namespace Tavrin::Mosskit
