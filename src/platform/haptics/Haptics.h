#pragma once
// Vibrations of the nine kinds the game asks for. Each kind is a short pattern of pulses (one for
// the impacts and the selection tick, two or three for success, warning and failure) played on the
// device as Update advances time. Without a device a play does nothing but is still recorded; the
// log says once that nothing can be felt.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class HapticType {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
};

struct HapticPulse {
    int startMs = 0;  // from the start of the effect
    int durationMs = 0;
    float strength = 0.0f;  // 0..1
};

struct HapticEffect {
    HapticType type;
    const char* name;
    std::vector<HapticPulse> pulses;
    float strength() const;  // the strongest pulse
    int durationMs() const;  // from the start to the end of the last pulse
};

struct HapticRecord {
    HapticType type;
    double time;  // unscaled game time of the play, seconds
    bool felt;  // went to a device
};

class Haptics {
public:
    static constexpr size_t HISTORY_SIZE = 32;

    static void Init();
    static void Shutdown();
    static bool IsSupported();
    static const std::string& deviceName();

    // Starts the type's pattern; a pattern still running is cut short by it.
    static void Play(HapticType type);
    // Advances the pattern clock (unscaled seconds) and starts the pulses that are due.
    static void Update(float unscaledDeltaSeconds);

    static const std::vector<HapticEffect>& Table();  // in HapticType order
    static const HapticEffect& Effect(HapticType type);
    static const char* Name(HapticType type);

    // The latest plays, oldest first, at most HISTORY_SIZE.
    static std::vector<HapticRecord> History();
    static void ClearHistory();

    // Sends pulses to this instead of the device (tests, traces); null to go back to the device.
    using PulseSink = std::function<void(const HapticPulse& pulse)>;
    static void SetPulseSink(PulseSink sink);
};

}  // namespace platform
