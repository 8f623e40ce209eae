/*
 * Forwards static preference calls to one process-wide store kept in a function-local static.
 * Reads and writes reach it through Current(), so a store installed with Use() serves the calls
 * after it. Nothing is carried over from the replaced store, and references obtained earlier from
 * Current() dangle.
 */
#include "platform/prefs/PlayerPrefs.h"

namespace platform {
namespace {
std::unique_ptr<Preferences>& Installed() {
    static std::unique_ptr<Preferences> prefs;
    return prefs;
}
}  // namespace

void PlayerPrefs::Use(std::unique_ptr<Preferences> prefs) { Installed() = std::move(prefs); }

Preferences& PlayerPrefs::Current() {
    std::unique_ptr<Preferences>& prefs = Installed();
    // Use(nullptr) also ends up here: the next call starts an empty in-memory store, whose values
    // vanish with it.
    if (!prefs) prefs = Preferences::OpenInMemory();
    return *prefs;
}

bool PlayerPrefs::HasKey(const std::string& key) { return Current().HasKey(key); }
void PlayerPrefs::DeleteKey(const std::string& key) { Current().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Current().DeleteAll(); }
void PlayerPrefs::Save() { Current().Save(); }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Current().GetInt(key, defaultValue); }
bool PlayerPrefs::SetInt(const std::string& key, int value) { return Current().SetInt(key, value); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return Current().GetFloat(key, defaultValue); }
bool PlayerPrefs::SetFloat(const std::string& key, float value) { return Current().SetFloat(key, value); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Current().GetString(key, defaultValue);
}
bool PlayerPrefs::SetString(const std::string& key, const std::string& value) { return Current().SetString(key, value); }

}  // namespace platform
