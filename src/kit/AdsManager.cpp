/*
 * Decides when a full-screen ad may run and brings the game back afterwards. A show call checks
 * readiness, pauses the music, stores the caller's callback and hands over to `_network`. The
 * network answers through the listener set in Awake: OnDisplayed freezes time, and OnHidden or
 * OnDisplayFailed undoes the changes and runs the callback. Update counts down the interval and a
 * delayed show in real time. Paid impressions take a separate path through OnAdRevenuePaid, which
 * records them singly but reports revenue in sums of at least MIN_REPORTED_REVENUE.
 */
#include "kit/AdsManager.h"

#include "kit/AnalyticsManager.h"
#include "kit/GdprManager.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/RateManager.h"
#include "kit/SoundManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/Reflect.h"
#include "platform/services/Analytics.h"
#include "platform/services/Browser.h"
#include "platform/services/HouseAdNetwork.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"

namespace Tavrin::Mosskit {
using platform::AdNetwork;

WY_REGISTER(AdsManager)

namespace {
// Shared by successive managers, so it outlives a scene; a manager with a configured format copies
// the pointer in Awake.
std::shared_ptr<AdNetwork> g_network;

// Anything other than Rewarded reads as "interstitial", so BANNER has to be handled before calling
// this.
const char* FormatName(int format) {
    return format == static_cast<int>(AdNetwork::Format::Rewarded) ? "rewarded" : "interstitial";
}
}  // namespace

void AdsManager::Reflect(platform::TypeBuilder<AdsManager>& t) {
    t.Field("iInterstitial", &AdsManager::iInterstitial)
        .Field("iLoader", &AdsManager::iLoader)
        .Field("iBanner", &AdsManager::iBanner);
}

void AdsManager::SetNetwork(std::shared_ptr<AdNetwork> value) { g_network = std::move(value); }
std::shared_ptr<AdNetwork> AdsManager::network() { return g_network; }

float AdsManager::GetInterstitialDelay() const {
    const QXConfig* config = qxConfig();
    return config ? config->InterstitialInterval : 0.0f;
}

void AdsManager::Awake() {
    BaseManager::Awake();
    if (iBanner) iBanner->gameObject()->SetActive(false);
    if (iInterstitial) iInterstitial->gameObject()->SetActive(false);
    if (!g_network) g_network = std::make_shared<platform::HouseAdNetwork>();
    const QXConfig* config = qxConfig();
    if (config && !config->DataPrivacyUrl.empty()) DATA_PRIVACY_URL = config->DataPrivacyUrl;
    _isEnableInterstitial = config && !config->AndroidInterstitial.empty();
    _isEnableRewarded = config && !config->AndroidRewarded.empty();
    _isEnableBanner = config && !config->AndroidBanner.empty();
    if (!_isEnableInterstitial && !_isEnableRewarded && !_isEnableBanner) {
        // Nothing configured: every request answers at once, and no ad is ever shown.
        platform::Debug::LogWarning("[Ads] not init");
        return;
    }
    // Set only past the check above: while it is null, the readiness checks refuse and the show
    // calls answer at once.
    _network = g_network;
    // No interstitial in the first interval after start.
    _delayInterstitial = GetInterstitialDelay();
    // `g_network` can keep the network alive longer than this object, so the handlers hold a Ref
    // and test it before each call.
    platform::Ref<AdsManager> self = this;
    AdNetwork::Listener listener;
    listener.displayed = [self](AdNetwork::Format f) {
        if (self) self->OnDisplayed(static_cast<int>(f));
    };
    listener.hidden = [self](AdNetwork::Format f, bool rewarded) {
        if (self) self->OnHidden(static_cast<int>(f), rewarded);
    };
    listener.displayFailed = [self](AdNetwork::Format f, const std::string& why) {
        if (self) self->OnDisplayFailed(static_cast<int>(f), why);
    };
    listener.revenuePaid = [self](AdNetwork::Format f, double revenue, const std::string& network, const std::string& country) {
        if (self) self->OnAdRevenuePaid(static_cast<int>(f), revenue, network, country);
    };
    _network->SetListener(std::move(listener));
    // `_isEnableBanner` is true only with a config, so reading `config` needs no further test.
    // `_network` is already set, so its name reaches the impression.
    if (_isEnableBanner && config->BannerDisplayOnInit) HideBanner(false);
}

void AdsManager::HideBanner(bool hide) {
    if (!_isEnableBanner) {
        platform::Debug::LogWarning("[Ads] not init");
        return;
    }
    const bool wasHidden = _bannerHide;
    _bannerHide = hide;
    if (iBanner) iBanner->gameObject()->SetActive(!hide);
    // Only the change from hidden to shown counts as an impression. `_bannerHide` starts true, so
    // the first HideBanner(false) counts and a repeated one adds nothing.
    if (!hide && wasHidden) {
        if (AnalyticsManager* analytics = Analytics()) analytics->BannerShow();
        // The house banner is paid as it shows, like the full-screen formats.
        OnAdRevenuePaid(BANNER, platform::HouseAdNetwork::REVENUE_PER_IMPRESSION, _network ? _network->name() : "", "");
    }
}

AnalyticsManager* AdsManager::Analytics() const {
    QXManager* kit = qxManager();
    return kit ? kit->analyticsManager.get() : nullptr;
}

void AdsManager::OnDestroy() {
    if (_network) _network->SetListener({});
    // A scene torn down under an ad must not leave the next one frozen.
    if (IsInterstitialOrRewardedVisible()) TimeScaleOn();
    BaseManager::OnDestroy();
}

// `force` skips only the interval. The first-request rule, an ad already up or pending, and a
// rateManager that is showing still refuse.
bool AdsManager::IsInterstitial(bool force) const {
    if (!_canDisplayInterstitial || !_isEnableInterstitial || !_network) return false;
    if (_delayInterstitial > 0.0f && !force) return false;
    if (IsInterstitialOrRewardedVisible() || _pendingShowIn >= 0.0f) return false;
    if (QXManager* kit = qxManager(); kit && kit->rateManager && kit->rateManager->IsShow()) return false;
    return _network->IsReady(AdNetwork::Format::Interstitial);
}

bool AdsManager::IsRewardBasedVideo() const {
    return _isEnableRewarded && _network && !IsInterstitialOrRewardedVisible() && _network->IsReady(AdNetwork::Format::Rewarded);
}

bool AdsManager::ShowInterstitial(std::function<void()> action, float delai, bool force) {
    if (!IsInterstitial(force)) {
        // The first request of a run opens the way for the next ones, but shows nothing.
        _canDisplayInterstitial = true;
        if (action) action();
        return false;
    }
    // The default -1 raises no overlay here, 0 raises it and shows the ad at once, and 1.5 raises
    // it and leaves the show to Update about 1.5 seconds later.
    if (delai >= 0.0f && iInterstitial) iInterstitial->gameObject()->SetActive(true);
    PauseMusic();
    // The callback is stored before the network is asked, so an answer that arrives during Show
    // still finds it.
    aInterstitial = std::move(action);
    if (delai <= 0.0f)
        ShowPendingInterstitial();
    else
        _pendingShowIn = delai;
    return true;
}

void AdsManager::ShowPendingInterstitial() {
    // -1 means no show is pending; without the reset Update would ask the network again on the
    // next frame.
    _pendingShowIn = -1.0f;
    _network->Show(AdNetwork::Format::Interstitial);
}

bool AdsManager::ShowRewarded(std::function<void(bool)> action) {
    aRewarded = std::move(action);
    if (!IsRewardBasedVideo()) {
        platform::Trace::Event("ad_not_ready", {{"format", "rewarded"}});
        // Moving the callback to a local first lets it call ShowRewarded itself: the new callback
        // goes into the member while the old one is still running.
        if (auto done = std::move(aRewarded)) done(false);
        return false;
    }
    PauseMusic();
    _finishRewarded = false;
    _network->Show(AdNetwork::Format::Rewarded);
    return true;
}

// Runs when the ad is really up, not when it is requested, so failed shows are not counted and do
// not freeze time.
void AdsManager::OnDisplayed(int format) {
    const bool video = format == static_cast<int>(AdNetwork::Format::Rewarded);
    if (video)
        rewardedVisible = true;
    else
        interstitialVisible = true;
    QXManager* kit = qxManager();
    if (AnalyticsManager* analytics = Analytics()) video ? analytics->RewardedShow() : analytics->InterstitialShow();
    if (kit && kit->dataManager) video ? kit->dataManager->IncrementRewardedsNb() : kit->dataManager->IncrementInterstitialsNb();
    // The overlay covers the game while the ad is up: nothing under it takes a touch.
    if (iInterstitial) iInterstitial->gameObject()->SetActive(true);
    TimeScaleOff();
    platform::Trace::Event("ad_shown",
        {{"format", FormatName(format)}, {"network", _network ? _network->name() : ""}, {"game_time", platform::Time::time()}});
}

// The state is put back before the callback runs, so the game resumes at its own speed and the
// callback may ask for another ad without being refused because one is still visible.
void AdsManager::OnHidden(int format, bool rewarded) {
    TimeScaleOn();
    ResumeMusic();
    platform::Trace::Event(
        "ad_closed", {{"format", FormatName(format)}, {"rewarded", rewarded}, {"game_time", platform::Time::time()}});
    if (format == static_cast<int>(AdNetwork::Format::Rewarded)) {
        rewardedVisible = false;
        _finishRewarded = rewarded;
        if (iInterstitial) iInterstitial->gameObject()->SetActive(false);
        if (auto done = std::move(aRewarded)) done(_finishRewarded);
        return;
    }
    interstitialVisible = false;
    if (iInterstitial) iInterstitial->gameObject()->SetActive(false);
    // The interval restarts when an interstitial closes; rewarded videos leave it alone. Set
    // before the callback, it also holds back an unforced request made there.
    _delayInterstitial = GetInterstitialDelay();
    if (auto done = std::move(aInterstitial)) done();
}

void AdsManager::OnDisplayFailed(int format, const std::string& why) {
    // Nothing came on screen: the request answers as if no ad had been shown, so the button that
    // asked can do its work (a network that keeps failing must not lock the game's buttons).
    platform::Debug::LogWarning(std::string("[Ads] ") + FormatName(format) + " could not be shown: " + why);
    platform::Trace::Event("ad_failed", {{"format", FormatName(format)}, {"why", why}});
    // Time is not touched, since it is OnDisplayed that freezes it. The interval is not restarted
    // either, so the next request may try at once.
    ResumeMusic();
    if (format == static_cast<int>(AdNetwork::Format::Rewarded)) {
        if (auto done = std::move(aRewarded)) done(false);
        return;
    }
    if (iInterstitial) iInterstitial->gameObject()->SetActive(false);
    if (auto done = std::move(aInterstitial)) done();
}

void AdsManager::OnAdRevenuePaid(int format, double revenue, const std::string& networkName, const std::string& country) {
    const std::string formatName = format == BANNER ? "banner" : FormatName(format);
    // The impression goes into the session's record of its format.
    AnalyticsManager::AdRecord ad;
    // The record gets this payment's own revenue, without the earlier remainder added further
    // down.
    ad.revenue = revenue;
    ad.country_code = country;
    ad.network_name = networkName;
    ad.ad_unit_id = AdUnitId(formatName);
    ad.placement = format == BANNER ? "MY_BANNER_PLACEMENT" : "";
    if (AnalyticsManager* analytics = Analytics()) {
        if (format == BANNER)
            analytics->AddBannerAd(ad);
        else if (format == static_cast<int>(AdNetwork::Format::Rewarded))
            analytics->AddRewardedAd(ad);
        else
            analytics->AddInterstitialAd(ad);
    }
    // Revenues too small to report wait, per format, network and country, until they add up.
    const std::string key = formatName + networkName + country;
    double value = revenue;
    // With payments of 0.00004, the first two wait as 0.00004 and 0.00008; the third makes
    // 0.00012, which is reported whole and clears the entry.
    if (auto it = _tooSmallRevenuesSM.find(key); it != _tooSmallRevenuesSM.end()) value += it->second;
    if (value < MIN_REPORTED_REVENUE) {
        _tooSmallRevenuesSM[key] = value;
        return;
    }
    _tooSmallRevenuesSM.erase(key);
    ReportRevenue(formatName, networkName, value);
}

void AdsManager::ReportRevenue(const std::string& formatName, const std::string& networkName, double value) {
    nlohmann::ordered_json parameters = {{"ad_platform", AnalyticsManager::MEDIATION}, {"ad_source", networkName},
        {"ad_unit_name", AdUnitId(formatName)}, {"ad_format", formatName}, {"value", value}, {"currency", "USD"}};
    platform::Analytics::LogEvent("custom_ad_impression_SM", parameters);
    ++revenueReports;
}

std::string AdsManager::AdUnitId(const std::string& formatName) const {
    const QXConfig* config = qxConfig();
    if (!config) return "";
    if (formatName == "rewarded") return config->AndroidRewarded;
    if (formatName == "banner") return config->AndroidBanner;
    return config->AndroidInterstitial;
}

void AdsManager::DisplayGDPR() {
    if (!_hasDataPrivacy || !GdprManager::instance) {
        platform::Browser::Open(DATA_PRIVACY_URL);
        return;
    }
    GdprManager::instance->Show([] { platform::Trace::Event("consent_closed", {}); });
}

void AdsManager::Update() {
    // Unscaled time, because the time scale is 0 while an ad is up and scaled time would stop the
    // countdowns, the spinner and the network.
    float dt = platform::Time::unscaledDeltaTime();
    if (iLoader) {
        platform::Transform* spinner = iLoader->transform();
        spinner->SetLocalRotation(
            spinner->localRotation() * platform::Quaternion::AngleAxis(-270.0f * dt, platform::Vector3::forward()));
    }
    if (_delayInterstitial > 0.0f) _delayInterstitial -= dt;
    if (_pendingShowIn >= 0.0f) {
        // A delay of 0.5 with frames of 0.2 seconds goes 0.3, 0.1, -0.1, so the ad shows on the
        // third frame.
        _pendingShowIn -= dt;
        if (_pendingShowIn <= 0.0f) ShowPendingInterstitial();
    }
    if (_network) _network->Update(dt);
}

void AdsManager::TimeScaleOff() {
    // Calls must alternate with TimeScaleOn: a second one in a row would save the 0 set below, and
    // the game would stay frozen.
    _onDisplayTimeScale = platform::Time::timeScale();
    platform::Time::SetTimeScale(0.0f);
}

void AdsManager::TimeScaleOn() { platform::Time::SetTimeScale(_onDisplayTimeScale); }

void AdsManager::PauseMusic() {
    if (QXManager* kit = qxManager(); kit && kit->soundManager) kit->soundManager->PauseMusic();
}

void AdsManager::ResumeMusic() {
    if (QXManager* kit = qxManager(); kit && kit->soundManager) kit->soundManager->UnPauseMusic();
}

}  // namespace Tavrin::Mosskit
