#pragma once
// Typed key/value layer over the preferences, with a key prefix and a version suffix:
// the logical key "LEVEL" of a store with prefix "" and version 1 is stored as LEVEL1.
#include <string>

#include "core/QXBehaviour.h"

namespace Tavrin {

class ADataManager : public QXBehaviour {
    WY_COMPONENT(ADataManager, QXBehaviour)
public:
    ADataManager() = default;
    ADataManager(std::string prefix, int version) : _version(version), _prefix(std::move(prefix)) {}

    std::string GetKey(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Wipes every stored preference of the application, only when forceDeletion is true.
    void DeleteAll(bool forceDeletion = false);
    void ForceSave();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    bool GetBool(const std::string& key, bool defaultValue = false) const;
    void SetBool(const std::string& key, bool value);
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& value) const;
    void SetString(const std::string& key, const std::string& value);

protected:
    int _version = 1;
    std::string _prefix;
};

}  // namespace Tavrin
