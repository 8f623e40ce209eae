#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioDevice.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(AudioListener)

// A scene torn down without callbacks still takes its listener out of the device's list.
AudioListener::~AudioListener() { AudioDevice::Unregister(this); }

void AudioListener::OnEnable() { AudioDevice::Register(this); }
void AudioListener::OnDisable() { AudioDevice::Unregister(this); }

}  // namespace platform
