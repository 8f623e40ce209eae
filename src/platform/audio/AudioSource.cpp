/*
 * Plays a clip on one main voice and overlapping one-shots on further voices, all borrowed from
 * OpenAlDevice's shared pool. Play and PlayOneShot take a voice, give it a buffer and parameters
 * and start it. Sync, run from AudioDevice::Update, refreshes those parameters and returns voices
 * that have ended, while Stop returns all of them at once. Distance fall-off is worked out here
 * and sent as gain, leaving the voice's position to serve panning only.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/OpenAlDevice.h"
#include "platform/debug/Log.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(AudioSource)

namespace {
// Warns once per process, as a full pool would otherwise log for each dropped sound.
void WarnPoolFull() {
    static bool warned = false;
    if (warned) return;
    warned = true;
    Debug::LogWarning("AudioSource: all " + std::to_string(OpenAlDevice::MAX_VOICES) +
        " voices are playing; further sounds are dropped until some end");
}
}  // namespace

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance);
}

// A scene torn down without callbacks still frees the voices and leaves the device's list.
AudioSource::~AudioSource() {
    Stop();
    AudioDevice::Unregister(this);
}

void AudioSource::OnEnable() {
    AudioDevice::Register(this);
    // Runs on each enable, not just the first, so switching a source off and on starts its clip
    // again.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    AudioDevice::Unregister(this);
}

// Falls off linearly: with near 2 and far 10, a distance of 4 gives 1 - 2/8 = 0.75. The two early
// returns mean the division is reached only when far is greater than near, so equal distances
// never divide by zero.
float AudioSource::Attenuation(float distance, float nearDistance, float farDistance) {
    if (distance <= nearDistance) return 1.0f;
    if (distance >= farDistance) return 0.0f;
    return 1.0f - (distance - nearDistance) / (farDistance - nearDistance);
}

// Covers distance alone, without volume or mute. At blend 0.5 an attenuation of 0.75 gives 0.875.
float AudioSource::spatialGain() const {
    float blend = Mathf::Clamp01(spatialBlend);
    if (blend <= 0.0f || !transform()) return 1.0f;
    float distance = (transform()->position() - AudioDevice::listenerPose().position).magnitude();
    return Mathf::Lerp(1.0f, Attenuation(distance, minDistance, maxDistance), blend);
}

VoiceParams AudioSource::ParamsFor(const ListenerPose& ears, float volumeScale, bool looping) const {
    VoiceParams p;
    float blend = Mathf::Clamp01(spatialBlend);
    Vector3 offset = transform() ? transform()->position() - ears.position : Vector3::zero();
    float distance = offset.magnitude();
    float fallOff = Mathf::Lerp(1.0f, Attenuation(distance, minDistance, maxDistance), blend);
    // volumeScale has no upper limit, unlike volume: volume 0.5, scale 2 and fall-off 0.5 give a
    // gain of 0.5.
    p.gain = mute ? 0.0f : Mathf::Clamp01(volume) * std::max(0.0f, volumeScale) * fallOff;
    p.pitch = Mathf::Clamp(pitch, MIN_PITCH, MAX_PITCH);
    p.loop = looping;
    // A fully 2D source, or one right at the ears, has no direction to pan to, and the division
    // below needs a distance above zero.
    if (blend <= 0.0f || distance < 1e-4f) {
        p.relative = true;
        p.position = Vector3::zero();
        return p;
    }
    // The output only pans (gains are ours): a part-2D source is heard from a direction drawn
    // towards straight ahead, so it pans less.
    Vector3 direction = offset / distance;
    // With blend 0.5 and the source directly to the right, the sound comes from 45 degrees right
    // of ahead.
    Vector3 heard = (ears.forward * (1.0f - blend) + direction * blend).normalized();
    // A source straight behind at blend 0.5 cancels the sum to zero, so the true direction is used
    // instead.
    if (heard.sqrMagnitude() < 0.5f) heard = direction;
    p.relative = false;
    p.position = ears.position + heard * distance;
    return p;
}

// A disabled source is warned about, but a closed device makes this false silently.
bool AudioSource::CanPlay(const char* what) const {
    if (IsDestroyed() || !isActiveAndEnabled()) {
        Debug::LogWarning(std::string("AudioSource on \"") + (gameObject() ? gameObject()->name : "?") + "\": cannot " + what +
            " while disabled or inactive");
        return false;
    }
    return AudioDevice::IsOpen();
}

void AudioSource::Play() {
    if (!clip) {
        Debug::LogWarning("AudioSource on \"" + (gameObject() ? gameObject()->name : std::string("?")) + "\": Play with no clip");
        return;
    }
    if (!CanPlay("play")) return;
    // Fetched before a voice is taken, so a clip that cannot be uploaded does not use up the pool.
    uint32_t buffer = clip->DeviceBuffer();
    if (!buffer) return;
    // A main voice still held is reused, so a second Play takes no second voice; overlapping
    // sounds need PlayOneShot.
    if (!_main.id) _main.id = OpenAlDevice::AcquireVoice();
    if (!_main.id) {
        WarnPoolFull();
        return;
    }
    _main.clip = clip;
    OpenAlDevice::SetVoiceBuffer(_main.id, buffer);
    OpenAlDevice::SetVoiceParams(_main.id, ParamsFor(AudioDevice::listenerPose(), 1.0f, loop));
    // The pending start time serves one Play and is then cleared, so the next one starts from the
    // beginning.
    if (_startTime > 0.0f) OpenAlDevice::SetVoiceOffset(_main.id, _startTime);
    _startTime = 0.0f;
    OpenAlDevice::PlayVoice(_main.id);
    // The pause flag covers the whole source. Paused one-shots must go on here as well, because
    // with the flag cleared UnPause would return early and leave them held.
    if (_paused) {
        _paused = false;
        for (Voice& v : _oneShots)
            if (OpenAlDevice::GetVoiceState(v.id) == VoiceState::Paused) OpenAlDevice::PlayVoice(v.id);
    }
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale) {
    if (!oneShotClip) {
        Debug::LogWarning(
            "AudioSource on \"" + (gameObject() ? gameObject()->name : std::string("?")) + "\": PlayOneShot with no clip");
        return;
    }
    if (!CanPlay("play a one-shot")) return;
    uint32_t buffer = oneShotClip->DeviceBuffer();
    if (!buffer) return;
    // Finished ones give their voices back first, then the oldest makes room.
    for (auto it = _oneShots.begin(); it != _oneShots.end();) {
        if (OpenAlDevice::GetVoiceState(it->id) == VoiceState::Stopped) {
            Release(*it);
            it = _oneShots.erase(it);
        } else {
            ++it;
        }
    }
    // New voices are appended, so the front is the oldest. Its release comes before AcquireVoice,
    // which lets a full pool hand that voice out again.
    if (static_cast<int>(_oneShots.size()) >= MAX_ONE_SHOTS) {
        Release(_oneShots.front());
        _oneShots.erase(_oneShots.begin());
    }
    Voice v;
    v.id = OpenAlDevice::AcquireVoice();
    if (!v.id) {
        WarnPoolFull();
        return;
    }
    v.clip = oneShotClip;
    v.volumeScale = volumeScale;
    OpenAlDevice::SetVoiceBuffer(v.id, buffer);
    OpenAlDevice::SetVoiceParams(v.id, ParamsFor(AudioDevice::listenerPose(), volumeScale, false));
    OpenAlDevice::PlayVoice(v.id);
    _oneShots.push_back(std::move(v));
}

void AudioSource::Pause() {
    _paused = true;
    // Only playing voices are paused, so one that has already ended stays stopped and can still be
    // collected.
    if (OpenAlDevice::GetVoiceState(_main.id) == VoiceState::Playing) OpenAlDevice::PauseVoice(_main.id);
    for (Voice& v : _oneShots)
        if (OpenAlDevice::GetVoiceState(v.id) == VoiceState::Playing) OpenAlDevice::PauseVoice(v.id);
}

void AudioSource::UnPause() {
    if (!_paused) return;
    _paused = false;
    // The state check keeps a sound that ended before the pause from being played again.
    if (OpenAlDevice::GetVoiceState(_main.id) == VoiceState::Paused) OpenAlDevice::PlayVoice(_main.id);
    for (Voice& v : _oneShots)
        if (OpenAlDevice::GetVoiceState(v.id) == VoiceState::Paused) OpenAlDevice::PlayVoice(v.id);
}

// Also clears the pending start time, so to begin at a given point call SetTime after Stop and
// before Play.
void AudioSource::Stop() {
    Release(_main);
    for (Voice& v : _oneShots) Release(v);
    _oneShots.clear();
    _startTime = 0.0f;
    _paused = false;
}

// The voice goes back before the clip is let go, because a clip's destructor deletes the buffer
// the voice was using. The id ends at 0, so a second call does nothing to the device.
void AudioSource::Release(Voice& voice) {
    if (voice.id) OpenAlDevice::ReleaseVoice(voice.id);
    voice.id = 0;
    voice.clip.reset();
}

// Forgets the voices without releasing them, for AudioDevice::Close, which shuts the device right
// after. Unlike Stop, it keeps the pending start time.
void AudioSource::DropVoices() {
    _main = Voice();
    _oneShots.clear();
    _paused = false;
}

bool AudioSource::isPlaying() const {
    if (OpenAlDevice::GetVoiceState(_main.id) == VoiceState::Playing) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(),
        [](const Voice& v) { return OpenAlDevice::GetVoiceState(v.id) == VoiceState::Playing; });
}

// Ended voices still count until Sync, Stop or, for one-shots, the next PlayOneShot collects them.
int AudioSource::voiceCount() const { return (_main.id ? 1 : 0) + static_cast<int>(_oneShots.size()); }

// Gives the live offset while the main voice plays or is paused, and otherwise the start time
// waiting for the next Play.
float AudioSource::time() const {
    if (!_main.id) return _startTime;
    VoiceState state = OpenAlDevice::GetVoiceState(_main.id);
    if (state == VoiceState::Playing || state == VoiceState::Paused) return OpenAlDevice::GetVoiceOffset(_main.id);
    return _startTime;
}

void AudioSource::SetTime(float seconds) {
    float length = clip ? clip->length() : 0.0f;
    seconds = std::max(0.0f, seconds);
    // Stays just short of the end so that something is left to play: 5 on a 2-second clip becomes
    // 1.9999. With no clip only the lower bound of 0 applies.
    if (length > 0.0f) seconds = std::min(seconds, std::max(0.0f, length - 1e-4f));
    VoiceState state = OpenAlDevice::GetVoiceState(_main.id);
    if (_main.id && (state == VoiceState::Playing || state == VoiceState::Paused))
        OpenAlDevice::SetVoiceOffset(_main.id, seconds);
    else
        _startTime = seconds;
}

// Parameters are sent again on each call, so changes to volume, pitch, loop or position are heard
// at the next update. A changed `clip` is not read here and waits for the next Play.
void AudioSource::Sync(const ListenerPose& ears) {
    if (_main.id) {
        VoiceState state = OpenAlDevice::GetVoiceState(_main.id);
        if (state == VoiceState::Stopped)
            Release(_main);  // ran to its end
        else
            OpenAlDevice::SetVoiceParams(_main.id, ParamsFor(ears, 1.0f, loop));
    }
    for (auto it = _oneShots.begin(); it != _oneShots.end();) {
        if (OpenAlDevice::GetVoiceState(it->id) == VoiceState::Stopped) {
            Release(*it);
            it = _oneShots.erase(it);
        } else {
            OpenAlDevice::SetVoiceParams(it->id, ParamsFor(ears, it->volumeScale, false));
            ++it;
        }
    }
}

}  // namespace platform
