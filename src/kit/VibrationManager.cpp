/*
 * Turns named haptic calls into rate-limited vibrations. The preset methods build a key from their
 * own name and the caller's key and pass it to Check, which tests the switches, looks up the key's
 * window in _vibrations, records the next allowed time and plays the preset. SmartImpact picks a
 * preset by strength and goes the same way.
 */
#include "kit/VibrationManager.h"

#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(VibrationManager)

void VibrationManager::SoftImpact(float delta, const std::string& key) {
    // The prefix gives each preset its own window: a soft and a heavy impact with the same caller
    // key do not block each other.
    Check(HapticType::SoftImpact, "SoftImpact-" + key, delta);
}
void VibrationManager::LightImpact(float delta, const std::string& key) {
    Check(HapticType::LightImpact, "LightImpact-" + key, delta);
}
void VibrationManager::MediumImpact(float delta, const std::string& key) {
    Check(HapticType::MediumImpact, "MediumImpact-" + key, delta);
}
void VibrationManager::HeavyImpact(float delta, const std::string& key) {
    Check(HapticType::HeavyImpact, "HeavyImpact-" + key, delta);
}
void VibrationManager::RigidImpact(float delta, const std::string& key) {
    Check(HapticType::RigidImpact, "RigidImpact-" + key, delta);
}
void VibrationManager::Failure(float delta, const std::string& key) { Check(HapticType::Failure, "Failure-" + key, delta); }
void VibrationManager::Selection(float delta, const std::string& key) { Check(HapticType::Selection, "Selection-" + key, delta); }
void VibrationManager::Success(float delta, const std::string& key) { Check(HapticType::Success, "Success-" + key, delta); }
void VibrationManager::Warning(float delta, const std::string& key) { Check(HapticType::Warning, "Warning-" + key, delta); }

void VibrationManager::SmartImpact(float impact, float delta, const std::string& key) {
    // Both comparisons are strict: 0.7 is heavy, 0.5 medium and 0.2 light. The window belongs to
    // the chosen preset, so a rise from 0.5 to 0.7 can fire at once.
    if (impact > SMART_HEAVY)
        HeavyImpact(delta, key);
    else if (impact > SMART_MEDIUM)
        MediumImpact(delta, key);
    else
        LightImpact(delta, key);
}

bool VibrationManager::CanVibrate() const {
    const QXConfig* config = qxConfig();
    QXManager* kit = qxManager();
    QXDataManager* data = kit ? kit->dataManager.get() : nullptr;
    return config && config->Vibration && data && data->GetVibration();
}

void VibrationManager::Check(HapticType type, const std::string& key, float delta) {
    if (!CanVibrate()) return;
    // Unscaled: an ad stops the game's clock, not the player's hands.
    double now = Time::unscaledTimeAsDouble();
    auto it = _vibrations.find(key);
    if (it != _vibrations.end() && now < it->second) return;
    // Written only when the vibration fires, so refused calls do not extend the wait. With delta
    // 0.03, firing at 5.00 drops a call at 5.02 and allows one at 5.04.
    _vibrations[key] = now + delta;
    const QXConfig* config = qxConfig();
    if (config && config->VibrationDebugLog)
        Debug::Log(std::string("[Mosskit] Vibration : ") + Haptics::Name(type) + " (" + key + ")");
    Haptics::Play(type);
}

}  // namespace Tavrin::Mosskit
