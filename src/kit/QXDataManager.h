#pragma once
// The kit's own persistent settings and counters. Keys follow the kit's key scheme: prefix, logical
// key, version ("SOUNDEFFECT" with the empty prefix and version 1 is stored as SOUNDEFFECT1).
#include <string>

#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class QXDataManager : public BaseManager {
    WY_COMPONENT(QXDataManager, BaseManager)
public:
    static inline const std::string VIBRATION = "VIBRATION";
    static inline const std::string SOUNDEFFECT = "SOUNDEFFECT";
    static inline const std::string SOUNDMUSIC = "SOUNDMUSIC";
    static constexpr int DEFAULT_VIBRATION = 1;
    static constexpr int DEFAULT_SOUNDEFFECT = 1;
    static constexpr int DEFAULT_SOUNDMUSIC = 1;

    QXDataManager() = default;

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

protected:
    std::string _prefix;
    int _version = 1;
};

}  // namespace Tavrin::Mosskit
