/*
 * Keeps the process-wide lists of enabled sources and listeners, plus the volume and pause
 * settings, and drives OpenAlDevice with them. Components register themselves when enabled; Update
 * then takes the active listener's pose and hands it to each source, which refreshes its own
 * voices. The settings are held here so that they outlive a closed device and Open can apply them
 * to the next one.
 */
#include "platform/audio/AudioDevice.h"

#include <algorithm>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/OpenAlDevice.h"
#include "platform/debug/Log.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {
// The pointers are not owned: a component has to unregister before it dies, or Update would call
// into freed memory.
struct Registry {
    std::vector<AudioSource*> sources;  // enabled sources
    std::vector<AudioListener*> listeners;  // enabled listeners, in the order they were enabled
    float masterVolume = 1.0f;
    bool paused = false;
    bool fallbackReported = false;
};
// Never destroyed: components of a scene released during static destruction still unregister.
Registry& State() {
    static Registry* registry = new Registry();
    return *registry;
}
}  // namespace

bool AudioDevice::Open(bool nullDevice, std::string& error) {
    // A device that is already open stays, even if nullDevice asks for the other kind.
    if (OpenAlDevice::IsOpen()) return true;
    Registry& r = State();
    bool opened = false;
    if (nullDevice) {
        opened = OpenAlDevice::OpenNullOutput(error);
    } else {
        // Kept apart from `error`, which is written only if the null output fails as well; a
        // successful fallback just logs the reason.
        std::string why;
        opened = OpenAlDevice::OpenDefault(why);
        if (!opened) {
            std::string nullWhy;
            opened = OpenAlDevice::OpenNullOutput(nullWhy);
            if (opened && !r.fallbackReported) {
                r.fallbackReported = true;
                Debug::LogWarning("Audio: " + why + "; playing to the null output (no sound is heard)");
            }
            if (!opened) error = why + "; " + nullWhy;
        }
    }
    if (!opened) return false;
    OpenAlDevice::SetMasterGain(r.masterVolume);
    OpenAlDevice::SetPaused(r.paused);
    return true;
}

void AudioDevice::Close() {
    if (!OpenAlDevice::IsOpen()) return;
    // Sources must forget their voice ids before the device goes, or they would use them on the
    // next one.
    for (AudioSource* s : State().sources) s->DropVoices();
    OpenAlDevice::Close();
}

bool AudioDevice::IsOpen() { return OpenAlDevice::IsOpen(); }
bool AudioDevice::isNullOutput() { return OpenAlDevice::isNullOutput(); }
const std::string& AudioDevice::deviceName() { return OpenAlDevice::deviceName(); }

void AudioDevice::Update() {
    if (!OpenAlDevice::IsOpen()) return;
    ListenerPose ears = listenerPose();
    OpenAlDevice::SetListener(ears.position, ears.forward, ears.up);
    // Sync must not register or unregister sources, since changing the list would invalidate this
    // loop.
    for (AudioSource* s : State().sources) s->Sync(ears);
}

void AudioDevice::SetMasterVolume(float volume) {
    // Stored even with no device open; a volume of 1.5 is kept as 1.
    State().masterVolume = Mathf::Clamp01(volume);
    OpenAlDevice::SetMasterGain(State().masterVolume);
}
float AudioDevice::masterVolume() { return State().masterVolume; }

void AudioDevice::Pause(bool paused) {
    State().paused = paused;
    OpenAlDevice::SetPaused(paused);
}
bool AudioDevice::isPaused() { return State().paused; }

int AudioDevice::voicesInUse() { return OpenAlDevice::IsOpen() ? OpenAlDevice::voicesInUse() : 0; }

AudioListener* AudioDevice::activeListener() {
    auto& list = State().listeners;
    return list.empty() ? nullptr : list.back();
}

ListenerPose AudioDevice::listenerPose() {
    ListenerPose pose;
    if (AudioListener* l = activeListener(); l && l->transform()) {
        pose.position = l->transform()->position();
        pose.forward = l->transform()->forward();
        pose.up = l->transform()->up();
    }
    return pose;
}

void AudioDevice::Register(AudioSource* source) {
    auto& list = State().sources;
    // A source listed twice would be synced twice per frame.
    if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}
void AudioDevice::Unregister(AudioSource* source) { std::erase(State().sources, source); }

void AudioDevice::Register(AudioListener* listener) {
    auto& list = State().listeners;
    // Erasing first moves a listener that registers again to the back, which makes it the active
    // one.
    std::erase(list, listener);
    list.push_back(listener);
    // Warns as the count reaches two; a third listener adds no further warning.
    if (list.size() == 2) Debug::LogWarning("AudioListener: more than one is enabled; the last one enabled hears");
}
void AudioDevice::Unregister(AudioListener* listener) { std::erase(State().listeners, listener); }

}  // namespace platform
