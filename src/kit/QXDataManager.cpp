/*
 * Keeps settings, consent flags and counters in PlayerPrefs. The named accessors pass a logical
 * key to the typed getters and setters, which turn it into the stored key with GetKey. Getters
 * fall back to a default without writing it. The consent setters store the choice first and then
 * notify the services, and the three increments share Increment, which reports milestones through
 * the root's mmpManager.
 */
#include "kit/QXDataManager.h"

#include <algorithm>

#include "kit/MmpManager.h"
#include "kit/QXClock.h"
#include "kit/QXManager.h"
#include "platform/debug/Trace.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Reflect.h"
#include "platform/services/Analytics.h"

namespace Tavrin::Mosskit {
using platform::PlayerPrefs;

WY_REGISTER(QXDataManager)

void QXDataManager::Reflect(platform::TypeBuilder<QXDataManager>& t) {
    t.Field("interstitialsWatchedMilestones", &QXDataManager::interstitialsWatchedMilestones)
        .Field("rewardedsWatchedMilestones", &QXDataManager::rewardedsWatchedMilestones)
        .Field("levelPlayedMilestones", &QXDataManager::levelPlayedMilestones);
}

void QXDataManager::Awake() {
    BaseManager::Awake();
    // Whole seconds fit the int the key has always been stored as, until 2038.
    if (!HasKey(TIMESTAMP)) SetInt(TIMESTAMP, static_cast<int>(GetTimestamp()));
    // A flag that was never stored counts as its default, so collection is enabled on a first
    // start.
    platform::Analytics::SetCollectionEnabled(GetGdprAnalytics());
}

// Key access has to go through here: with the prefix "kit_" and version 2, "LANGUAGE" becomes
// "kit_LANGUAGE2". Values saved under another prefix or version are no longer found, and the
// getters then return their defaults.
std::string QXDataManager::GetKey(const std::string& key) const { return _prefix + key + std::to_string(_version); }
bool QXDataManager::HasKey(const std::string& key) const { return PlayerPrefs::HasKey(GetKey(key)); }
void QXDataManager::DeleteKey(const std::string& key) { PlayerPrefs::DeleteKey(GetKey(key)); }

int QXDataManager::GetInt(const std::string& key, int defaultValue) const {
    return PlayerPrefs::GetInt(GetKey(key), defaultValue);
}
void QXDataManager::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(GetKey(key), value); }

bool QXDataManager::GetBool(const std::string& key, bool defaultValue) const {
    // Bools are kept as ints and only an exact 1 reads as true; a stored 2 would be false.
    return PlayerPrefs::GetInt(GetKey(key), defaultValue ? 1 : 0) == 1;
}
void QXDataManager::SetBool(const std::string& key, bool value) { PlayerPrefs::SetInt(GetKey(key), value ? 1 : 0); }

float QXDataManager::GetFloat(const std::string& key, float defaultValue) const {
    return PlayerPrefs::GetFloat(GetKey(key), defaultValue);
}
void QXDataManager::SetFloat(const std::string& key, float value) { PlayerPrefs::SetFloat(GetKey(key), value); }

std::string QXDataManager::GetString(const std::string& key, const std::string& defaultValue) const {
    return PlayerPrefs::GetString(GetKey(key), defaultValue);
}
void QXDataManager::SetString(const std::string& key, const std::string& value) { PlayerPrefs::SetString(GetKey(key), value); }

bool QXDataManager::GetVibration() const { return GetInt(VIBRATION, DEFAULT_VIBRATION) == 1; }
// Works on the effective value: with nothing stored the default 1 means on, so the first toggle
// stores 0.
void QXDataManager::ToggleVibration() { SetInt(VIBRATION, GetVibration() ? 0 : 1); }
bool QXDataManager::GetSoundEffect() const { return GetInt(SOUNDEFFECT, DEFAULT_SOUNDEFFECT) == 1; }
void QXDataManager::ToggleSoundEffect() { SetInt(SOUNDEFFECT, GetSoundEffect() ? 0 : 1); }
bool QXDataManager::GetSoundMusic() const { return GetInt(SOUNDMUSIC, DEFAULT_SOUNDMUSIC) == 1; }
void QXDataManager::ToggleSoundMusic() { SetInt(SOUNDMUSIC, GetSoundMusic() ? 0 : 1); }

}  // namespace Tavrin::Mosskit

