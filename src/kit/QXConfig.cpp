#include "kit/QXConfig.h"

#include <set>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/debug/Log.h"
#include "platform/resources/Resources.h"

namespace Tavrin::Mosskit {
using namespace platform;
using nlohmann::json;

namespace {
const std::string LOG_PREFIX = "[Mosskit][CONFIG] ";

using FieldPtr = std::variant<bool QXConfig::*, int QXConfig::*, float QXConfig::*, std::string QXConfig::*>;
struct ConfigField {
    const char* name;
    FieldPtr member;
};

// The authored fields, by their names in the file.
const std::vector<ConfigField>& Fields() {
    static const std::vector<ConfigField> fields = {
        {"Vibration", &QXConfig::Vibration},
        {"VibrationDebugLog", &QXConfig::VibrationDebugLog},
        {"SoundEffect", &QXConfig::SoundEffect},
        {"SoundMusic", &QXConfig::SoundMusic},
        {"activeLogs", &QXConfig::activeLogs},
        {"InterstitialInterval", &QXConfig::InterstitialInterval},
    };
    return fields;
}

// Reads one value into the field; the reason when its type is wrong.
std::string ReadField(QXConfig& config, const FieldPtr& member, const json& value) {
    if (auto* b = std::get_if<bool QXConfig::*>(&member)) {
        if (!value.is_boolean()) return "expected true or false";
        config.*(*b) = value.get<bool>();
    } else if (auto* i = std::get_if<int QXConfig::*>(&member)) {
        if (!value.is_number_integer()) return "expected an integer";
        config.*(*i) = value.get<int>();
    } else if (auto* f = std::get_if<float QXConfig::*>(&member)) {
        if (!value.is_number()) return "expected a number";
        config.*(*f) = value.get<float>();
    } else if (auto* s = std::get_if<std::string QXConfig::*>(&member)) {
        if (!value.is_string()) return "expected a string";
        config.*(*s) = value.get<std::string>();
    }
    return "";
}
}  // namespace

bool QXConfig::Parse(const std::string& text, const std::string& file, std::vector<std::string>& errors,
                     std::vector<std::string>& warnings) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        errors.push_back(file + ": not valid JSON (" + e.what() + ")");
        return false;
    }
    if (!root.is_object()) {
        errors.push_back(file + ": the configuration is a JSON object of fields");
        return false;
    }
    std::set<std::string> known;
    for (const ConfigField& field : Fields()) {
        known.insert(field.name);
        auto it = root.find(field.name);
        if (it == root.end()) continue;
        std::string why = ReadField(*this, field.member, *it);
        if (!why.empty()) errors.push_back(file + ": field \"" + field.name + "\": " + why + "; the default is kept");
    }
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!known.count(it.key())) warnings.push_back(file + ": unknown field \"" + it.key() + "\" ignored");
    return true;
}

std::shared_ptr<QXConfig> QXConfig::LoadFile(const std::string& file, const std::string& /*resourcePath*/,
                                             std::string& /*error*/) {
    auto config = std::make_shared<QXConfig>();
    std::string text, why;
    std::vector<std::string> errors, warnings;
    bool read = Resources::ReadFile(file, text, why);
    if (!read) errors.push_back(why);
    if (!read || !config->Parse(text, file, errors, warnings)) {
        *config = QXConfig();
        errors.back() += "; the kit runs with the default configuration";
    }
    for (const std::string& w : warnings) Debug::LogWarning(LOG_PREFIX + w);
    for (const std::string& e : errors) Debug::LogError(LOG_PREFIX + e);
    return config;
}

std::shared_ptr<QXConfig> QXConfig::LoadDefault() {
    std::string why;
    if (auto config = Resources::Load<QXConfig>(RESOURCE_NAME, &why)) return config;
    Debug::LogError(LOG_PREFIX + "cannot load \"" + RESOURCE_NAME + "\": " + why + "; the kit runs with the default configuration");
    return std::make_shared<QXConfig>();
}

}  // namespace Tavrin::Mosskit
