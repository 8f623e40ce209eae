/*
 * Fills a QXConfig from JSON text through a table that pairs each field name with a member
 * pointer. LoadDefault asks the resource layer for the asset, LoadFile reads one file and hands
 * its text to Parse, and Parse passes each value it finds to ReadField. Problems are gathered as
 * lines of text on the way and logged by LoadFile at the end. A bad field costs only that field,
 * while an unreadable file or a text that is not an object gives the full defaults.
 */
#include "kit/QXConfig.h"

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/debug/Log.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"

namespace Tavrin::Mosskit {
using namespace platform;
using nlohmann::json;

namespace {
const std::string LOG_PREFIX = "[Mosskit][CONFIG] ";

using FieldPtr = std::variant<bool QXConfig::*, int QXConfig::*, float QXConfig::*, std::string QXConfig::*,
    std::vector<std::string> QXConfig::*, std::vector<QXConfig::Notification> QXConfig::*>;
// The pointer type held in the variant decides which type check ReadField applies, so a table line
// needs no type of its own.
struct ConfigField {
    const char* name;
    FieldPtr member;
};

// The authored fields, by their names in the file.
const std::vector<ConfigField>& Fields() {
    // Built once, on first use. Names are compared exactly, so "vibration" does not fill
    // Vibration, and a member without a line here cannot be set from the file: its key is reported
    // as unknown.
    static const std::vector<ConfigField> fields = {
        {"gameQxId", &QXConfig::gameQxId},
        {"Vibration", &QXConfig::Vibration},
        {"VibrationDebugLog", &QXConfig::VibrationDebugLog},
        {"SoundEffect", &QXConfig::SoundEffect},
        {"SoundMusic", &QXConfig::SoundMusic},
        {"NotifAuthorizationAlert", &QXConfig::NotifAuthorizationAlert},
        {"NotifAuthorizationBadge", &QXConfig::NotifAuthorizationBadge},
        {"NotifAuthorizationSound", &QXConfig::NotifAuthorizationSound},
        {"NotificationsAuto", &QXConfig::NotificationsAuto},
        {"ABVersion", &QXConfig::ABVersion},
        {"ABForcedSample", &QXConfig::ABForcedSample},
        {"ABSamples", &QXConfig::ABSamples},
        {"ABDebugLog", &QXConfig::ABDebugLog},
        {"RateBoxShow", &QXConfig::RateBoxShow},
        {"BannerDisplayOnInit", &QXConfig::BannerDisplayOnInit},
        {"BannerDisplayOnInitEditor", &QXConfig::BannerDisplayOnInitEditor},
        {"InterstitialInterval", &QXConfig::InterstitialInterval},
        {"activeLogs", &QXConfig::activeLogs},
        {"Name", &QXConfig::Name},
        {"SocialAppId", &QXConfig::SocialAppId},
        {"appleId", &QXConfig::appleId},
        {"MmpPrimary", &QXConfig::MmpPrimary},
        {"MmpPrimaryAppToken", &QXConfig::MmpPrimaryAppToken},
        {"MmpSecondary", &QXConfig::MmpSecondary},
        {"MmpSecondaryKey", &QXConfig::MmpSecondaryKey},
        {"MediationAndroidAppId", &QXConfig::MediationAndroidAppId},
        {"MediationIosAppId", &QXConfig::MediationIosAppId},
        {"SdkKey", &QXConfig::SdkKey},
        {"DataPrivacyUrl", &QXConfig::DataPrivacyUrl},
        {"IosInterstitial", &QXConfig::IosInterstitial},
        {"IosRewarded", &QXConfig::IosRewarded},
        {"IosBanner", &QXConfig::IosBanner},
        {"AndroidInterstitial", &QXConfig::AndroidInterstitial},
        {"AndroidRewarded", &QXConfig::AndroidRewarded},
        {"AndroidBanner", &QXConfig::AndroidBanner},
        {"BidderIosAppID", &QXConfig::BidderIosAppID},
        {"BidderIosInterstitial", &QXConfig::BidderIosInterstitial},
        {"BidderIosRewarded", &QXConfig::BidderIosRewarded},
        {"BidderIosBanner", &QXConfig::BidderIosBanner},
        {"BidderAndroidAppID", &QXConfig::BidderAndroidAppID},
        {"BidderAndroidInterstitial", &QXConfig::BidderAndroidInterstitial},
        {"BidderAndroidRewarded", &QXConfig::BidderAndroidRewarded},
        {"BidderAndroidBanner", &QXConfig::BidderAndroidBanner},
        {"BackendUrl", &QXConfig::BackendUrl},
        {"BackendUrlDev", &QXConfig::BackendUrlDev},
        {"RequestTimeout", &QXConfig::RequestTimeout},
        {"RequestConnectTimeout", &QXConfig::RequestConnectTimeout},
        {"RequestMaxAnswerBytes", &QXConfig::RequestMaxAnswerBytes},
        {"OutboxRetryInterval", &QXConfig::OutboxRetryInterval},
        {"RequestExitWait", &QXConfig::RequestExitWait},
        {"BundleId", &QXConfig::BundleId},
    };
    return fields;
}

// Reads one value into the field; the reason when its type is wrong.
std::string ReadField(QXConfig& config, const FieldPtr& member, const json& value) {
    // get_if gives null unless the variant holds that pointer type, so one branch runs for each
    // field. Each branch checks the value before it assigns, which is why a refused value leaves
    // the member untouched.
    if (auto* b = std::get_if<bool QXConfig::*>(&member)) {
        if (!value.is_boolean()) return "expected true or false";
        config.*(*b) = value.get<bool>();
    } else if (auto* i = std::get_if<int QXConfig::*>(&member)) {
        // Unsigned numbers above LLONG_MAX read back negative and could pass the range check.
        if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<unsigned long long>() > INT_MAX) ||
            value.get<long long>() < INT_MIN || value.get<long long>() > INT_MAX)
            return "expected an integer from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
        // Only values that fit an int get here: 2147483647 passes and 2147483648 is refused. 5.0
        // is refused as well, since the JSON library reads it as a floating-point number.
        config.*(*i) = value.get<int>();
    } else if (auto* f = std::get_if<float QXConfig::*>(&member)) {
        // Whole numbers count too, so 30 is as good as 30.0 for InterstitialInterval.
        if (!value.is_number()) return "expected a number";
        // Beyond a float's range the conversion is undefined.
        if (std::fabs(value.get<double>()) > std::numeric_limits<float>::max()) return "out of range for a number";
        config.*(*f) = static_cast<float>(value.get<double>());
    } else if (auto* s = std::get_if<std::string QXConfig::*>(&member)) {
        if (!value.is_string()) return "expected a string";
        config.*(*s) = value.get<std::string>();
    } else if (auto* list = std::get_if<std::vector<std::string> QXConfig::*>(&member)) {
        if (!value.is_array()) return "expected an array of strings";
        // The items are gathered apart and moved in at the end, so one wrong item refuses the
        // whole list and the field keeps what it had.
        std::vector<std::string> read;
        for (const json& item : value) {
            if (!item.is_string()) return "expected an array of strings";
            read.push_back(item.get<std::string>());
        }
        config.*(*list) = std::move(read);
    } else if (auto* notes = std::get_if<std::vector<QXConfig::Notification> QXConfig::*>(&member)) {
        if (!value.is_array()) return "expected an array of notifications";
        std::vector<QXConfig::Notification> read;
        // The index goes into the message and counts from 0, so a fault in the second notification
        // reads "notification 1: ".
        for (size_t index = 0; index < value.size(); ++index) {
            const json& item = value[index];
            const std::string where = "notification " + std::to_string(index) + ": ";
            if (!item.is_object()) return where + "expected an object";
            QXConfig::Notification n;
            for (auto [key, text] : {std::pair{"key", &n.key}, {"title", &n.title}, {"message", &n.message}}) {
                auto it = item.find(key);
                // None of the texts is required; one left out stays empty.
                if (it == item.end()) continue;
                if (!it->is_string()) return where + "\"" + key + "\" expected a string";
                *text = it->get<std::string>();
            }
            if (auto it = item.find("delaySeconds"); it != item.end()) {
                // Accepts 0 to 100000000 inclusive, so 86400 (one day) passes while -1 and 1.5 are
                // refused. The unsigned test comes first because a huge unsigned value could turn
                // negative when read as signed.
                if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<unsigned long long>() > 100000000) ||
                    it->get<long long>() < 0 || it->get<long long>() > 100000000)
                    return where + "\"delaySeconds\" expected a whole number of seconds from 0 up";
                n.delaySeconds = it->get<int>();
            }
            if (auto it = item.find("repeat"); it != item.end()) {
                if (!it->is_boolean()) return where + "\"repeat\" expected true or false";
                n.repeat = it->get<bool>();
            }
            read.push_back(std::move(n));
        }
        config.*(*notes) = std::move(read);
    }
    return "";
}
}  // namespace

