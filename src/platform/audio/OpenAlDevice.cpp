/*
 * Keeps one process-wide OpenAL device with its context, its pool of sources and its set of live
 * buffers in a single state object. Opening picks the real device or a loopback one; both paths
 * end in Finish, which makes the context current for the AL calls that follow. Voices and buffers
 * are raw AL names, with 0 for none, and the voice calls do nothing or return a default while no
 * device is open. The mixing thread shares only the device handle and two atomic flags with the
 * callers; the rest has no lock, so calls must not overlap.
 */
#include "platform/audio/OpenAlDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace platform {
namespace {

struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool nullOutput = false;
    bool canPauseDevice = false;
    bool paused = false;
    std::string name;
    // Close leaves this alone, so a buffer name kept from an earlier device can be told apart even
    // if the new device hands out the same number.
    uint64_t generation = 0;
    std::vector<ALuint> voices;  // every AL source made for the pool
    std::vector<ALuint> freeVoices;  // those not in use
    std::vector<ALuint> pausedByDevice;  // voices paused for the application when the device cannot pause
    // Buffers the open device still owns; DeleteBuffer ignores a name that is not in here.
    std::unordered_set<ALuint> buffers;
    // The null output's mixing thread.
    std::thread mixer;
    std::atomic<bool> stopMixer{false};
    std::atomic<bool> mixerPaused{false};
};

// Never destroyed: clips cached for the whole run may release their buffers during static
// destruction, after any ordinary static would be gone.
DeviceState& State() {
    static DeviceState* state = new DeviceState();
    return *state;
}

// Negating z alone changes the handedness: (1, 2, 3) becomes (1, 2, -3). Positions, forward and up
// must all go through it, or the panning would not fit the listener.
ALfloat ToAl(float z) { return -z; }

