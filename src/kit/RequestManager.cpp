/*
 * Builds back end addresses, sends requests through the HTTP client and hands their answers to
 * callbacks, with a stored queue for records that must arrive. Requests of each kind start in
 * Begin, which files a Pending entry under the client's id; Poll later matches finished results to
 * those entries. PumpOutbox sends one stored record at a time, and Poll decides from the result
 * whether it is removed, passed over or retried. Awake must run first, since it creates the client
 * and the outbox.
 */
#include "kit/RequestManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "kit/ABTestingManager.h"
#include "kit/QXClock.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/QXOutbox.h"
#include "kit/QXUuid.h"
#include "platform/debug/Log.h"
#include "platform/resources/JsonText.h"
#include "platform/device/DeviceInfo.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

#ifndef WY_VERSION
#define WY_VERSION "0.0.0"
#endif

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(RequestManager)

// Unreserved characters stay, everything else is %XX, so no value can add or end a parameter.
std::string RequestManager::Encode(const std::string& value) {
    // Bytes are taken as unsigned so that the shift gives an index from 0 to 15 even above 0x7f.
    // For example '&' (0x26) becomes "%26", and a UTF-8 letter becomes one %XX group per byte.
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
            c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0f];
        }
    }
    return out;
}

namespace {
// The backend address is read again each time an address is built, but the outbox file is read
// only in Awake, so setting it later has no effect on a running manager.
std::string g_backend;
std::string g_outboxFile;

// The address without its query: warnings name the request, not the player's identifiers.
std::string WithoutQuery(const std::string& uri) { return uri.substr(0, uri.find('?')); }

// A base address ready for VERSION and a path: http(s), ending in "/v"; "" when unusable.
std::string Normalise(const std::string& base, const char* what) {
    if (base.empty()) return "";
    std::string why;
    if (!HttpClient::IsAllowedUrl(base, &why)) {
        // HasBackend comes through here again and again, PumpOutbox calling it from Update, so the
        // last refused base is remembered and an unchanged bad setting doesn't fill the log.
        static std::string reported;
        if (reported != base)
            Debug::LogError(
                RequestManager::LOG_PREFIX + " the back end's " + what + " address \"" + base + "\" is not used: " + why);
        reported = base;
        return "";
    }
    std::string out = base;
    while (!out.empty() && out.back() == '/') out.pop_back();
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "/v") != 0) out += "/v";
    return out;
}

// Goes through the kit's global instance because the static address functions have no manager of
// their own. Before the kit exists there is no configuration, and the addresses come out empty.
const QXConfig* KitConfig() {
    QXManager* kit = QXManager::instance.get();
    return kit ? &kit->GetConfig() : nullptr;
}

const char* KindName(int kind) { return kind == 0 ? "GET" : "POST"; }
}  // namespace

// Constructor and destructor are defined here, where HttpClient and QXOutbox are complete types;
// the header only declares them, and unique_ptr needs the full type to delete its object.
RequestManager::RequestManager() = default;
RequestManager::~RequestManager() = default;

void RequestManager::SetBackend(const std::string& baseUrl) { g_backend = baseUrl; }
void RequestManager::SetOutboxFile(const std::string& file) { g_outboxFile = file; }

std::string RequestManager::URL_PROD() {
    // A base set by SetBackend wins even when it is unusable: the result is then "", with no fall
    // back to the configuration.
    if (!g_backend.empty()) return Normalise(g_backend, "--backend");
    const QXConfig* config = KitConfig();
    return config ? Normalise(config->BackendUrl, "BackendUrl") : "";
}

std::string RequestManager::URL_DEV() {
    const QXConfig* config = KitConfig();
    return config ? Normalise(config->BackendUrlDev, "BackendUrlDev") : "";
}

std::string RequestManager::GetUrlEmptyStatic(const std::string& path, bool prod) {
    // With no base the result is just "6/<path>". Callers needn't check for that, because Begin
    // refuses the request when there is no back end.
    std::string base = (DEV_MODE && !prod) ? URL_DEV() : URL_PROD();
    return base + std::to_string(VERSION) + "/" + path;
}