// False always comes with one new line in errors, which LoadFile relies on. Wrong fields add their
// own lines but still give true, so the good fields of the same file are kept.
bool QXConfig::Parse(
    const std::string& text, const std::string& file, std::vector<std::string>& errors, std::vector<std::string>& warnings) {
    json root;
    std::string parseError;
    if (!platform::JsonText::Parse(text, file, root, parseError)) {
        errors.push_back(parseError);
        return false;
    }
    if (!root.is_object()) {
        errors.push_back(file + ": the configuration is a JSON object of fields");
        return false;
    }
    // Collects every table name, present in the file or not, so that the last loop can pick out
    // the keys that match none.
    std::set<std::string> known;
    for (const ConfigField& field : Fields()) {
        known.insert(field.name);
        auto it = root.find(field.name);
        if (it == root.end()) continue;
        // Reads into this object directly, so a field that is absent or refused keeps the value it
        // held before the call.
        std::string why = ReadField(*this, field.member, *it);
        if (!why.empty()) errors.push_back(file + ": field \"" + field.name + "\": " + why + "; the default is kept");
    }
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!known.count(it.key())) warnings.push_back(file + ": unknown field \"" + it.key() + "\" ignored");
    return true;
}

std::shared_ptr<QXConfig> QXConfig::LoadFile(
    const std::string& file, const std::string& /*resourcePath*/, std::string& /*error*/) {
    auto config = std::make_shared<QXConfig>();
    std::string text, why;
    std::vector<std::string> errors, warnings;
    bool read = Resources::ReadFile(file, text, why);
    if (!read) errors.push_back(why);
    // Parse is skipped when the file could not be read. Either way errors holds at least one line
    // here, so back() has an element to extend.
    if (!read || !config->Parse(text, file, errors, warnings)) {
        *config = QXConfig();
        errors.back() += "; the kit runs with the default configuration";
    }
    // Logged only after parsing has ended, so the ending about the default configuration is
    // already part of its error line.
    for (const std::string& w : warnings) Debug::LogWarning(LOG_PREFIX + w);
    for (const std::string& e : errors) Debug::LogError(LOG_PREFIX + e);
    return config;
}

std::shared_ptr<QXConfig> QXConfig::LoadDefault() {
    std::string why;
    // LoadFile returns a configuration even for a broken file, so the error below is for a load
    // that yields none at all. Callers get a usable object in both cases and need no null check.
    if (auto config = Resources::Load<QXConfig>(RESOURCE_NAME, &why)) return config;
    Debug::LogError(
        LOG_PREFIX + "cannot load \"" + RESOURCE_NAME + "\": " + why + "; the kit runs with the default configuration");
    return std::make_shared<QXConfig>();
}

}  // namespace Tavrin::Mosskit
