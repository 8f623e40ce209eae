#pragma once
// The kit's configuration asset, a JSON object in the resources folder ("QXConfigData.json"):
//
//   { "Vibration": true, "VibrationDebugLog": false, "SoundEffect": true, "SoundMusic": true,
//     "activeLogs": 0 }
//
// Every field is optional; a field left out keeps the default below. A file that is not valid
// JSON, or a field of the wrong type, is reported as an error naming the file (and the field) and
// leaves the defaults in place, so a broken file never stops the game. Unknown fields are reported
// as warnings and ignored. New fields are one line in the field table of QXConfig.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/Asset.h"

namespace Tavrin::Mosskit {

class QXConfig : public platform::Asset {
public:
    // The kit version reported in analytics.
    static inline const std::string VERSION = "1.30.0";
    // The asset's resource path when the configuration is created from code.
    static inline const std::string RESOURCE_NAME = "QXConfigData";
    // The kit's log categories; each is on only when activeLogs equals its number.
    static constexpr int LOG_RESOURCES = 1;
    static constexpr int LOG_REQUESTS = 2;
    static constexpr int LOG_MEDIATION = 4;

    bool Vibration = false;          // vibration feature on
    bool VibrationDebugLog = false;  // log vibrations
    bool SoundEffect = false;        // sound effects feature on
    bool SoundMusic = false;         // music feature on
    int activeLogs = 0;
    // Seconds of real time between two interstitials (and before the first one).
    float InterstitialInterval = 30.0f;

    static std::vector<std::string> Extensions() { return {".json"}; }
    // Resource loader entry: always gives a configuration (defaults where the file is broken);
    // problems go to the log.
    static std::shared_ptr<QXConfig> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // The configuration created from code: RESOURCE_NAME from the resources folder. A missing file
    // is logged as an error naming it, and a configuration with the defaults is returned.
    static std::shared_ptr<QXConfig> LoadDefault();

    // Reads `text` over the current values. Each problem is one line "<file>: ..." in `errors`
    // (unknown fields in `warnings`); what could not be read keeps its value. False when the text
    // is not a JSON object at all.
    bool Parse(const std::string& text, const std::string& file, std::vector<std::string>& errors,
               std::vector<std::string>& warnings);
    bool IsLogActive(int category) const { return activeLogs == category; }
};

}  // namespace Tavrin::Mosskit