// Renders as many whole blocks as the wall clock says are due, so sources advance and end at their
// natural speed. After 10 ms at 44100 Hz, 441 frames are due: one block of 256 is mixed and the
// other 185 wait for a later pass.
void MixInRealTime(ALCdevice* device, std::atomic<bool>& stop, std::atomic<bool>& paused) {
    using Clock = std::chrono::steady_clock;
    std::vector<ALshort> scratch(static_cast<size_t>(OpenAlDevice::NULL_OUTPUT_BLOCK) * 2);
    auto start = Clock::now();
    uint64_t mixed = 0;
    while (!stop.load()) {
        if (paused.load()) {
            // Sources hold still while the application is paused; the clock restarts on resume.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Otherwise the whole pause would count as elapsed time and be mixed in one burst on
            // resume.
            start = Clock::now();
            mixed = 0;
            continue;
        }
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        auto due = static_cast<uint64_t>(elapsed * OpenAlDevice::NULL_OUTPUT_RATE);
        // Counting from the start, not per pass, lets a late wake-up be caught up. The stop flag
        // is tested here too, so a long backlog cannot hold up Close.
        while (mixed + OpenAlDevice::NULL_OUTPUT_BLOCK <= due && !stop.load()) {
            alcRenderSamplesSOFT(device, scratch.data(), OpenAlDevice::NULL_OUTPUT_BLOCK);
            mixed += OpenAlDevice::NULL_OUTPUT_BLOCK;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Reading the code also clears it, so it is read once. With no code set, the result is `what`
// alone.
std::string AlcError(ALCdevice* device, const char* what) {
    ALCenum code = alcGetError(device);
    const ALCchar* text = code != ALC_NO_ERROR ? alcGetString(device, code) : nullptr;
    return std::string(what) + (text ? std::string(" (") + text + ")" : std::string());
}

// Context setup shared by both kinds of device. Gains are worked out by the sources themselves
// (linear fall-off between their own distances), so OpenAL only pans.
bool Finish(DeviceState& s, const ALCint* attributes, std::string& error) {
    s.context = alcCreateContext(s.device, attributes);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        // The error belongs to the device, so it is read before the device is closed.
        error = AlcError(s.device, "cannot create an audio context");
        if (s.context) alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s.context = nullptr;
        s.device = nullptr;
        return false;
    }
    alDistanceModel(AL_NONE);
    alListenerf(AL_GAIN, 1.0f);
    s.paused = false;
    ++s.generation;
    return true;
}

}  // namespace

bool OpenAlDevice::OpenDefault(std::string& error) {
    DeviceState& s = State();
    // An open device of either kind counts as success; changing from one output to the other needs
    // a Close first.
    if (s.device) return true;
    s.device = alcOpenDevice(nullptr);
    if (!s.device) {
        error = "cannot open the default sound device";
        return false;
    }
    s.nullOutput = false;
    s.canPauseDevice = alcIsExtensionPresent(s.device, "ALC_SOFT_pause_device") == ALC_TRUE;
    const ALCchar* name = alcGetString(s.device, ALC_ALL_DEVICES_SPECIFIER);
    // The fuller name may be missing or empty; then the plain specifier is used, and after that a
    // fixed word.
    if (!name || !*name) name = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
    s.name = name ? name : "default";
    return Finish(s, nullptr, error);
}

bool OpenAlDevice::OpenNullOutput(std::string& error) {
    DeviceState& s = State();
    if (s.device) return true;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "the audio library has no loopback device for a null output";
        return false;
    }
    s.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!s.device) {
        error = AlcError(nullptr, "cannot open the null output");
        return false;
    }
    // Pairs of attribute and value, ended by 0. They must match what MixInRealTime renders, whose
    // scratch block is sized for 16-bit stereo.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, NULL_OUTPUT_RATE, 0};
    if (!alcIsRenderFormatSupportedSOFT(s.device, NULL_OUTPUT_RATE, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        error = "the null output cannot mix 16-bit stereo";
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    s.nullOutput = true;
    s.canPauseDevice = false;
    s.name = "null output";
    if (!Finish(s, attributes, error)) return false;
    // Close leaves the stop flag set, so without this a reopened null output would end its loop at
    // once.
    s.stopMixer = false;
    s.mixerPaused = false;
    // Started last, when the context exists. std::thread copies its arguments and atomics cannot
    // be copied, hence std::ref; the state is never destroyed, so the references stay valid.
    s.mixer = std::thread(MixInRealTime, s.device, std::ref(s.stopMixer), std::ref(s.mixerPaused));
    return true;
}

// The order matters. The mixer is joined before anything it renders from goes away, sources go
// before buffers because OpenAL refuses to delete a buffer that is still attached, and the context
// is made non-current before it is destroyed.
void OpenAlDevice::Close() {
    DeviceState& s = State();
    if (!s.device) return;
    if (s.mixer.joinable()) {
        s.stopMixer = true;
        s.mixer.join();
    }
    for (ALuint v : s.voices) alSourceStop(v);
    if (!s.voices.empty()) alDeleteSources(static_cast<ALsizei>(s.voices.size()), s.voices.data());
    s.voices.clear();
    s.freeVoices.clear();
    s.pausedByDevice.clear();
    for (ALuint b : s.buffers) alDeleteBuffers(1, &b);
    s.buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.paused = false;
    s.name.clear();
}

bool OpenAlDevice::IsOpen() { return State().device != nullptr; }
bool OpenAlDevice::isNullOutput() { return State().device && State().nullOutput; }
const std::string& OpenAlDevice::deviceName() { return State().name; }
uint64_t OpenAlDevice::generation() { return State().generation; }

void OpenAlDevice::SetPaused(bool paused) {
    DeviceState& s = State();
    // Ignoring a repeated call keeps pausedByDevice from being filled twice.
    if (!s.device || s.paused == paused) return;
    s.paused = paused;
    if (s.nullOutput) {
        s.mixerPaused = paused;
    } else if (s.canPauseDevice) {
        if (paused)
            alcDevicePauseSOFT(s.device);
        else
            alcDeviceResumeSOFT(s.device);
    } else if (paused) {
        // Only voices playing now are noted, so one that its own source had paused stays paused on
        // resume.
        for (ALuint v : s.voices)
            if (GetVoiceState(v) == VoiceState::Playing) {
                alSourcePause(v);
                s.pausedByDevice.push_back(v);
            }
    } else {
        // A voice stopped in the meantime is no longer Paused and is left alone.
        for (ALuint v : s.pausedByDevice)
            if (GetVoiceState(v) == VoiceState::Paused) alSourcePlay(v);
        s.pausedByDevice.clear();
    }
}

void OpenAlDevice::SetMasterGain(float gain) {
    if (IsOpen()) alListenerf(AL_GAIN, std::max(0.0f, gain));
}

void OpenAlDevice::SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) {
    if (!IsOpen()) return;
    alListener3f(AL_POSITION, position.x, position.y, ToAl(position.z));
    // AL_ORIENTATION takes six floats, forward first and then up.
    const ALfloat orientation[6] = {forward.x, forward.y, ToAl(forward.z), up.x, up.y, ToAl(up.z)};
    alListenerfv(AL_ORIENTATION, orientation);
}

uint32_t OpenAlDevice::CreateBuffer(const int16_t* samples, size_t frames, int channels, int frequency, std::string& error) {
    DeviceState& s = State();
    if (!s.device) {
        error = "no audio device is open";
        return 0;
    }
    if (channels != 1 && channels != 2) {
        error = "only mono and stereo clips can be played";
        return 0;
    }
    // Counts every channel: 1000 stereo frames take 1000 * 2 * 2 = 4000 bytes. The limit below
    // exists because alBufferData takes the size as an ALsizei.
    size_t bytes = frames * static_cast<size_t>(channels) * sizeof(int16_t);
    if (bytes > static_cast<size_t>(std::numeric_limits<ALsizei>::max())) {
        error = "the clip is too long for one audio buffer";
        return 0;
    }
    // Clears an error left by an earlier call, so the next check speaks for alGenBuffers alone.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        error = "cannot make an audio buffer";
        return 0;
    }
    // OpenAL copies the samples, so the caller may free them after this returns.
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples, static_cast<ALsizei>(bytes), frequency);
    if (ALenum code = alGetError(); code != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        const ALchar* text = alGetString(code);
        error = std::string("cannot fill an audio buffer") + (text ? std::string(" (") + text + ")" : "");
        return 0;
    }
    s.buffers.insert(buffer);
    return buffer;
}

