/*
 * Obtains cross-promotion records from the back end or a bundled JSON list, and reports displays
 * and clicks. RequestAd answers from the list before returning when the back end cannot be asked;
 * otherwise it sends a GET and answers in the callback, falling back to the list if the reply
 * holds no valid record. Records from both sources pass through Parse, so they meet the same
 * checks. The list is read on first need and handed out in rotation, with _next holding the
 * position.
 */
#include "kit/UtilsAds.h"

#include "kit/QXConfig.h"
#include "kit/QXManager.h"
#include "kit/RequestManager.h"
#include "platform/debug/Log.h"
#include "platform/resources/Resources.h"
#include "platform/services/Browser.h"

namespace Tavrin::Mosskit {
using namespace platform;

namespace {
RequestManager* Requests() {
    QXManager* kit = QXManager::instance.get();
    return kit ? kit->requestManager.get() : nullptr;
}

// An empty string is accepted here; whether a field may be empty is decided by Parse. On failure
// `out` is left as it was.
bool ReadString(const nlohmann::json& j, const char* key, std::string& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        why = std::string("\"") + key + "\" is " +
            (it == j.end() ? "missing" : std::string("a ") + it->type_name() + ", not a string");
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadId(const nlohmann::json& j, const char* key, int64_t& out, std::string& why) {
    auto it = j.find(key);
    // The type is tested before the value is read, so 3.0 is refused as not whole. An unsigned
    // value too large for int64_t converts to a negative one and is refused too.
    if (it == j.end() || !it->is_number_integer() || it->get<int64_t>() < 0) {
        why = std::string("\"") + key + "\" is " +
            (it == j.end()                    ? "missing"
                    : it->is_number_integer() ? "negative"
                                              : std::string("a ") + it->type_name() + ", not a whole number");
        return false;
    }
    out = it->get<int64_t>();
    return true;
}
}  // namespace

bool UtilsAds::IsWebAddress(const std::string& text) { return text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0; }

bool UtilsAds::IsResourcePath(const std::string& text) {
    if (text.empty() || text.size() > 256 || text.front() == '/' || text.back() == '/') return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
                c == '/'))
            return false;
    // Checks each part between slashes, so "a/../b" and "a//b" are refused while "a..b" passes as
    // an ordinary name. For "ab/cd" the parts start at 0 and 3; the next start, 6, is past the
    // size of 5 and ends the loop.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<UtilsAds::Promotion> UtilsAds::Parse(const nlohmann::json& record, std::string& why) {
    if (!record.is_object()) {
        why = std::string("the record is a JSON ") + record.type_name() + ", not an object";
        return std::nullopt;
    }
    Promotion p;
    // Reading stops at the first bad field, so `why` names that one only. Fields not listed here
    // are ignored.
    if (!ReadString(record, "game_key", p.game_key, why) || !ReadId(record, "game_id", p.game_id, why) ||
        !ReadId(record, "video_id", p.video_id, why) || !ReadId(record, "device_id", p.device_id, why) ||
        !ReadString(record, "link", p.link, why) || !ReadString(record, "video", p.video, why) ||
        !ReadString(record, "name", p.name, why))
        return std::nullopt;
    // An empty link is allowed and means that a click opens nothing. An empty video is refused
    // below, because IsResourcePath rejects empty text.
    if (!p.link.empty() && !IsWebAddress(p.link)) {
        why = "\"link\" is not an http(s) address";
        return std::nullopt;
    }
    if (!IsWebAddress(p.video) && !IsResourcePath(p.video)) {
        why = "\"video\" is neither an http(s) address nor a resource path";
        return std::nullopt;
    }
    return p;
}

std::string UtilsAds::VideoSource(const Promotion& promotion) {
    if (!IsWebAddress(promotion.video)) return promotion.video;
    Debug::LogWarning(LOG_PREFIX + " \"" + promotion.name + "\": only bundled clips are played; " + DEFAULT_CLIP +
        " plays instead of " + promotion.video);
    return DEFAULT_CLIP;
}

std::string UtilsAds::Query(const std::optional<Promotion>& held) {
    if (!held) return "";
    // Begins with an ampersand because it is appended to other parameters. The text key is
    // encoded; the ids are plain digits and need no encoding.
    return "&ads_game_key=" + RequestManager::Encode(held->game_key) + "&ads_game_id=" + std::to_string(held->game_id) +
        "&ads_device_id=" + std::to_string(held->device_id) + "&ads_video_id=" + std::to_string(held->video_id);
}

