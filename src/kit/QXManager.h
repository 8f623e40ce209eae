#pragma once
// The services kit's root: one persistent instance beside the game, through which callers reach
// the kit's managers. On creation it collects the managers among its children (creating the
// kit's own ones that the scene left out), counts the launch and arms the launch-count and
// retention events, which go to the attribution partners once they are ready. It hears the
// level's start and end from the game, once per game.
//
// Dates are UTC days from QXClock, written as short dates "MM/dd/yyyy" whatever the device's
// language, so a stored first day always reads back.
#include <cstdint>
#include <memory>
#include <string>

#include "kit/BaseManager.h"
#include "kit/QXConfig.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class ABTestingManager;
class AdsManager;
class AnalyticsManager;
class GdprManager;
class I18nManager;
class SettingManager;
class MmpManager;
class NoInternetManager;
class PushNotificationManager;
class QXDataManager;
class RateManager;
class RequestManager;
class SoundManager;
class VibrationManager;

class QXManager : public BaseManager {
    WY_COMPONENT(QXManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<QXManager>& t);
    static platform::Ref<QXManager> instance;
    static inline const std::string VERSION = "0.1.0";
    // Plain preference keys (no prefix or version suffix).
    static inline const std::string PLAYER_LAUNCH_COUNT = "QX_PLAYER_LAUNCH_COUNT";
    static inline const std::string PLAYER_GAME_COUNT = "QX_PLAYER_GAME_COUNT";
    static inline const std::string PLAYER_FIRST_DAY = "QX_PLAYER_FIRST_DAY";
    static inline const std::string PLAYER_RETENTION_D = "QX_PLAYER_RETENTION_D";
    static inline const std::string NO_DATE = "NoDate";
    // The launch that sends the launch-count event, and the retention day that is reported.
    static constexpr int LAUNCH_COUNT_EVENT = 20;
    static constexpr int RETENTION_DAY = 1;

    // The configuration asset; when the scene sets none, it is created from code on creation.
    std::shared_ptr<QXConfig> qxConfig;

    platform::Ref<ABTestingManager> abTestingManager;
    platform::Ref<AdsManager> adsManager;
    platform::Ref<AnalyticsManager> analyticsManager;
    platform::Ref<GdprManager> gdprManager;
    platform::Ref<I18nManager> i18nManager;
    platform::Ref<MmpManager> mmpManager;
    platform::Ref<NoInternetManager> noInternetManager;
    platform::Ref<PushNotificationManager> pushNotificationManager;
    platform::Ref<RateManager> rateManager;
    platform::Ref<RequestManager> requestManager;
    platform::Ref<SettingManager> settingManager;
    platform::Ref<SoundManager> soundManager;
    platform::Ref<VibrationManager> vibrationManager;
    platform::Ref<QXDataManager> dataManager;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The configuration, created from code the first time it is needed if the scene set none.
    QXConfig& GetConfig();
    // Debug switches (the forced A/B sample, the kit's log categories) apply only in development
    // builds; release builds force them off.
    static bool IsDevelopmentBuild();

    // A level starts being played; ignored while a game is already open.
    void OnGameStarted(int level);
    // A level ends; ignored when no game is open.
    void OnGameFinished(bool levelComplete, float score);
    bool HasGameStarted() const { return _hasGameStarted; }

    bool IsFirstTimeAppLaunched() const;
    int GetPlayerLaunchCount() const;
    bool IsTodayEventSent(int day) const;
    bool IsPlayerRetentionDay(int day);
    // The first day's short date, stored on the first call.
    std::string GetPlayerFirstDay();
    void CheckMmpLaunchCountEvent();
    void CheckMmpRetentionEvent();

    // "MM/dd/yyyy" of a UTC day (days since 1970-01-01), and back; false when the text is not one.
    static std::string ShortDate(int64_t utcDay);
    static bool ParseShortDate(const std::string& text, int64_t& utcDay);

private:
    void CollectManagers();
    bool _hasGameStarted = false;
};

}  // namespace Tavrin::Mosskit