std::string RequestManager::GetUrl(const std::string& path, const std::string& gets) {
    // `gets` goes in as it is, so the caller must pass its values through Encode first; the
    // identity values that follow are encoded here.
    return GetUrlEmpty(path) + "?" + gets + "&game_key=" + Encode(GetGameKey()) + "&game_version=" + Encode(GetGameVersion()) +
        "&game_ab_testing=" + Encode(GetGameAbTesting()) + "&device_platform=" + std::to_string(GetDevicePlatform()) +
        "&device_key=" + Encode(GetDeviceKey()) + "&device_advertising_id=" + Encode(GetDeviceAdvertisingId());
}

std::string RequestManager::GetGameKey() const {
    const QXConfig* config = qxConfig();
    return config ? config->gameQxId : "";
}

std::string RequestManager::GetGameVersion() const { return WY_VERSION; }

std::string RequestManager::GetGameAbTesting() const {
    QXManager* kit = qxManager();
    return kit && kit->abTestingManager ? kit->abTestingManager->GetPlayerSample() : "";
}

std::string RequestManager::GetDeviceKey() {
    std::string key = PlayerPrefs::GetString(DEVICE_KEY, "");
    // A missing key and a damaged one both fail the test and are replaced. The new key is stored
    // at once so that later calls return the same one.
    if (!QXUuid::IsV4(key)) {
        key = QXUuid::NewV4();
        PlayerPrefs::SetString(DEVICE_KEY, key);
    }
    return key;
}

std::string RequestManager::GetDeviceAdvertisingId() const {
    QXManager* kit = qxManager();
    return kit && kit->dataManager ? kit->dataManager->GetAdvertisingId() : "";
}

bool RequestManager::RequestLogs() const {
    const QXConfig* config = qxConfig();
    return config && config->IsLogActive(QXConfig::LOG_REQUESTS);
}

void RequestManager::Awake() {
    BaseManager::Awake();
    const QXConfig* config = qxConfig();
    HttpClient::Settings settings;
    if (config) {
        // The limits apply before the change to milliseconds: 0.01 s is raised to 0.05 s and gives
        // 50, and 1000 s is cut to 600 s and gives 600000.
        auto ms = [](float seconds) { return static_cast<long>(std::clamp(seconds, 0.05f, 600.0f) * 1000.0f); };
        settings.timeoutMs = ms(config->RequestTimeout);
        settings.connectTimeoutMs = ms(config->RequestConnectTimeout);
        // The cap is held between 1 KiB and 64 MiB (64 << 20 = 67108864 bytes).
        settings.maxAnswerBytes = static_cast<size_t>(std::clamp(config->RequestMaxAnswerBytes, 1024, 64 << 20));
    }
    _client = std::make_unique<HttpClient>(settings);
    if (!g_outboxFile.empty()) {
        std::string why;
        _outbox = QXOutbox::Open(g_outboxFile, &why);
        if (!_outbox) Debug::LogError(LOG_PREFIX + " " + why + "; records are kept in memory for this run only");
    }
    // Reached when no file was set and also when opening it failed. Other methods still test
    // _outbox before using it.
    if (!_outbox) _outbox = QXOutbox::OpenInMemory();
    // This platform's advertising identifier (none on a desktop) replaces the stored one.
    QXManager* kit = qxManager();
    if (kit && kit->dataManager) kit->dataManager->SetAdvertisingId(DeviceInfo::AdvertisingId());
    URL_PROD();  // a configured address that cannot be used is reported now, once
}

void RequestManager::Begin(Kind kind, const std::string& uri, const std::string& body, Callback action, int64_t outboxId) {
    std::string refused;
    if (!HasBackend())
        refused = "no back end is set";
    else if (!Reachability::IsReachable())
        refused = "no network";
    if (RequestLogs()) {
        if (kind == Kind::Get)
            Debug::Log(LOG_PREFIX + "[GET] " + uri);
        else
            Debug::Log(LOG_PREFIX + "[POST] " + uri + " = " + body);
    }
    HttpClient::Request request;
    if (refused.empty()) {
        request.method = kind == Kind::Get ? HttpClient::Method::Get : HttpClient::Method::Post;
        request.url = uri;
        request.body = body;
        if (kind != Kind::Get) request.contentType = "application/json";
    }
    // A refused request still goes through the client, which answers it at once as failed: every
    // callback then runs from Update, never from inside the call that started it.
    uint64_t id = _client->Start(std::move(request));
    // Filing the entry after Start is no race: even if the worker finishes first, results are
    // collected only by Poll, on this same thread.
    _requests[id] = Pending{kind, uri, std::move(action), outboxId};
    // Poll puts this reason in place of the client's own error, which would only describe the
    // blank request.
    if (!refused.empty()) _refusals[id] = refused;
}

