#pragma once
// The process-wide sound output. The lead opens it once at start (the null output for headless
// runs), calls Update once per frame after LateUpdate, and closes it at exit. When the default
// device cannot be opened (a machine with no sound card) it falls back to the null output, where
// sources still play, advance and end in real time. If even that fails, every call is a no-op.
#include <string>
#include <vector>

#include "platform/math/Vector3.h"

namespace platform {

class AudioSource;
class AudioListener;

// Where the ears are, in world space.
struct ListenerPose {
    Vector3 position;
    Vector3 forward = Vector3::forward();
    Vector3 up = Vector3::up();
};

class AudioDevice {
public:
    static bool Open(bool nullDevice, std::string& error);
    static void Close();
    static bool IsOpen();
    static bool isNullOutput();
    static const std::string& deviceName();

    // Moves the listener and every playing source to their transforms and recycles voices whose
    // one-shot (or non-looping play) has ended.
    static void Update();

    static void SetMasterVolume(float volume);  // 0..1, kept across opens
    static float masterVolume();
    // The application's pause: everything holds where it is and goes on when unpaused.
    static void Pause(bool paused);
    static bool isPaused();

    // Voices taken from the shared pool (main plays and one-shots).
    static int voicesInUse();
    // The last enabled listener; null when none is enabled.
    static AudioListener* activeListener();
    // The active listener's pose, or the origin looking along +Z when there is none.
    static ListenerPose listenerPose();

private:
    friend class AudioSource;
    friend class AudioListener;
    static void Register(AudioSource* source);
    static void Unregister(AudioSource* source);
    static void Register(AudioListener* listener);
    static void Unregister(AudioListener* listener);
};

}  // namespace platform
