/*
 * Runs the kit's life cycle. Awake claims the single instance, adjusts the configuration, fills
 * the manager slots and only then counts the launch and queues the partner events, because those
 * checks need mmpManager and the new count. Start initialises the partners if nothing else has,
 * which lets the queued events go out. OnGameStarted and OnGameFinished work as a pair around
 * _hasGameStarted. Dates are compared as day numbers and stored as text, with ShortDate and
 * ParseShortDate converting between the two.
 */
#include "kit/QXManager.h"

#include <chrono>
#include <cstdio>

#include "kit/ABTestingManager.h"
#include "kit/AdsManager.h"
#include "kit/AnalyticsManager.h"
#include "kit/GdprManager.h"
#include "kit/I18nManager.h"
#include "kit/MmpManager.h"
#include "kit/NoInternetManager.h"
#include "kit/PushNotificationManager.h"
#include "kit/QXClock.h"
#include "kit/QXDataManager.h"
#include "kit/RateManager.h"
#include "kit/RequestManager.h"
#include "kit/SettingManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(QXManager)

Ref<QXManager> QXManager::instance;

void QXManager::Reflect(TypeBuilder<QXManager>& t) {
    t.Field("qxConfig", &QXManager::qxConfig)
        .Field("abTestingManager", &QXManager::abTestingManager)
        .Field("adsManager", &QXManager::adsManager)
        .Field("analyticsManager", &QXManager::analyticsManager)
        .Field("gdprManager", &QXManager::gdprManager)
        .Field("i18nManager", &QXManager::i18nManager)
        .Field("mmpManager", &QXManager::mmpManager)
        .Field("noInternetManager", &QXManager::noInternetManager)
        .Field("pushNotificationManager", &QXManager::pushNotificationManager)
        .Field("rateManager", &QXManager::rateManager)
        .Field("requestManager", &QXManager::requestManager)
        .Field("settingManager", &QXManager::settingManager)
        .Field("soundManager", &QXManager::soundManager)
        .Field("vibrationManager", &QXManager::vibrationManager)
        .Field("dataManager", &QXManager::dataManager);
}

// Fixed at compile time by NDEBUG, the macro that also turns assert off, so it cannot change while
// the program runs.
bool QXManager::IsDevelopmentBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

namespace {
// The manager of type T: the scene's, else one among the kit's children, else a new child object
// named `name` carrying it (the kit's own managers need no authored content).
template <class T>
void Collect(GameObject* kit, Ref<T>& slot, const char* name, bool create) {
    // A slot that is already set is left alone. With `create` false it can stay empty, so users of
    // a slot test it first.
    if (!slot) slot = kit->GetComponentInChildren<T>(true);
    if (!slot && create) slot = GameObject::Create(name, kit->transform())->template AddComponent<T>();
}
}  // namespace

void QXManager::CollectManagers() {
    GameObject* kit = gameObject();
    // The data manager first: the others read their switches and counters from it as they wake.
    Collect(kit, dataManager, "Data", true);
    Collect(kit, requestManager, "Request", true);
    Collect(kit, mmpManager, "Mmp", true);
    Collect(kit, abTestingManager, "ABTesting", true);
    Collect(kit, analyticsManager, "Analytics", true);
    Collect(kit, pushNotificationManager, "PushNotification", true);
    Collect(kit, rateManager, "Rate", true);
    Collect(kit, noInternetManager, "NoInternet", true);
    // These carry authored content (ad overlays, sounds, screens): only the scene's.
    Collect(kit, adsManager, "Ads", false);
    Collect(kit, gdprManager, "Consent", false);
    Collect(kit, i18nManager, "I18n", false);
    Collect(kit, settingManager, "Settings", false);
    Collect(kit, soundManager, "Sound", false);
    Collect(kit, vibrationManager, "Vibration", false);
}

void QXManager::Awake() {
    // Returning here also keeps the second root from counting another launch or queueing the
    // events twice.
    if (instance && instance.get() != this) {
        // One kit per process: a second root (a scene loaded again) removes itself.
        Object::Destroy(gameObject());
        return;
    }
    // Set before CollectManagers, so code that runs while the managers are created can already
    // reach this root.
    instance = this;
    QXMANAGER = this;
    BaseManager::Awake();
    QXConfig& config = GetConfig();
    if (!IsDevelopmentBuild()) {
        config.activeLogs = 0;
        config.ABDebugLog = false;
    }
    CollectManagers();
    // Must come before the checks below: a stored 19 becomes 20 here, and CheckMmpLaunchCountEvent
    // compares the new value.
    PlayerPrefs::SetInt(PLAYER_LAUNCH_COUNT, PlayerPrefs::GetInt(PLAYER_LAUNCH_COUNT, 0) + 1);
    CheckMmpLaunchCountEvent();
    CheckMmpRetentionEvent();
    Debug::Log("[Mosskit] QXManager : Initialize !");
}

void QXManager::Start() {
    // The advertising manager starts the partners when it starts the ads; without ads configured
    // they are started here, so the launch and milestone events are not lost.
    if (mmpManager && !mmpManager->IsInit()) mmpManager->Init();
}

void QXManager::OnDestroy() {
    // A duplicate root that Awake destroyed also ends up here and must not clear the pointer to
    // the surviving one.
    if (instance.get() == this) instance = nullptr;
    BaseManager::OnDestroy();
}

