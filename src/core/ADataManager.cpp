/*
 * Forwards typed reads and writes to the preferences, passing each logical key through GetKey
 * first. With prefix "A_" and version 2, "GOLD" is stored as "A_GOLD2", so raising the version
 * makes older values invisible without deleting them. DeleteAll and ForceSave take no key and act
 * on the preferences as a whole.
 */
#include "core/ADataManager.h"

#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using platform::PlayerPrefs;

WY_REGISTER(ADataManager)

std::string ADataManager::GetKey(const std::string& key) const { return _prefix + key + std::to_string(_version); }
bool ADataManager::HasKey(const std::string& key) const { return PlayerPrefs::HasKey(GetKey(key)); }
void ADataManager::DeleteKey(const std::string& key) { PlayerPrefs::DeleteKey(GetKey(key)); }

void ADataManager::DeleteAll(bool forceDeletion) {
    if (forceDeletion) PlayerPrefs::DeleteAll();
}

void ADataManager::ForceSave() { PlayerPrefs::Save(); }

int ADataManager::GetInt(const std::string& key, int defaultValue) const {
    return PlayerPrefs::GetInt(GetKey(key), defaultValue);
}
void ADataManager::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(GetKey(key), value); }

// Booleans are stored as integers and only exactly 1 reads as true, so a stored 2 gives false. The
// default takes the same path, as 1 or 0.
bool ADataManager::GetBool(const std::string& key, bool defaultValue) const {
    return PlayerPrefs::GetInt(GetKey(key), defaultValue ? 1 : 0) == 1;
}
void ADataManager::SetBool(const std::string& key, bool value) { PlayerPrefs::SetInt(GetKey(key), value ? 1 : 0); }

float ADataManager::GetFloat(const std::string& key, float defaultValue) const {
    return PlayerPrefs::GetFloat(GetKey(key), defaultValue);
}
void ADataManager::SetFloat(const std::string& key, float value) { PlayerPrefs::SetFloat(GetKey(key), value); }

std::string ADataManager::GetString(const std::string& key, const std::string& value) const {
    return PlayerPrefs::GetString(GetKey(key), value);
}
void ADataManager::SetString(const std::string& key, const std::string& value) { PlayerPrefs::SetString(GetKey(key), value); }

}  // namespace Tavrin
