#pragma once
// The kit's vibration player: the haptic presets, each key fired at most once per `delta` seconds
// (unscaled time), only when the configuration's feature and the player's setting are both on.
#include <map>
#include <string>

#include "kit/BaseManager.h"
#include "platform/haptics/Haptics.h"

namespace Tavrin::Mosskit {

class VibrationManager : public BaseManager {
    WY_COMPONENT(VibrationManager, BaseManager)
public:
    static constexpr float DEFAULT_DELTA = 0.03f;
    static constexpr float SMART_HEAVY = 0.66f;  // strength above it: heavy
    static constexpr float SMART_MEDIUM = 0.33f;  // above it: medium, else light

    void SoftImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
    void LightImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
    void MediumImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
    void HeavyImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
    void RigidImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
    void Failure(float delta = DEFAULT_DELTA, const std::string& key = "");
    void Selection(float delta = DEFAULT_DELTA, const std::string& key = "");
    void Success(float delta = DEFAULT_DELTA, const std::string& key = "");
    void Warning(float delta = DEFAULT_DELTA, const std::string& key = "");
    // impact from 0 to 1: heavy above SMART_HEAVY, medium above SMART_MEDIUM, else light.
    void SmartImpact(float impact, float delta = DEFAULT_DELTA, const std::string& key = "");

    bool CanVibrate() const;

private:
    // Fires `type` unless `key` fired within its last delta seconds.
    void Check(platform::HapticType type, const std::string& key, float delta);

    std::map<std::string, double> _vibrations;  // key -> unscaled time before which it does not fire again
};

}  // namespace Tavrin::Mosskit