QXConfig& QXManager::GetConfig() {
    if (!qxConfig) qxConfig = QXConfig::LoadDefault();
    return *qxConfig;
}

void QXManager::OnGameStarted(int level) {
    if (_hasGameStarted) return;
    _hasGameStarted = true;
    if (analyticsManager) analyticsManager->OnGameStarted(level);
    // Counts games started, while the data manager's level counter goes up when a game finishes; a
    // game left open is in the first count only.
    PlayerPrefs::SetInt(PLAYER_GAME_COUNT, PlayerPrefs::GetInt(PLAYER_GAME_COUNT, 0) + 1);
    Trace::Event("game_started", {{"level", level}});
}

void QXManager::OnGameFinished(bool levelComplete, float score) {
    if (!_hasGameStarted) return;
    // Closing the game before the calls below makes a repeated finish return early, so one game
    // adds one played level. Failed levels count too, since levelComplete is not tested.
    _hasGameStarted = false;
    if (analyticsManager) analyticsManager->OnGameFinished(levelComplete, score);
    if (dataManager) dataManager->IncrementLevelPlayed();
    Trace::Event("game_finished", {{"level_complete", levelComplete}, {"score", score}});
}

// Holds for the whole first session once Awake has raised the count from 0 to 1; before that it is
// false.
bool QXManager::IsFirstTimeAppLaunched() const { return GetPlayerLaunchCount() == 1; }
int QXManager::GetPlayerLaunchCount() const { return PlayerPrefs::GetInt(PLAYER_LAUNCH_COUNT, 0); }

bool QXManager::IsTodayEventSent(int day) const { return PlayerPrefs::GetInt(PLAYER_RETENTION_D + std::to_string(day), 0) == 1; }

// The retention check in Awake calls this on the first launch, and that is how the install day
// gets recorded. NO_DATE marks a missing value and never reaches the caller.
std::string QXManager::GetPlayerFirstDay() {
    std::string first = PlayerPrefs::GetString(PLAYER_FIRST_DAY, NO_DATE);
    if (first == NO_DATE) {
        first = ShortDate(QXClock::UtcDay());
        PlayerPrefs::SetString(PLAYER_FIRST_DAY, first);
    }
    return first;
}

bool QXManager::IsPlayerRetentionDay(int day) {
    std::string first = GetPlayerFirstDay();
    int64_t firstDay = 0;
    if (!ParseShortDate(first, firstDay)) {
        // A damaged date cannot be mended without guessing the install day: no retention event.
        static bool logged = false;
        if (!logged)
            Debug::LogError(
                "[Mosskit] QXManager : the stored first day \"" + first + "\" (" + PLAYER_FIRST_DAY + ") is not a date");
        logged = true;
        return false;
    }
    // Only the exact day matches: with a first day of 19723 and `day` 1 this is true on day 19724
    // and false again on 19725.
    return firstDay + day == QXClock::UtcDay();
}

void QXManager::CheckMmpLaunchCountEvent() {
    // An exact comparison, so launch 21 and later ones send nothing.
    if (GetPlayerLaunchCount() != LAUNCH_COUNT_EVENT || !mmpManager) return;
    Ref<MmpManager> mmp = mmpManager;
    // The callback may run later than this method, so it holds its own Ref and tests it again
    // before sending.
    mmpManager->OnMmpsInit([mmp] {
        if (mmp) mmp->SendEvent(std::to_string(LAUNCH_COUNT_EVENT) + "_game_launch");
    });
}

void QXManager::CheckMmpRetentionEvent() {
    const int day = RETENTION_DAY;
    if (IsTodayEventSent(day)) return;
    if (!IsPlayerRetentionDay(day)) return;
    if (mmpManager) {
        Ref<MmpManager> mmp = mmpManager;
        mmpManager->OnMmpsInit([mmp] {
            if (mmp) mmp->SendEvent("retention_d" + std::to_string(RETENTION_DAY));
        });
    }
    // Stored at once, so another launch on the same day stops at IsTodayEventSent and queues no
    // second event.
    PlayerPrefs::SetInt(PLAYER_RETENTION_D + std::to_string(day), 1);
}

std::string QXManager::ShortDate(int64_t utcDay) {
    using namespace std::chrono;
    // The calendar types turn the day number into a date without any time zone: 0 gives
    // "01/01/1970" and 19723 gives "01/01/2024".
    year_month_day date{sys_days{days{utcDay}}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(date.year()));
    return text;
}

bool QXManager::ParseShortDate(const std::string& text, int64_t& utcDay) {
    using namespace std::chrono;
    unsigned m = 0, d = 0;
    int y = 0;
    char tail = 0;
    // The extra %c catches trailing text: "01/02/2024" fills three fields and passes, while
    // "01/02/2024x" fills four and is refused.
    if (std::sscanf(text.c_str(), "%2u/%2u/%4d%c", &m, &d, &y, &tail) != 3) return false;
    year_month_day date{year{y}, month{m}, day{d}};
    // ok() refuses dates such as 02/30/2024 that sscanf lets through. utcDay is written only after
    // this test, so a failed parse leaves the caller's value unchanged.
    if (!date.ok() || y < 1970) return false;
    utcDay = sys_days{date}.time_since_epoch().count();
    return true;
}

}  // namespace Tavrin::Mosskit
