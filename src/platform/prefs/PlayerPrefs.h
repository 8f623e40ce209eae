#pragma once
// The process-wide preferences the game uses. Until the program installs one with Use(), an
// in-memory store stands in (created on first use).
#include <memory>
#include <string>

#include "platform/prefs/Preferences.h"

namespace platform {

class PlayerPrefs {
public:
    // Takes ownership; replaces (closes) the previous store.
    static void Use(std::unique_ptr<Preferences> prefs);
    static Preferences& Current();

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();
    static int GetInt(const std::string& key, int defaultValue = 0);
    static bool SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static bool SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool SetString(const std::string& key, const std::string& value);
};

}  // namespace platform