void RequestManager::SendGet(const std::string& uri, Callback action) { Begin(Kind::Get, uri, "", std::move(action)); }

void RequestManager::SendPost(const std::string& uri, const std::string& data, Callback action) {
    Begin(Kind::Post, uri, data, std::move(action));
}

void RequestManager::SendGetJson(const std::string& uri, JsonCallback action) {
    // The address and the callback are captured by value because the lambda runs in a later Poll,
    // after this call has returned. A failed request gives no answer and isn't parsed, as Poll has
    // already logged it.
    SendGet(uri, [uri, action = std::move(action)](const std::optional<std::string>& answer) {
        std::optional<nlohmann::json> parsed = answer ? ParseJsonObject(answer, uri) : std::nullopt;
        if (action) action(parsed);
    });
}

std::optional<nlohmann::json> RequestManager::ParseJsonObject(const std::optional<std::string>& answer, const std::string& uri) {
    if (!answer) return std::nullopt;
    const std::string where = LOG_PREFIX + " " + WithoutQuery(uri) + ": ";
    if (answer->find_first_not_of(" \t\r\n") == std::string::npos) {
        Debug::LogWarning(where + "the answer is empty");
        return std::nullopt;
    }
    // Only the size goes to the log: the answer is the back end's, and may be anything.
    nlohmann::json parsed;
    std::string why;
    if (!platform::JsonText::Parse(*answer, "answer", parsed, why)) {
        Debug::LogWarning(where + "the answer is not JSON (" + std::to_string(answer->size()) + " bytes)");
        return std::nullopt;
    }
    if (!parsed.is_object()) {
        Debug::LogWarning(where + "the answer is a JSON " + std::string(parsed.type_name()) + ", not an object");
        return std::nullopt;
    }
    return parsed;
}

void RequestManager::PostRecord(const std::string& path, const std::string& body) {
    // Storing comes before sending, so a record outlives a failed request. Only when it can't be
    // stored is it posted directly, without a retry.
    if (!_outbox || !_outbox->Add(path, body, QXClock::UnixSeconds())) {
        // Without an outbox the record can only be tried once.
        SendPost(GetUrlEmpty(path), body);
        return;
    }
    // A new record ends the current retry wait. What goes out is still the oldest waiting record,
    // not necessarily this one.
    _outboxRetryIn = 0.0f;
    PumpOutbox();
}

size_t RequestManager::InFlight() const { return _client ? _client->InFlight() : 0; }

void RequestManager::DrainOutbox() {
    _outboxRetryIn = 0.0f;
    PumpOutbox();
}

void RequestManager::PumpOutbox() {
    // The in-flight id is what keeps records in order and one at a time. A call that fails one of
    // these tests loses nothing, since Update tries again next frame.
    if (!_outbox || !_client || _outboxInFlight != 0 || _outboxRetryIn > 0.0f || !HasBackend()) return;
    if (!Reachability::IsReachable()) return;
    // Starts above the refused ids: with records 3, 4 and 5 waiting and 3 refused,
    // _outboxSkipBelow is 3 and record 4 goes next.
    std::optional<QXOutbox::Record> record = _outbox->Oldest(_outboxSkipBelow);
    if (!record) return;
    // The record stays stored while it travels. If its answer is lost it is sent again, so the
    // back end may receive the same record twice.
    _outboxInFlight = record->id;
    Begin(Kind::Outbox, GetUrlEmpty(record->path), record->body, nullptr, record->id);
}

