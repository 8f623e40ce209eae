/*
 * Collects play, frame and ad figures into one session and turns it into a JSON record when the
 * session ends. GetSession creates `_session` on demand, Update and the event and game calls fill
 * it, and SessionEnd builds the record, posts it unless the player declined, and drops the
 * session. A pause ends the session and a resume starts a new one. `_openGame` indexes the running
 * game within the current session, so it is cleared together with it.
 */
#include "kit/AnalyticsManager.h"

#include <cfenv>
#include <cmath>

#include "kit/AdsManager.h"
#include "kit/MmpManager.h"
#include "kit/MmpSecondaryManager.h"
#include "kit/PushNotificationManager.h"
#include "kit/QXClock.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/QXUuid.h"
#include "kit/RequestManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/device/DeviceInfo.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin::Mosskit {
using namespace platform;
using nlohmann::ordered_json;

WY_REGISTER(AnalyticsManager)

namespace {
// Half to even, as the record's consumers expect, whatever rounding mode is set.
double RoundHalfEven(double value) {
    // The previous rounding mode is put back because it affects the thread's other arithmetic. 2.5
    // gives 2 and 3.5 gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return rounded;
}

ordered_json TextOrNull(const std::string& text) { return text.empty() ? ordered_json() : ordered_json(text); }
}  // namespace

double AnalyticsManager::Fps(int64_t frames, double seconds) {
    // Written as !(seconds > 0) so that a NaN gives 0 too. 125 frames in 2 seconds are 62.5,
    // rounded to 62.
    if (frames <= 0 || !(seconds > 0)) return 0;
    return RoundHalfEven(static_cast<double>(frames) / seconds);
}

void AnalyticsManager::BuildApplication() {
    QXManager* kit = qxManager();
    RequestManager* requests = kit ? kit->requestManager.get() : nullptr;
    const DeviceInfo& device = DeviceInfo::Current();
    Application& a = _application;
    a.deviceKey = RequestManager::GetDeviceKey();
    a.devicePlatform = RequestManager::DEVICE_PLATFORM;
    a.deviceAdvertisingId = kit && kit->dataManager ? kit->dataManager->GetAdvertisingId() : "";
    a.deviceModel = device.model;
    a.deviceOsVersion = device.operatingSystem;
    a.deviceMemorySize = device.memoryMb;
    a.deviceProcessorCount = device.processorCount;
    a.deviceProcessorFrequency = device.processorFrequencyMhz;
    a.deviceProcessorType = device.processorType;
    if (requests) {
        a.gameKey = requests->GetGameKey();
        a.gameVersion = requests->GetGameVersion();
        a.gameAbTesting = requests->GetGameAbTesting();
    }
}

void AnalyticsManager::Start() {
    BuildApplication();
    SessionStart();
    _started = true;
}

AnalyticsManager::Session& AnalyticsManager::GetSession() {
    if (!_session) {
        // Filled once per session: the bundle, partner and attribution are those known when the
        // session opens, and later changes show up only in the next one.
        Session s;
        s.key = QXUuid::NewV4();
        s.startMs = QXClock::UnixMillis();
        QXManager* kit = qxManager();
        const QXConfig* config = qxConfig();
        s.bundleID = config ? config->BundleId : "";
        MmpManager* mmp = kit ? kit->mmpManager.get() : nullptr;
        s.mmp = mmp ? mmp->ActivePartnerName() : "";
        s.mediation = MEDIATION;
        s.installerName = "";  // not installed by a store
        MmpSecondaryManager* partner = mmp ? mmp->secondary.get() : nullptr;
        s.attribution = partner ? partner->AttributionRecord() : MmpSecondaryManager().AttributionRecord();
        _session = std::move(s);
    }
    return *_session;
}

void AnalyticsManager::SessionStart() { GetSession(); }