namespace Tavrin::Mosskit {

int64_t QXDataManager::GetTimestamp() { return QXClock::UnixMillis() / 1000; }

int64_t QXDataManager::GetDiffTimestamp() const {
    if (!HasKey(TIMESTAMP)) return 0;
    // Not clamped: with 1700000000 stored and 1700086400 now the result is 86400, and a current
    // time below the stored one gives a negative number.
    return GetTimestamp() - GetInt(TIMESTAMP, 0);
}

std::string QXDataManager::GetAdvertisingId() const { return GetString(ADVERTISING_ID, ""); }
void QXDataManager::SetAdvertisingId(const std::string& id) { SetString(ADVERTISING_ID, id); }
void QXDataManager::SetLanguage(const std::string& lang) { SetString(LANGUAGE, lang); }
std::string QXDataManager::GetLanguage() const { return GetString(LANGUAGE, DEFAULT_LANGUAGE); }
bool QXDataManager::HasLanguage() const { return HasKey(LANGUAGE); }

void QXDataManager::SetGdprAds(bool consent) {
    // Stored before the manager is looked up, so the choice is kept even when the kit or its
    // mmpManager is absent.
    SetBool(GDPR_ADS, consent);
    QXManager* kit = qxManager();
    if (kit && kit->mmpManager) kit->mmpManager->SetConsent(consent);
    platform::Trace::Event("consent", {{"ads", consent}, {"analytics", GetGdprAnalytics()}});
}
bool QXDataManager::GetGdprAds() const { return GetBool(GDPR_ADS, DEFAULT_GDPR_ADS); }

void QXDataManager::SetGdprAnalytics(bool analytics) {
    SetBool(GDPR_ANALYTICS, analytics);
    platform::Analytics::SetCollectionEnabled(analytics);
    platform::Trace::Event("consent", {{"ads", GetGdprAds()}, {"analytics", analytics}});
}
bool QXDataManager::GetGdprAnalytics() const { return GetBool(GDPR_ANALYTICS, DEFAULT_GDPR_ANALYTICS); }

int QXDataManager::GetInterstitialsNb() const { return GetInt(INTERSTITIALS_NB, 0); }
int QXDataManager::IncrementInterstitialsNb() {
    return Increment(INTERSTITIALS_NB, interstitialsWatchedMilestones, "_interstitials_watched");
}
int QXDataManager::GetRewardedsNb() const { return GetInt(REWARDEDS_NB, 0); }
int QXDataManager::IncrementRewardedsNb() { return Increment(REWARDEDS_NB, rewardedsWatchedMilestones, "_rewardeds_watched"); }
int QXDataManager::GetLevelPlayed() const { return GetInt(LEVEL_PLAYED, 0); }
int QXDataManager::IncrementLevelPlayed() { return Increment(LEVEL_PLAYED, levelPlayedMilestones, "_level_played"); }

// Stores the new count before looking at the milestones, so it is already saved when the event
// goes out. A milestone needs an exact match: with {2, 5, 7} a stored 4 becomes 5 and sends "5"
// plus the suffix, while 6 sends nothing. The list's order does not matter, and a duplicate entry
// still sends one event.
int QXDataManager::Increment(const std::string& key, const std::vector<int>& milestones, const char* eventSuffix) {
    int count = GetInt(key, 0) + 1;
    SetInt(key, count);
    if (std::find(milestones.begin(), milestones.end(), count) != milestones.end()) {
        QXManager* kit = qxManager();
        if (kit && kit->mmpManager) kit->mmpManager->SendEvent(std::to_string(count) + eventSuffix);
    }
    return count;
}

}  // namespace Tavrin::Mosskit
