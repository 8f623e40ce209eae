/*
 * Turns a requested haptic type into timed pulses and sends them to a sink or to the SDL device.
 * Play records the request, fires the pulses that start at once and queues the others against a
 * clock that only Update advances, so multi-pulse patterns need Update to keep running. Init has
 * to find a device before one can be felt, while a sink works without Init. All calls share one
 * process-wide state.
 */
#include "platform/haptics/Haptics.h"

#include <algorithm>
#include <deque>

#include "platform/debug/Log.h"
#include "platform/haptics/SdlHapticDevice.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Lengths and strengths: the selection tick is barely there, heavy impacts long and full; rigid is
// sharp (short, strong), soft is dull (long, gentle); the notification kinds are rhythms.
const std::vector<HapticEffect>& EffectTable() {
    // Rows must stay in the numeric order of HapticType, because Effect uses the type as an index.
    // Each pulse is start in ms, duration in ms, strength.
    static const std::vector<HapticEffect> table = {
        {HapticType::Selection, "Selection", {{0, 10, 0.25f}}},
        {HapticType::Success, "Success", {{0, 25, 0.5f}, {90, 35, 0.8f}}},
        {HapticType::Warning, "Warning", {{0, 35, 0.7f}, {120, 35, 0.7f}}},
        {HapticType::Failure, "Failure", {{0, 30, 0.8f}, {80, 30, 0.8f}, {160, 45, 1.0f}}},
        {HapticType::LightImpact, "LightImpact", {{0, 20, 0.35f}}},
        {HapticType::MediumImpact, "MediumImpact", {{0, 35, 0.6f}}},
        {HapticType::HeavyImpact, "HeavyImpact", {{0, 60, 1.0f}}},
        {HapticType::RigidImpact, "RigidImpact", {{0, 15, 0.8f}}},
        {HapticType::SoftImpact, "SoftImpact", {{0, 50, 0.4f}}},
    };
    return table;
}

struct Due {
    double atMs;
    HapticPulse pulse;
};

struct HapticState {
    bool initialised = false;
    bool supported = false;
    bool reportedMissing = false;
    std::string name;
    // Sum of the Update steps. Due times are relative to it, so its absolute value does not matter
    // and Shutdown leaves it running on.
    double clockMs = 0;
    std::vector<Due> pending;  // in start order
    std::deque<HapticRecord> history;
    Haptics::PulseSink sink;
};
HapticState& State() {
    static HapticState state;
    return state;
}

// An installed sink takes the pulse instead of the device, even when a device is open.
void Fire(HapticState& s, const HapticPulse& pulse) {
    if (s.sink)
        s.sink(pulse);
    else
        SdlHapticDevice::Rumble(pulse.strength, pulse.durationMs);
}

}  // namespace

float HapticEffect::strength() const {
    float best = 0.0f;
    for (const HapticPulse& p : pulses) best = std::max(best, p.strength);
    return best;
}

// Success has pulses ending at 0 + 25 and 90 + 35, so it lasts 125 ms.
int HapticEffect::durationMs() const {
    int end = 0;
    for (const HapticPulse& p : pulses) end = std::max(end, p.startMs + p.durationMs);
    return end;
}

void Haptics::Init() {
    HapticState& s = State();
    if (s.initialised) return;
    // Set before the device is opened, so a failed search is not repeated until Shutdown clears
    // the flag.
    s.initialised = true;
    s.reportedMissing = false;
    s.supported = SdlHapticDevice::Open(s.name);
    if (s.supported) Debug::Log("Haptics: vibrating with " + s.name);
}

void Haptics::Shutdown() {
    HapticState& s = State();
    SdlHapticDevice::Close();
    s.initialised = false;
    s.supported = false;
    s.reportedMissing = false;
    s.name.clear();
    s.pending.clear();
}

bool Haptics::IsSupported() { return State().supported; }
const std::string& Haptics::deviceName() { return State().name; }

void Haptics::Play(HapticType type) {
    HapticState& s = State();
    bool felt = s.supported || s.sink;
    s.history.push_back({type, Time::unscaledTimeAsDouble(), felt});
    while (s.history.size() > HISTORY_SIZE) s.history.pop_front();
    if (!felt) {
        if (!s.reportedMissing) {
            s.reportedMissing = true;
            Debug::Log("Haptics: no haptic device; vibrations are recorded but not felt");
        }
        return;
    }
    // Drops the queued pulses of the previous pattern, so two rhythms never interleave.
    s.pending.clear();
    for (const HapticPulse& p : Effect(type).pulses) {
        if (p.startMs <= 0)
            Fire(s, p);
        else
            s.pending.push_back({s.clockMs + p.startMs, p});
    }
}

void Haptics::Update(float unscaledDeltaSeconds) {
    HapticState& s = State();
    // A negative step counts as zero, so the clock never runs backwards.
    s.clockMs += std::max(0.0f, unscaledDeltaSeconds) * 1000.0;
    // Pending pulses are in start order, so the loop can stop at the first one not yet due. A long
    // frame may fire several in a row.
    size_t fired = 0;
    while (fired < s.pending.size() && s.pending[fired].atMs <= s.clockMs) Fire(s, s.pending[fired++].pulse);
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(fired));
}

const std::vector<HapticEffect>& Haptics::Table() { return EffectTable(); }

const HapticEffect& Haptics::Effect(HapticType type) {
    const auto& table = EffectTable();
    auto index = static_cast<size_t>(type);
    // A value outside the table falls back to the Selection row.
    return index < table.size() ? table[index] : table[0];
}

const char* Haptics::Name(HapticType type) { return Effect(type).name; }

std::vector<HapticRecord> Haptics::History() { return {State().history.begin(), State().history.end()}; }
void Haptics::ClearHistory() { State().history.clear(); }

void Haptics::SetPulseSink(PulseSink sink) {
    State().sink = std::move(sink);
    // Pulses still queued are dropped, so a pattern is not continued on a different output.
    State().pending.clear();
}

}  // namespace platform
