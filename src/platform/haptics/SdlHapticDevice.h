#pragma once
// The SDL side of haptics: the first haptic device with rumble, else the first game controller
// that can rumble. One pulse at a time: a new pulse replaces the one running.
#include <string>

namespace platform {

class SdlHapticDevice {
public:
    // False when there is nothing to vibrate (a desktop usually has nothing); `name` says what opened.
    static bool Open(std::string& name);
    static void Close();
    static bool IsOpen();
    static void Rumble(float strength, int durationMs);
};

}  // namespace platform
