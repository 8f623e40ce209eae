#pragma once
// The ears of the scene: put one on the camera. Its transform places and turns the output's
// listener each frame. With several enabled, the last one enabled hears.
#include "platform/scene/Behaviour.h"

namespace platform {

class AudioListener : public Behaviour {
    WY_COMPONENT(AudioListener, Behaviour)
public:
    AudioListener() = default;
    ~AudioListener() override;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