// RequestAd and Report use Requests() without a null test, relying on this having returned true
// just before.
bool UtilsAds::CanAskBackend() {
    QXManager* kit = QXManager::instance.get();
    RequestManager* requests = Requests();
    return kit && requests && requests->HasBackend() && !kit->GetConfig().gameQxId.empty();
}

void UtilsAds::LoadBundled() {
    // Reads again only when bundledList has changed. The flag is set before the file is opened, so
    // a missing or malformed list is logged once, not at each request.
    if (_loaded && _loadedList == bundledList) return;
    _loaded = true;
    _loadedList = bundledList;
    // Emptied before reading, so a failed load leaves no promotions from the previous list and the
    // rotation starts at its beginning.
    _bundled.clear();
    _next = 0;
    const std::string file = Resources::FindFile(bundledList, {".json"});
    std::string text, why;
    if (file.empty()) {
        Debug::LogError(LOG_PREFIX + " no bundled promotions: no file for \"" + bundledList + "\" in " + Resources::Root());
        return;
    }
    if (!Resources::ReadFile(file, text, why)) {
        Debug::LogError(LOG_PREFIX + " no bundled promotions: " + why);
        return;
    }
    // With exceptions turned off, bad syntax gives a discarded value. The tests below run in
    // order, so the "promotions" member is read only from an object that has one.
    nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_object() || !list.contains("promotions") || !list["promotions"].is_array()) {
        Debug::LogError(LOG_PREFIX + " no bundled promotions: " + file + " is not an object with a \"promotions\" list");
        return;
    }
    const nlohmann::json& records = list["promotions"];
    // One bad record does not cost the others. The index logged is the position in the file, which
    // can differ from the one in _bundled after a skip.
    for (size_t i = 0; i < records.size(); ++i) {
        std::optional<Promotion> p = Parse(records[i], why);
        if (p)
            _bundled.push_back(std::move(*p));
        else
            Debug::LogError(LOG_PREFIX + " " + file + ": promotions[" + std::to_string(i) + "] is skipped: " + why);
    }
    if (_bundled.empty()) Debug::LogError(LOG_PREFIX + " " + file + " holds no usable promotion");
}

size_t UtilsAds::BundledCount() {
    LoadBundled();
    return _bundled.size();
}

std::optional<UtilsAds::Promotion> UtilsAds::NextBundled() {
    LoadBundled();
    if (_bundled.empty()) return std::nullopt;
    // With three records the positions run 0, 1, 2, 0. The empty check above also keeps the
    // remainder from dividing by zero.
    return _bundled[_next++ % _bundled.size()];
}

void UtilsAds::RequestAd(const std::optional<Promotion>& held, Answer answer) {
    if (!CanAskBackend()) {
        // No back end, or the game's identity is not set: the service's answer is empty.
        answer(NextBundled());
        return;
    }
    const std::string uri = Requests()->GetUrl(PATH + "request", Query(held));
    // The pending request does not keep this object alive. It must be owned by a shared_ptr:
    // otherwise the weak pointer is empty and the callback returns without calling `answer`.
    std::weak_ptr<UtilsAds> weak = weak_from_this();
    Requests()->SendGet(uri, [weak, answer = std::move(answer)](const std::optional<std::string>& text) {
        std::shared_ptr<UtilsAds> self = weak.lock();
        if (!self) return;  // the box is gone
        std::optional<Promotion> promotion;
        // Stands when no text arrived; a failed Parse replaces it with its own reason for the
        // warning below.
        std::string why = "no answer";
        if (text) {
            if (std::optional<nlohmann::json> record = RequestManager::ParseJsonObject(text, PATH + "request"))
                promotion = Parse(*record, why);
            else
                why = "the answer is not a JSON object";
        }
        if (!promotion) {
            Debug::LogWarning(LOG_PREFIX + " " + PATH + "request: " + why + "; a bundled promotion is used");
            promotion = self->NextBundled();
        }
        answer(promotion);
    });
}

// Sent without a callback, so a failed report is not noticed or retried here.
void UtilsAds::Report(const std::string& what, const std::optional<Promotion>& held) {
    if (!CanAskBackend()) return;
    Requests()->SendGet(Requests()->GetUrl(PATH + what, Query(held)));
}

void UtilsAds::Display(const std::optional<Promotion>& held) { Report("display", held); }

void UtilsAds::Click(const std::optional<Promotion>& held) {
    Report("click", held);
    // Does not depend on the report: the link opens even when no back end can be asked.
    if (held && !held->link.empty()) Browser::Open(held->link);
}

}  // namespace Tavrin::Mosskit
