#pragma once
// The kit's own persistent settings and counters. Keys follow the kit's key scheme: prefix, logical
// key, version ("SOUNDEFFECT" with the empty prefix and version 1 is stored as SOUNDEFFECT1).
//
// The ad and level counters send their milestone events to the attribution partners
// ("10_interstitials_watched", "2_rewardeds_watched", "5_level_played"). The two consent flags
// are the player's stored choice: the ads consent goes to the attribution partners at once, the
// analytics consent to the analytics service, and the kit sends nothing to either against them.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class QXDataManager : public BaseManager {
    WY_COMPONENT(QXDataManager, BaseManager)
public:
    static inline const std::string VIBRATION = "VIBRATION";
    static inline const std::string SOUNDEFFECT = "SOUNDEFFECT";
    static inline const std::string SOUNDMUSIC = "SOUNDMUSIC";
    static inline const std::string ADVERTISING_ID = "ADVERTISING_ID";
    static inline const std::string LANGUAGE = "LANGUAGE";
    static inline const std::string GDPR_ADS = "GDPR_ADS";
    static inline const std::string GDPR_ANALYTICS = "GDPR_ANALYTICS";
    static inline const std::string INTERSTITIALS_NB = "INTERSTITIALS_NB";
    static inline const std::string REWARDEDS_NB = "REWARDEDS_NB";
    static inline const std::string TIMESTAMP = "TIMESTAMP";
    static inline const std::string LEVEL_PLAYED = "LEVEL_PLAYED";
    static constexpr int DEFAULT_VIBRATION = 1;
    static constexpr int DEFAULT_SOUNDEFFECT = 1;
    static constexpr int DEFAULT_SOUNDMUSIC = 1;
    static inline const std::string DEFAULT_LANGUAGE = "EN";
    static constexpr bool DEFAULT_GDPR_ADS = true;
    static constexpr bool DEFAULT_GDPR_ANALYTICS = true;

    // The counts whose new value sends a milestone event, in this order.
    std::vector<int> interstitialsWatchedMilestones = {10, 15, 20};
    std::vector<int> rewardedsWatchedMilestones = {2, 5, 7};
    std::vector<int> levelPlayedMilestones = {1, 5, 10, 20, 50};

    QXDataManager() = default;
    static void Reflect(platform::TypeBuilder<QXDataManager>& t);
    // Stores the first start's time stamp; hands the stored analytics consent to the analytics service.
    void Awake() override;

    // The stored (physical) key of a logical key.
    std::string GetKey(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    bool GetBool(const std::string& key, bool defaultValue = false) const;
    void SetBool(const std::string& key, bool value);
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    void SetString(const std::string& key, const std::string& value);

    // The player's switches: on when the stored value is 1; a toggle stores 0 when on, 1 when off.
    bool GetVibration() const;
    void ToggleVibration();
    bool GetSoundEffect() const;
    void ToggleSoundEffect();
    bool GetSoundMusic() const;
    void ToggleSoundMusic();

    // Unix time in whole seconds now, and since the first start (0 before it is stored).
    static int64_t GetTimestamp();
    int64_t GetDiffTimestamp() const;
    std::string GetAdvertisingId() const;
    void SetAdvertisingId(const std::string& id);
    void SetLanguage(const std::string& lang);
    std::string GetLanguage() const;
    bool HasLanguage() const;
    // Consent to personalised ads (and attribution), and to analytics; both default to true.
    void SetGdprAds(bool consent);
    bool GetGdprAds() const;
    void SetGdprAnalytics(bool analytics);
    bool GetGdprAnalytics() const;

    // All-time counts; each increment returns the new count and sends its milestone event.
    int GetInterstitialsNb() const;
    int IncrementInterstitialsNb();
    int GetRewardedsNb() const;
    int IncrementRewardedsNb();
    int GetLevelPlayed() const;
    int IncrementLevelPlayed();

protected:
    int Increment(const std::string& key, const std::vector<int>& milestones, const char* eventSuffix);
    std::string _prefix;
    int _version = 1;
};

}  // namespace Tavrin::Mosskit
