#pragma once
// Advertising as the game sees it: interstitials between actions, with a minimum interval and the
// first request of a run never shown; rewarded videos that answer whether they ran to the end;
// game time frozen and music paused while a full-screen ad is up. The ads themselves come from an
// ad network behind platform::AdNetwork, chosen by the program before the scene starts (the
// scripted test network until a real one is given).
//
// Every request calls back exactly once: an interstitial that is not shown runs its action at
// once, a rewarded video that cannot be shown answers false at once, and an ad that fails to
// display answers as if it had not been shown, so a button is never left waiting.
#include <functional>
#include <map>
#include <string>
#include <memory>

#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"

namespace platform {
class AdNetwork;
class Image;
}  // namespace platform

namespace Tavrin::Mosskit {

class AnalyticsManager;

class AdsManager : public BaseManager {
    WY_COMPONENT(AdsManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<AdsManager>& t);

    // The network the next AdsManager created serves from (the program sets it from --ads).
    static void SetNetwork(std::shared_ptr<platform::AdNetwork> network);
    static std::shared_ptr<platform::AdNetwork> network();

    // Overlay shown while a delayed interstitial is pending, its spinner, and the banner's place.
    platform::Ref<platform::Image> iInterstitial;
    platform::Ref<platform::Image> iLoader;
    platform::Ref<platform::Image> iBanner;

    bool rewardedVisible = false;
    bool interstitialVisible = false;
    std::function<void(bool)> aRewarded;
    std::function<void()> aInterstitial;

    // Runs `action` once the interstitial is over, or at once when none is shown. `delai` >= 0
    // shows the overlay first; > 0 waits that long (real time) before the ad. Returns whether an
    // ad will be shown.
    bool ShowInterstitial(std::function<void()> action, float delai = -1.0f, bool force = false);
    // `action(true)` only when the video ran to the end. Returns whether a video is shown.
    bool ShowRewarded(std::function<void(bool)> action);
    bool IsInterstitial(bool force) const;
    // Rewarded videos are configured and one is ready.
    bool IsRewardBasedVideo() const;
    // The privacy button: the consent screen when it applies to the player, else the policy page.
    void DisplayGDPR();
    // The privacy policy's address (a setting).
    static inline std::string DATA_PRIVACY_URL = "https://wreckyard.example/privacy";
    // Whether the consent screen applies to this player (the house ads ask everyone).
    bool hasDataPrivacy() const { return _hasDataPrivacy; }
    bool IsInterstitialOrRewardedVisible() const { return rewardedVisible || interstitialVisible; }
    float delayInterstitial() const { return _delayInterstitial; }
    float GetInterstitialDelay() const;
    void TimeScaleOff();
    void TimeScaleOn();
    // A paid impression; reported once it, with the smaller ones before it, reaches the minimum.
    void OnAdRevenuePaid(int format, double revenue, const std::string& networkName, const std::string& country);
    static constexpr double MIN_REPORTED_REVENUE = 0.0001;
    // The banner's format number beside the network's two full-screen ones.
    static constexpr int BANNER = 2;
    // Shows or hides the bottom banner (a warning when no banner is configured).
    void HideBanner(bool hide);
    bool bannerHidden() const { return _bannerHide; }
    int revenueReports = 0;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnDisplayed(int format);
    void OnHidden(int format, bool rewarded);
    void OnDisplayFailed(int format, const std::string& why);
    void ShowPendingInterstitial();
    void ReportRevenue(const std::string& formatName, const std::string& networkName, double value);
    std::string AdUnitId(const std::string& formatName) const;
    AnalyticsManager* Analytics() const;
    void PauseMusic();
    void ResumeMusic();

    std::shared_ptr<platform::AdNetwork> _network;
    bool _finishRewarded = false;
    float _delayInterstitial = 0.0f;
    bool _isEnableRewarded = false;
    bool _isEnableInterstitial = false;
    bool _canDisplayInterstitial = false;
    bool _hasDataPrivacy = true;
    bool _isEnableBanner = false;
    bool _bannerHide = true;
    float _onDisplayTimeScale = 1.0f;
    float _pendingShowIn = -1.0f;  // real seconds until a delayed interstitial shows
    std::map<std::string, double> _tooSmallRevenuesSM;
};

}  // namespace Tavrin::Mosskit
