#pragma once
// Plays clips from its object's place. spatialBlend 0 is a flat 2D sound (no fall-off, no panning);
// 1 is fully 3D: full volume up to minDistance, falling linearly to silence at maxDistance, and
// panned from where the listener is. Values in between mix the two.
//
// Play restarts the source's clip; PlayOneShot overlaps extra plays on voices of their own (at
// most MAX_ONE_SHOTS at once per source: a new one takes the place of the oldest). A source that is
// disabled, deactivated or destroyed stops and gives its voices back.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/scene/Behaviour.h"

namespace platform {

struct VoiceParams;

class AudioSource : public Behaviour {
    WY_COMPONENT(AudioSource, Behaviour)
public:
    static constexpr int MAX_ONE_SHOTS = 8;
    static constexpr float MIN_PITCH = 0.1f;
    static constexpr float MAX_PITCH = 3.0f;
    static void Reflect(TypeBuilder<AudioSource>& t);

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;  // MIN_PITCH..MAX_PITCH; 2 plays twice as fast, an octave up
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` whenever the source becomes enabled
    bool mute = false;
    float spatialBlend = 0.0f;  // 0 = 2D, 1 = 3D
    float minDistance = 1.0f;  // metres
    float maxDistance = 500.0f;

    AudioSource() = default;
    ~AudioSource() override;

    void Play();
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale = 1.0f);
    void Pause();
    void UnPause();  // resumes where it was
    void Stop();
    // The clip or a one-shot is playing (false while paused).
    bool isPlaying() const;
    bool isPaused() const { return _paused; }
    // Position in the clip in seconds. Set while stopped, it is where the next Play starts.
    float time() const;
    void SetTime(float seconds);

    // 1 at or inside minDistance, 0 at maxDistance and beyond, linear between.
    static float Attenuation(float distance, float minDistance, float maxDistance);
    // The fall-off against the active listener, mixed by spatialBlend (1 for a 2D source).
    float spatialGain() const;
    // The output's voice for the main play, 0 when none (diagnostics and tests).
    uint32_t voiceHandle() const { return _main.id; }
    int voiceCount() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioDevice;
    struct Voice {
        uint32_t id = 0;
        std::shared_ptr<AudioClip> clip;  // held until the voice lets go of its buffer
        float volumeScale = 1.0f;
    };
    VoiceParams ParamsFor(const ListenerPose& ears, float volumeScale, bool looping) const;
    void Sync(const ListenerPose& ears);
    void Release(Voice& voice);
    // The device closed under us: its voices are gone already.
    void DropVoices();
    bool CanPlay(const char* what) const;

    Voice _main;
    std::vector<Voice> _oneShots;
    float _startTime = 0.0f;
    bool _paused = false;
};

}  // namespace platform