void OpenAlDevice::DeleteBuffer(uint32_t buffer) {
    DeviceState& s = State();
    // Zero, unknown and already deleted names stop here, as do those of clips that outlive a
    // Close. Voices using the buffer must let go of it first, since OpenAL will not delete an
    // attached one.
    if (!s.device || !s.buffers.erase(buffer)) return;
    alDeleteBuffers(1, &buffer);
}

// Reuses a free source before making a new one, so the pool grows only to the peak demand. A
// reused source keeps its last gain, pitch, loop flag and position, so SetVoiceParams is needed
// before it plays.
uint32_t OpenAlDevice::AcquireVoice() {
    DeviceState& s = State();
    if (!s.device) return 0;
    if (s.freeVoices.empty()) {
        if (static_cast<int>(s.voices.size()) >= MAX_VOICES) return 0;
        alGetError();
        ALuint v = 0;
        alGenSources(1, &v);
        // The library's own limit may be reached before MAX_VOICES; the caller sees the same 0 as
        // for a full pool.
        if (alGetError() != AL_NO_ERROR) return 0;
        s.voices.push_back(v);
        return v;
    }
    ALuint v = s.freeVoices.back();
    s.freeVoices.pop_back();
    return v;
}

void OpenAlDevice::ReleaseVoice(uint32_t voice) {
    DeviceState& s = State();
    if (!s.device || voice == 0) return;
    if (std::find(s.voices.begin(), s.voices.end(), voice) == s.voices.end()) return;
    // A second entry in the free list would hand one source to two owners.
    if (std::find(s.freeVoices.begin(), s.freeVoices.end(), voice) != s.freeVoices.end()) return;
    // Stopped first, because OpenAL rejects a buffer change on a playing or paused source.
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, 0);
    alSourceRewind(voice);
    // A later resume must not start this voice for its next owner.
    std::erase(s.pausedByDevice, voice);
    s.freeVoices.push_back(voice);
}

int OpenAlDevice::voicesInUse() {
    const DeviceState& s = State();
    return static_cast<int>(s.voices.size() - s.freeVoices.size());
}

void OpenAlDevice::SetVoiceBuffer(uint32_t voice, uint32_t buffer) {
    if (!IsOpen() || !voice) return;
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
}

void OpenAlDevice::SetVoiceParams(uint32_t voice, const VoiceParams& p) {
    if (!IsOpen() || !voice) return;
    alSourcef(voice, AL_GAIN, std::max(0.0f, p.gain));
    // A pitch of 0 or less is raised to 0.01 and plays very slowly instead of being passed on.
    alSourcef(voice, AL_PITCH, std::max(0.01f, p.pitch));
    alSourcei(voice, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    alSourcei(voice, AL_SOURCE_RELATIVE, p.relative ? AL_TRUE : AL_FALSE);
    alSource3f(voice, AL_POSITION, p.position.x, p.position.y, ToAl(p.position.z));
}

void OpenAlDevice::PlayVoice(uint32_t voice) {
    if (IsOpen() && voice) alSourcePlay(voice);
}
void OpenAlDevice::PauseVoice(uint32_t voice) {
    if (IsOpen() && voice) alSourcePause(voice);
}
void OpenAlDevice::StopVoice(uint32_t voice) {
    if (IsOpen() && voice) alSourceStop(voice);
}

VoiceState OpenAlDevice::GetVoiceState(uint32_t voice) {
    if (!IsOpen() || !voice) return VoiceState::Stopped;
    // Preset so that a failed query, which writes nothing, reads as Stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    switch (state) {
        case AL_INITIAL: return VoiceState::Initial;
        case AL_PLAYING: return VoiceState::Playing;
        case AL_PAUSED: return VoiceState::Paused;
        default: return VoiceState::Stopped;
    }
}

float OpenAlDevice::GetVoiceOffset(uint32_t voice) {
    if (!IsOpen() || !voice) return 0.0f;
    ALfloat seconds = 0;
    alGetSourcef(voice, AL_SEC_OFFSET, &seconds);
    return seconds;
}

// Moves a playing voice at once; on one that is not playing, the offset takes effect at the next
// play. Negative values mean the start.
void OpenAlDevice::SetVoiceOffset(uint32_t voice, float seconds) {
    if (IsOpen() && voice) alSourcef(voice, AL_SEC_OFFSET, std::max(0.0f, seconds));
}

}  // namespace platform