void AnalyticsManager::Update() {
    // Unscaled, since AdsManager sets the time scale to 0 during full-screen ads and timeAds would
    // otherwise not grow.
    const double dt = Time::unscaledDeltaTime();
    // The first TIME_LOAD_NB frames count as loading and stay out of the fps figures.
    // `_framesSeen` is not reset with the session, so a session resumed after them has no loading
    // time.
    if (_framesSeen++ < TIME_LOAD_NB) {
        GetSession().timeLoad += dt;
        return;
    }
    if (!_session) return;  // paused: no session until the resume
    QXManager* kit = qxManager();
    AdsManager* ads = kit ? kit->adsManager.get() : nullptr;
    if (ads && ads->IsInterstitialOrRewardedVisible()) {
        _session->timeAds += dt;
        ++_session->framesAds;
    } else {
        _session->timeNoAds += dt;
        ++_session->framesNoAds;
    }
}

void AnalyticsManager::OnApplicationPause(bool paused) {
    if (paused)
        SessionEnd();
    else
        SessionStart();
}

void AnalyticsManager::OnApplicationQuit() {
    BaseManager::OnApplicationQuit();
    SessionEnd();
}

void AnalyticsManager::OnGameStarted(int level) {
    Session& s = GetSession();
    const int64_t now = QXClock::UnixMillis();
    // A game still open when the next one starts was abandoned: it gets its playtime but no score
    // or status, which BuildRecord then writes as null.
    if (_openGame >= 0 && _openGame < static_cast<int>(s.games.size())) s.games[_openGame].playtime = now - _openGameStartMs;
    GameRecord game;
    game.level = level;
    s.games.push_back(game);
    // An index stays valid when push_back moves the records; a pointer would not.
    _openGame = static_cast<int>(s.games.size()) - 1;
    _openGameStartMs = now;
    ++s.nbStart;
}

void AnalyticsManager::OnGameFinished(bool win, float score) {
    // Ignored without an open game, so a second finish changes nothing. A game running when a
    // session ended is not carried over, and its finish after the resume is dropped here.
    if (!_session || _openGame < 0 || _openGame >= static_cast<int>(_session->games.size())) return;
    Session& s = *_session;
    GameRecord& game = s.games[_openGame];
    game.score = score;
    game.playtime = QXClock::UnixMillis() - _openGameStartMs;
    // nbStart holds games started but not finished: three starts, one win and one loss leave
    // nbStart, nbWin and nbLose at 1 each.
    --s.nbStart;
    game.status = win ? "WIN" : "LOSE";
    ++(win ? s.nbWin : s.nbLose);
    _openGame = -1;
}

// Opens a session if there is none, so an event after SessionEnd starts the next one early.
void AnalyticsManager::AddEvent(const std::string& key, int amount) { GetSession().events[key] += amount; }

void AnalyticsManager::AddCustomEvent(int key, int amount) { AddEvent("custom_event_" + std::to_string(key), amount); }

ordered_json AnalyticsManager::AdRecordJson(const AdRecord& ad) {
    return {{"revenue", ad.revenue}, {"country_code", TextOrNull(ad.country_code)}, {"network_name", TextOrNull(ad.network_name)},
        {"ad_unit_id", TextOrNull(ad.ad_unit_id)}, {"network_placement", TextOrNull(ad.network_placement)},
        {"placement", TextOrNull(ad.placement)}, {"creative_id", TextOrNull(ad.creative_id)}};
}

