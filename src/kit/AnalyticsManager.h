#pragma once
// The kit's own session analytics. A session runs from start (or resume) to the next pause or
// quit; at its end the application record, with the session inside, is posted to the back end's
// "analytics/session" as JSON whose fields keep the order below (records that cannot go wait in
// the outbox). Nothing is posted against the player's analytics consent: such a session is
// dropped, and the log says so.
//
//   { "device_key", "device_platform", "device_advertising_id", "device_model", "device_os_version",
//     "device_memory_size" (MB), "device_processor_count", "device_processor_frequency" (MHz),
//     "device_processor_type", "game_key", "game_version", "game_ab_testing", "sdk_version",
//     "session": { "key" (UUID v4), "is_first", "nb_start", "nb_win", "nb_lose", "playtime" (ms),
//       "time_load", "time_no_ads", "time_ads" (s), "fps", "fps_no_ads", "fps_ads",
//       "app_tracking_status", "push_notif_status", "attribution": {...}, "bundleID", "mmp",
//       "mediation", "installerName", "events": {name: count}, "games": [{ "level", "score",
//       "status", "playtime" }], "ads_interstitial", "ads_rewarded", "ads_banner": [ad records] } }
//
// Values not known are null. Frame times are unscaled: the first TIME_LOAD_NB frames of the run
// count as loading, later ones as time with or without a full-screen ad on screen.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class AnalyticsManager : public BaseManager {
    WY_COMPONENT(AnalyticsManager, BaseManager)
public:
    static constexpr int TIME_LOAD_NB = 10;
    static inline const std::string SESSION_PATH = "analytics/session";
    // The ad mediation network named in the session (the game's own house network).
    static inline const std::string MEDIATION = "HOUSE";

    // One paid ad impression, as the advertising manager reports it.
    struct AdRecord {
        double revenue = 0;
        std::string country_code, network_name, ad_unit_id, network_placement, placement, creative_id;
    };
    struct GameRecord {
        int level = 0;
        std::optional<float> score;
        std::optional<std::string> status;  // "WIN" or "LOSE" once finished
        std::optional<int64_t> playtime;  // ms
    };
    struct Session {
        std::string key;
        int64_t startMs = 0;
        int nbStart = 0, nbWin = 0, nbLose = 0;
        double timeLoad = 0, timeNoAds = 0, timeAds = 0;
        int64_t framesNoAds = 0, framesAds = 0;
        std::string bundleID, mmp, mediation, installerName;
        nlohmann::ordered_json attribution;
        std::map<std::string, int> events;
        std::vector<GameRecord> games;
        std::vector<AdRecord> adsInterstitial, adsRewarded, adsBanner;
    };

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void OnGameStarted(int level);
    void OnGameFinished(bool win, float score);
    void AddEvent(const std::string& key, int amount = 1);
    // Adds to "custom_event_" followed by `key`.
    void AddCustomEvent(int key, int amount = 1);
    void InterstitialShow() { AddEvent("interstitial_show"); }
    void InterstitialClick() { AddEvent("interstitial_click"); }
    void RewardedShow() { AddEvent("rewarded_show"); }
    void RewardedClick() { AddEvent("rewarded_click"); }
    void BannerShow() { AddEvent("banner_show"); }
    void BannerClick() { AddEvent("banner_click"); }
    // Appends a paid impression to the session's ads_interstitial, ads_rewarded or ads_banner.
    void AddInterstitialAd(const AdRecord& ad) { GetSession().adsInterstitial.push_back(ad); }
    void AddRewardedAd(const AdRecord& ad) { GetSession().adsRewarded.push_back(ad); }
    void AddBannerAd(const AdRecord& ad) { GetSession().adsBanner.push_back(ad); }

    // The open session, created when there is none.
    Session& GetSession();
    bool HasSession() const { return _session.has_value(); }
    void SessionStart();
    // Ends the open session: fills its totals and posts it (with analytics consent). Returns the
    // record that was (or would have been) posted; null without an open session.
    nlohmann::ordered_json SessionEnd();

    // The whole application record for `session`, as posted (benchmarks and tests build it too).
    nlohmann::ordered_json BuildRecord(const Session& session, int64_t nowMs) const;
    static nlohmann::ordered_json AdRecordJson(const AdRecord& ad);
    // Rounded half to even; 0 when nothing was counted.
    static double Fps(int64_t frames, double seconds);
    bool started() const { return _started; }

private:
    struct Application {
        std::string deviceKey, deviceAdvertisingId, deviceModel, deviceOsVersion, deviceProcessorType;
        int devicePlatform = 0, deviceMemorySize = 0, deviceProcessorCount = 0, deviceProcessorFrequency = 0;
        std::string gameKey, gameVersion, gameAbTesting;
    };
    void BuildApplication();

    Application _application;
    std::optional<Session> _session;
    int _openGame = -1;  // index in games of the game being played, -1 = none
    int64_t _openGameStartMs = 0;
    int64_t _framesSeen = 0;
    bool _started = false;
};

}  // namespace Tavrin::Mosskit
