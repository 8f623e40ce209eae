#include "kit/QXDataManager.h"

#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using platform::PlayerPrefs;

WY_REGISTER(QXDataManager)

std::string QXDataManager::GetKey(const std::string& key) const { return _prefix + key + std::to_string(_version); }
bool QXDataManager::HasKey(const std::string& key) const { return PlayerPrefs::HasKey(GetKey(key)); }
void QXDataManager::DeleteKey(const std::string& key) { PlayerPrefs::DeleteKey(GetKey(key)); }

int QXDataManager::GetInt(const std::string& key, int defaultValue) const {
    return PlayerPrefs::GetInt(GetKey(key), defaultValue);
}
void QXDataManager::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(GetKey(key), value); }

bool QXDataManager::GetBool(const std::string& key, bool defaultValue) const {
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
void QXDataManager::SetString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(GetKey(key), value);
}

bool QXDataManager::GetVibration() const { return GetInt(VIBRATION, DEFAULT_VIBRATION) == 1; }
void QXDataManager::ToggleVibration() { SetInt(VIBRATION, GetVibration() ? 0 : 1); }
bool QXDataManager::GetSoundEffect() const { return GetInt(SOUNDEFFECT, DEFAULT_SOUNDEFFECT) == 1; }
void QXDataManager::ToggleSoundEffect() { SetInt(SOUNDEFFECT, GetSoundEffect() ? 0 : 1); }
bool QXDataManager::GetSoundMusic() const { return GetInt(SOUNDMUSIC, DEFAULT_SOUNDMUSIC) == 1; }
void QXDataManager::ToggleSoundMusic() { SetInt(SOUNDMUSIC, GetSoundMusic() ? 0 : 1); }

}  // namespace Tavrin::Mosskit