ordered_json AnalyticsManager::BuildRecord(const Session& s, int64_t nowMs) const {
    QXManager* kit = qxManager();
    ordered_json session;
    session["key"] = s.key;
    session["is_first"] = kit ? kit->IsFirstTimeAppLaunched() : false;
    session["nb_start"] = s.nbStart;
    session["nb_win"] = s.nbWin;
    session["nb_lose"] = s.nbLose;
    // Milliseconds by the clock, loading included, whereas the time_ fields below are summed frame
    // times in whole seconds.
    session["playtime"] = nowMs - s.startMs;
    session["time_load"] = RoundHalfEven(s.timeLoad);
    session["time_no_ads"] = RoundHalfEven(s.timeNoAds);
    session["time_ads"] = RoundHalfEven(s.timeAds);
    // 600 frames in 10 seconds without ads and 60 in 2 seconds with them give 660 / 12 = 55 here,
    // then 60 and 30 below.
    session["fps"] = Fps(s.framesAds + s.framesNoAds, s.timeAds + s.timeNoAds);
    session["fps_no_ads"] = Fps(s.framesNoAds, s.timeNoAds);
    session["fps_ads"] = Fps(s.framesAds, s.timeAds);
    session["app_tracking_status"] = "";  // no tracking permission on this platform
    session["push_notif_status"] = kit && kit->pushNotificationManager ? kit->pushNotificationManager->GetStatus() : "";
    session["attribution"] = s.attribution;
    session["bundleID"] = s.bundleID;
    session["mmp"] = s.mmp;
    session["mediation"] = s.mediation;
    session["installerName"] = s.installerName;
    // Started as an object so that a session without events writes {} and not null; the lists
    // below start as arrays for the same reason.
    ordered_json events = ordered_json::object();
    for (const auto& [name, count] : s.events) events[name] = count;
    session["events"] = std::move(events);
    ordered_json games = ordered_json::array();
    for (const GameRecord& g : s.games) {
        ordered_json game;
        game["level"] = g.level;
        game["score"] = g.score ? ordered_json(*g.score) : ordered_json();
        game["status"] = g.status ? ordered_json(*g.status) : ordered_json();
        game["playtime"] = g.playtime ? ordered_json(*g.playtime) : ordered_json();
        games.push_back(std::move(game));
    }
    session["games"] = std::move(games);
    auto ads = [](const std::vector<AdRecord>& list) {
        ordered_json out = ordered_json::array();
        for (const AdRecord& ad : list) out.push_back(AdRecordJson(ad));
        return out;
    };
    session["ads_interstitial"] = ads(s.adsInterstitial);
    session["ads_rewarded"] = ads(s.adsRewarded);
    session["ads_banner"] = ads(s.adsBanner);

    const Application& a = _application;
    ordered_json record;
    record["device_key"] = TextOrNull(a.deviceKey);
    record["device_platform"] = a.devicePlatform;
    record["device_advertising_id"] = TextOrNull(a.deviceAdvertisingId);
    record["device_model"] = TextOrNull(a.deviceModel);
    record["device_os_version"] = TextOrNull(a.deviceOsVersion);
    record["device_memory_size"] = a.deviceMemorySize > 0 ? ordered_json(a.deviceMemorySize) : ordered_json();
    record["device_processor_count"] = a.deviceProcessorCount;
    record["device_processor_frequency"] =
        a.deviceProcessorFrequency > 0 ? ordered_json(a.deviceProcessorFrequency) : ordered_json();
    record["device_processor_type"] = TextOrNull(a.deviceProcessorType);
    record["game_key"] = TextOrNull(a.gameKey);
    record["game_version"] = TextOrNull(a.gameVersion);
    record["game_ab_testing"] = a.gameAbTesting;
    record["sdk_version"] = QXConfig::VERSION;
    record["session"] = std::move(session);
    return record;
}

ordered_json AnalyticsManager::SessionEnd() {
    // A quit after a pause finds no session, unless something opened one in between, and gets a
    // null value without posting again.
    if (!_session) return ordered_json();
    QXManager* kit = qxManager();
    const int64_t now = QXClock::UnixMillis();
    // Read again here because the id may have changed since Start filled it in.
    if (kit && kit->dataManager) _application.deviceAdvertisingId = kit->dataManager->GetAdvertisingId();
    if (_openGame >= 0 && _openGame < static_cast<int>(_session->games.size()))
        _session->games[_openGame].playtime = now - _openGameStartMs;
    ordered_json record = BuildRecord(*_session, now);
    // Without a data manager consent counts as given. A refusal stops only the sending: the record
    // is still built and returned to the caller.
    const bool consent = !kit || !kit->dataManager || kit->dataManager->GetGdprAnalytics();
    RequestManager* requests = kit ? kit->requestManager.get() : nullptr;
    if (!consent) {
        Debug::Log("[Mosskit - Analytics] session " + _session->key + " not sent: the player declined analytics");
    } else if (requests) {
        requests->PostRecord(SESSION_PATH, record.dump());
        Trace::Event("session_end", {{"key", _session->key}, {"games", _session->games.size()}});
    }
    _session.reset();
    _openGame = -1;
    return record;
}

}  // namespace Tavrin::Mosskit
