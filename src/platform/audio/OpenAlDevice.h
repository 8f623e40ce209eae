#pragma once
// The OpenAL Soft side of the audio kind: the device and its context, the pool of voices (AL
// sources), the buffers made for clips, and the listener. Only engine types cross this header, so
// the rest of the kind never sees an AL name. Positions and directions arrive in the engine's
// left-handed frame and are flipped to OpenAL's right-handed one here (z -> -z).
//
// The null output is OpenAL Soft's loopback device, mixed in real time by a thread of ours and
// thrown away: it works whatever backend the library picked for this process (it picks once, from
// ALSOFT_DRIVERS, at its first call) and on machines with no sound card at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/math/Vector3.h"

namespace platform {

enum class VoiceState { Initial, Playing, Paused, Stopped };

// What a voice is told every frame. Gain already holds volume, fall-off and mute; `relative` voices
// sit at `position` relative to the listener (the origin: no panning), others in the world.
struct VoiceParams {
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool relative = true;
    Vector3 position;
};

class OpenAlDevice {
public:
    // Voices shared by every source; AL sources are cheap but OpenAL Soft caps them (256 mono).
    static constexpr int MAX_VOICES = 64;
    // The null output's mix: rate and block size of the loopback rendering.
    static constexpr int NULL_OUTPUT_RATE = 44100;
    static constexpr int NULL_OUTPUT_BLOCK = 256;

    // Opens the default device, or the null output. False with `error` set when it cannot.
    static bool OpenDefault(std::string& error);
    static bool OpenNullOutput(std::string& error);
    static void Close();
    static bool IsOpen();
    static bool isNullOutput();
    static const std::string& deviceName();
    // Bumped on every open: buffers made for an earlier device are gone.
    static uint64_t generation();

    static void SetPaused(bool paused);
    static void SetMasterGain(float gain);
    static void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up);

    // Interleaved 16-bit samples, 1 or 2 channels. Returns 0 with `error` set on failure.
    static uint32_t CreateBuffer(const int16_t* samples, size_t frames, int channels, int frequency, std::string& error);
    static void DeleteBuffer(uint32_t buffer);

    // 0 when every voice is taken (or no device is open).
    static uint32_t AcquireVoice();
    // Stops the voice, detaches its buffer and gives it back to the pool.
    static void ReleaseVoice(uint32_t voice);
    static int voicesInUse();
    static void SetVoiceBuffer(uint32_t voice, uint32_t buffer);
    static void SetVoiceParams(uint32_t voice, const VoiceParams& params);
    static void PlayVoice(uint32_t voice);
    static void PauseVoice(uint32_t voice);
    static void StopVoice(uint32_t voice);
    static VoiceState GetVoiceState(uint32_t voice);
    static float GetVoiceOffset(uint32_t voice);  // seconds into the clip
    static void SetVoiceOffset(uint32_t voice, float seconds);
};

}  // namespace platform
