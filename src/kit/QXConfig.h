#pragma once
// The kit's configuration asset, a JSON object in the resources folder ("QXConfigData.json"):
//
//   { "gameQxId": "wreckyard", "Vibration": true, "ABSamples": ["bigger"], "AndroidBanner": "...",
//     "NotificationsAuto": [{"key": "back", "title": "...", "message": "...", "delaySeconds": 86400}],
//     "BackendUrl": "https://example.org/v", ... }
//
// Every field is optional; a field left out keeps the default below. A file that is not valid
// JSON, or a field of the wrong type, is reported as an error naming the file (and the field) and
// leaves the defaults in place, so a broken file never stops the game. Unknown fields are reported
// as warnings and ignored. New fields are one line in the field table of QXConfig.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/Asset.h"

namespace Tavrin::Mosskit {

class QXConfig : public platform::Asset {
public:
    // The kit version reported in analytics.
    static inline const std::string VERSION = "1.30.0";
    // The asset's resource path when the configuration is created from code.
    static inline const std::string RESOURCE_NAME = "QXConfigData";
    // The kit's log categories; each is on only when activeLogs equals its number.
    static constexpr int LOG_RESOURCES = 1;
    static constexpr int LOG_REQUESTS = 2;
    static constexpr int LOG_MEDIATION = 4;

    // A notification the kit schedules by itself, on platforms that have notifications.
    struct Notification {
        std::string key;  // names it, to replace or delete it
        std::string title;
        std::string message;
        int delaySeconds = 0;  // after the application goes to the background
        bool repeat = false;  // every delaySeconds
    };

    std::string gameQxId;  // the game's identity at the back end ("" = unknown)
    bool Vibration = false;  // vibration feature on
    bool VibrationDebugLog = false;  // log vibrations
    bool SoundEffect = false;  // sound effects feature on
    bool SoundMusic = false;  // music feature on
    // Notification permissions to ask for, and the notifications scheduled automatically.
    bool NotifAuthorizationAlert = true;
    bool NotifAuthorizationBadge = true;
    bool NotifAuthorizationSound = true;
    std::vector<Notification> NotificationsAuto;
    // A/B tests: version of the set-up, a forced sample (development builds only), the sample
    // names (empty: every player has the empty sample), logging of the assignment.
    int ABVersion = 1;
    std::string ABForcedSample;
    std::vector<std::string> ABSamples;
    bool ABDebugLog = true;
    bool RateBoxShow = false;  // rating pop-up enabled
    bool BannerDisplayOnInit = true;  // show the banner as soon as ads are ready
    bool BannerDisplayOnInitEditor = true;  // the same, inside the editor
    // Seconds of real time between two interstitials (and before the first one).
    float InterstitialInterval = 30.0f;
    // Kit log category: 1 resource loading, 2 back-end requests, 4 the mediation network's verbose
    // logging; forced to 0 outside development builds.
    int activeLogs = 0;
    std::string Name;  // game name
    std::string SocialAppId;  // application id at the social network ("" = not used)
    std::string appleId;  // store id on the other mobile platform
    // Attribution partners: the first is enabled with its app token, the second with its key.
    bool MmpPrimary = true;
    std::string MmpPrimaryAppToken;
    bool MmpSecondary = true;
    std::string MmpSecondaryKey;
    // The ad mediation network: application ids of its sub-network, its SDK key, the privacy page.
    std::string MediationAndroidAppId;
    std::string MediationIosAppId;
    std::string SdkKey;
    std::string DataPrivacyUrl;
    // Ad unit ids per platform and format ("" = the format is not used).
    std::string IosInterstitial;
    std::string IosRewarded;
    std::string IosBanner;
    std::string AndroidInterstitial;
    std::string AndroidRewarded;
    std::string AndroidBanner;
    // The header bidder's app id and slot ids per platform ("" = no bid for it).
    std::string BidderIosAppID;
    std::string BidderIosInterstitial;
    std::string BidderIosRewarded;
    std::string BidderIosBanner;
    std::string BidderAndroidAppID;
    std::string BidderAndroidInterstitial;
    std::string BidderAndroidRewarded;
    std::string BidderAndroidBanner;
    // The back end: base address ending in "/v" (http or https; "" = none, records wait in the
    // outbox), the development one, and the request limits.
    std::string BackendUrl;
    std::string BackendUrlDev;
    float RequestTimeout = 10.0f;  // seconds for a whole request
    float RequestConnectTimeout = 5.0f;  // seconds up to the connection
    int RequestMaxAnswerBytes = 1048576;  // a longer answer is a failed request
    float OutboxRetryInterval = 30.0f;  // seconds between two tries of waiting records
    float RequestExitWait = 2.0f;  // seconds the program waits at exit for records to go out
    std::string BundleId = "com.tavrin.wreckyard";  // the application identifier

    static std::vector<std::string> Extensions() { return {".json"}; }
    // Resource loader entry: always gives a configuration (defaults where the file is broken);
    // problems go to the log.
    static std::shared_ptr<QXConfig> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // The configuration created from code: RESOURCE_NAME from the resources folder. A missing file
    // is logged as an error naming it, and a configuration with the defaults is returned.
    static std::shared_ptr<QXConfig> LoadDefault();

    // Reads `text` over the current values. Each problem is one line "<file>: ..." in `errors`
    // (unknown fields in `warnings`); what could not be read keeps its value. False when the text
    // is not a JSON object at all.
    bool Parse(
        const std::string& text, const std::string& file, std::vector<std::string>& errors, std::vector<std::string>& warnings);
    bool IsLogActive(int category) const { return activeLogs == category; }
};

}  // namespace Tavrin::Mosskit
