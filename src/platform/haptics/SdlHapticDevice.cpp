/*
 * Opens one device that can rumble through SDL and plays pulses on it. Open tries haptic devices
 * first and game controllers second; the shared state holds the handle and notes which SDL
 * subsystems were started, so that Close can release just those. Rumble does nothing while no
 * device is open.
 */
#include "platform/haptics/SdlHapticDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {
// At most one of the two handles is set. The subsystem flags are separate because a subsystem can
// be running without a usable device having been found.
struct DeviceState {
    bool hapticSubsystem = false;
    bool controllerSubsystem = false;
    SDL_Haptic* haptic = nullptr;
    SDL_GameController* controller = nullptr;
};
DeviceState& State() {
    static DeviceState state;
    return state;
}

bool OpenHaptic(DeviceState& s, std::string& name) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
    s.hapticSubsystem = true;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        // A device can open and still lack simple rumble, and SDL requires RumbleInit before
        // RumblePlay. A device failing either test is closed and the next is tried.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            s.haptic = h;
            // SDL may return null for the name, which must not be assigned to a std::string.
            const char* n = SDL_HapticName(i);
            name = n ? n : "haptic device";
            return true;
        }
        SDL_HapticClose(h);
    }
    return false;
}

bool OpenController(DeviceState& s, std::string& name) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    s.controllerSubsystem = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
            s.controller = c;
            const char* n = SDL_GameControllerName(c);
            name = n ? n : "game controller";
            return true;
        }
        SDL_GameControllerClose(c);
    }
    return false;
}
}  // namespace

bool SdlHapticDevice::Open(std::string& name) {
    DeviceState& s = State();
    // When a device is already open, `name` is left as the caller passed it.
    if (IsOpen()) return true;
    if (OpenHaptic(s, name) || OpenController(s, name)) return true;
    // Shuts down the subsystems that the failed search started.
    Close();
    return false;
}

void SdlHapticDevice::Close() {
    DeviceState& s = State();
    // Devices are closed before their subsystems quit. Clearing handles and flags makes a second
    // Close do nothing.
    if (s.haptic) SDL_HapticClose(s.haptic);
    if (s.controller) SDL_GameControllerClose(s.controller);
    s.haptic = nullptr;
    s.controller = nullptr;
    if (s.controllerSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (s.hapticSubsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    s.controllerSubsystem = false;
    s.hapticSubsystem = false;
}

bool SdlHapticDevice::IsOpen() { return State().haptic || State().controller; }

void SdlHapticDevice::Rumble(float strength, int durationMs) {
    DeviceState& s = State();
    strength = std::clamp(strength, 0.0f, 1.0f);
    // At least 1 ms; a negative length would turn into a huge unsigned one.
    auto length = static_cast<Uint32>(std::max(1, durationMs));
    if (s.haptic) {
        SDL_HapticRumblePlay(s.haptic, strength, length);
    } else if (s.controller) {
        // Maps 0..1 to SDL's 16-bit range, so 0.5 becomes 32767; both motors get the same level.
        auto level = static_cast<Uint16>(strength * 65535.0f);
        SDL_GameControllerRumble(s.controller, level, level, length);
    }
}

}  // namespace platform