void RequestManager::Poll(bool runCallbacks) {
    if (!_client) return;
    for (HttpClient::Result& result : _client->TakeFinished()) {
        auto it = _requests.find(result.id);
        if (it == _requests.end()) continue;
        // The entry is moved out and erased before its callback runs, because the callback may
        // start another request and so change _requests.
        Pending pending = std::move(it->second);
        _requests.erase(it);
        if (auto refusal = _refusals.find(result.id); refusal != _refusals.end()) {
            result.error = refusal->second;
            _refusals.erase(refusal);
        }
        const char* type = KindName(pending.kind == Kind::Get ? 0 : 1);
        if (!result.ok)
            Debug::LogWarning(LOG_PREFIX + "[" + type + "][ERROR] " + WithoutQuery(pending.uri) + " " + result.error);
        else if (RequestLogs())
            Debug::Log(LOG_PREFIX + "[" + type + "] " + WithoutQuery(pending.uri) + " answered " +
                std::to_string(result.body.size()) + " bytes");
        if (pending.kind == Kind::Outbox) {
            // Frees the slot whatever the outcome. Success deletes the record; a 4xx status such
            // as 422 passes over it for this run; any other failure, including 408 (timeout) and
            // 429 (too many requests), leaves it first in line for a later try.
            _outboxInFlight = 0;
            if (result.ok) {
                _outbox->Remove(pending.outboxId);
            } else if (result.status >= 400 && result.status < 500 && result.status != 408 && result.status != 429) {
                // The back end refuses this record: the next ones go ahead, it stays for the next run.
                _outboxSkipBelow = pending.outboxId;
            } else {
                const QXConfig* config = qxConfig();
                // The wait is at least one second, so a configured interval of zero can't make a
                // failing record go out every frame.
                _outboxRetryIn = std::max(1.0f, config ? config->OutboxRetryInterval : 30.0f);
            }
            // Outbox sends carry no callback, so the rest of the loop is for ordinary requests.
            continue;
        }
        // The back end answers again: what waits in the outbox goes now.
        if (result.ok) _outboxRetryIn = 0.0f;
        if (runCallbacks && pending.action) {
            if (result.ok)
                pending.action(std::move(result.body));
            else
                pending.action(std::nullopt);
        }
    }
}

void RequestManager::Update() {
    // Counts real time, so a game with its time scale at zero still retries. Polling comes before
    // pumping so that a slot freed in this frame is used in the same frame.
    if (_outboxRetryIn > 0.0f) _outboxRetryIn -= Time::unscaledDeltaTime();
    Poll(true);
    PumpOutbox();
}

bool RequestManager::Flush(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Drops any earlier wait so that the first pass can send at once.
    _outboxRetryIn = 0.0f;
    for (;;) {
        // While the program is quitting, finished requests are still taken and logged, but their
        // callbacks are not run.
        Poll(!isQuitting);
        PumpOutbox();
        // Nothing on its way means the outbox is empty, only refused records remain, or sending
        // can't go on. The first two return true. After a failure the new retry wait stops
        // PumpOutbox, so this returns false without using up the remaining time.
        if (_outboxInFlight == 0) return !_outbox || !_outbox->Oldest(_outboxSkipBelow);
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Waits in slices of at most 0.02 s, so that the next record follows soon after an answer.
        _client->WaitIdle(std::min(left, 0.02));
    }
}

void RequestManager::OnDestroy() {
    // Only quitting may block here; a manager destroyed while the program goes on leaves its
    // records where they are.
    if (isQuitting && _client && _outbox && HasBackend()) {
        const QXConfig* config = qxConfig();
        Flush(std::clamp(config ? config->RequestExitWait : 2.0f, 0.0f, 30.0f));
    }
    // The count includes records refused in this run. _outboxSkipBelow isn't stored, so those kept
    // in a file are tried again next time.
    if (_outbox && _outbox->Count() > 0)
        Debug::Log(LOG_PREFIX + " " + std::to_string(_outbox->Count()) + " record(s) wait in the outbox for the back end");
    _client.reset();  // stops the worker; unanswered requests are abandoned
    _requests.clear();
    BaseManager::OnDestroy();
}

}  // namespace Tavrin::Mosskit
