/*
 * Plays named effects through one audio source per element key, and a single music track through
 * its own looping source. The shorter PlayEffect overloads fill an EffectRequest and hand it to
 * the last one, which checks the switches, fetches the clip from the catalogue, applies the repeat
 * window kept in _effects, then sets up the source and plays it. A source can be destroyed along
 * with the object it was attached to, so stored references are tested before use. Silent elements
 * are swept from inside effect playback, not by a frame step. PlayMusic remembers its request even
 * while music is off, and CheckStartStopMusic relies on that memory.
 */
#include "kit/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SoundResourcesManager.h"
#include "platform/debug/Log.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(SoundManager)

void SoundManager::Awake() {
    BaseManager::Awake();
    resources();
}

// Builds the catalogue under this object on first use, so callers need not care whether Awake has
// run. Calling LoadAll each time costs only a flag test once the folders are read.
SoundResourcesManager* SoundManager::resources() {
    if (!_rc) {
        GameObject* holder = GameObject::Create("SoundResourcesManager", transform());
        _rc = holder->AddComponent<SoundResourcesManager>();
    }
    // Created on an inactive object it has not awoken yet: the catalogue is needed now all the same.
    _rc->LoadAll();
    return _rc.get();
}

// A missing configuration, kit or data manager counts as off, so a request made before the kit is
// ready is dropped without a log line.
bool SoundManager::CanPlayEffects() const {
    const QXConfig* config = qxConfig();
    QXManager* kit = qxManager();
    QXDataManager* data = kit ? kit->dataManager.get() : nullptr;
    return config && config->SoundEffect && data && data->GetSoundEffect();
}

bool SoundManager::CanPlayMusic() const {
    const QXConfig* config = qxConfig();
    QXManager* kit = qxManager();
    QXDataManager* data = kit ? kit->dataManager.get() : nullptr;
    return config && config->SoundMusic && data && data->GetSoundMusic();
}

// Fields an overload does not take keep the EffectRequest defaults: here pitch 1, no loop and no
// 3D parent.
void SoundManager::PlayEffect(const std::string& song, float volume, const std::string& key, float delta) {
    EffectRequest r;
    r.volume = volume;
    r.key = key;
    r.delta = delta;
    PlayEffect(song, r);
}

void SoundManager::PlayEffect(const std::string& song, float volume, float pitch, const std::string& key, float delta) {
    EffectRequest r;
    r.volume = volume;
    r.pitch = pitch;
    r.key = key;
    r.delta = delta;
    PlayEffect(song, r);
}

void SoundManager::PlayEffect(
    const std::string& song, float volume, float pitch, bool loop, const std::string& key, float delta) {
    EffectRequest r;
    r.volume = volume;
    r.pitch = pitch;
    r.loop = loop;
    r.key = key;
    r.delta = delta;
    PlayEffect(song, r);
}

void SoundManager::PlayEffect(const std::string& song, float volume, float pitch, GameObject* spacialParent,
    float spacialMaxDistance, bool loop, const std::string& key, float delta) {
    EffectRequest r;
    r.volume = volume;
    r.pitch = pitch;
    r.spacialParent = spacialParent;
    r.spacialMaxDistance = spacialMaxDistance;
    r.loop = loop;
    r.key = key;
    r.delta = delta;
    PlayEffect(song, r);
}

// A refused repeat returns before the source or the window is touched, so the window runs from the
// last accepted play. With delta 0.03, a play at 10.00 drops a request at 10.02 and lets one at
// 10.04 through.
void SoundManager::PlayEffect(const std::string& song, const EffectRequest& request) {
    if (!CanPlayEffects()) return;
    std::shared_ptr<AudioClip> clip = resources()->GetEffect(song);
    if (!clip) {
        Debug::LogError("[SOUNDMANAGER] EFFECT NOT FOUND " + song);
        return;
    }
    // Unscaled: while an ad has stopped the game's clock, repeats are still spaced by delta.
    double now = Time::unscaledTimeAsDouble();
    // Must come before the lookup below: the sweep erases map entries, which would invalidate an
    // iterator already taken to one of them.
    ForgetSilentEffects(now);
    // "Horn" played with key "7" becomes "Horn7", which is also the name PauseEffect and
    // GetEffectAudioSource expect.
    std::string elementKey = song + request.key;
    auto found = _effects.find(elementKey);
    if (found != _effects.end() && now < found->second.nextTime) return;

    SoundElement& element = _effects[elementKey];
    // Only keyed elements may be forgotten. The others are bounded by the catalogue, since a name
    // without a clip has already returned above.
    element.keyed = !request.key.empty();
    // A source attached to an object that has since been destroyed went with it: make a new one.
    if (!element.audioSource) element.audioSource = CreateSource(EFFECT_SOURCE_PREFIX + song);
    element.nextTime = now + request.delta;
    AudioSource* source = element.audioSource.get();
    source->volume = request.volume;
    source->pitch = request.pitch;
    if (request.spacialParent && !request.spacialParent->IsDestroyed()) {
        // The source now lives under the caller's object and follows it; if that object is
        // destroyed, the next request for this key builds a new source.
        source->transform()->SetParent(request.spacialParent->transform(), false);
        source->transform()->SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
        source->maxDistance = request.spacialMaxDistance;
        source->spatialBlend = 1.0f;
    } else if (source->spatialBlend != 0.0f || source->transform()->parent() != transform()) {
        // A plain request after a 3D one plays flat again, from the kit rather than the old object.
        source->transform()->SetParent(transform(), false);
        source->transform()->SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
        source->spatialBlend = 0.0f;
    }
    // Playing time shrinks as pitch grows: a 3 second clip at pitch 1.5 lasts 2 seconds, and at
    // -1.5 as well. Pitch 0 would divide by zero, so the plain length is used.
    const double length = request.pitch != 0.0f ? clip->length() / std::fabs(request.pitch) : clip->length();
    // The later end wins, because an earlier sound may outlast this one: if one ends at 15 and a
    // new one at 13, the element stays until 15. A loop sets infinity, so it is forgotten only
    // once its source is gone.
    element.quietAt = request.loop ? std::numeric_limits<double>::infinity() : std::max(element.quietAt, now + length);
    if (request.loop) {
        source->clip = clip;
        source->loop = true;
        source->Play();
    } else {
        source->PlayOneShot(clip);
    }
}

void SoundManager::ForgetSilentEffects(double now) {
    // At most one sweep per FORGET_INTERVAL, however many effects are requested: after one at 12.4
    // the next waits until 13.4.
    if (now < _nextForget) return;
    _nextForget = now + FORGET_INTERVAL;
    for (auto it = _effects.begin(); it != _effects.end();) {
        const SoundElement& element = it->second;
        AudioSource* source = element.audioSource.get();
        // Timed by the clock rather than asked of the device, so that a run at a fixed frame time
        // forgets the same elements as one in real time.
        const bool silent = !source || (now >= element.quietAt && !source->isPaused());
        // An element still inside its window must stay, or its nextTime would be lost and the key
        // could repeat too early. A paused source counts as not silent, so UnPauseEffect can still
        // find it.
        if (!element.keyed || now < element.nextTime || !silent) {
            ++it;
            continue;
        }
        // The holder object goes with its source. Continuing from the iterator erase returns is
        // required, as the old one is no longer valid.
        if (source) Object::Destroy(source->gameObject());
        it = _effects.erase(it);
    }
}

// Each source gets an object of its own, so it can be moved under a 3D parent or destroyed without
// affecting the others.
AudioSource* SoundManager::CreateSource(const std::string& name) {
    GameObject* holder = GameObject::Create(name, transform());
    AudioSource* source = holder->AddComponent<AudioSource>();
    source->playOnAwake = false;
    return source;
}

void SoundManager::PauseEffect(const std::string& song) {
    if (AudioSource* source = GetEffectAudioSource(song)) source->Pause();
}

void SoundManager::UnPauseEffect(const std::string& song) {
    if (AudioSource* source = GetEffectAudioSource(song)) source->UnPause();
}

// Null for an unknown key, a forgotten element or a destroyed source, which makes pausing a no-op
// then. Look the pointer up again rather than keep it, since a later sweep may destroy the source.
AudioSource* SoundManager::GetEffectAudioSource(const std::string& song) {
    auto it = _effects.find(song);
    return it != _effects.end() ? it->second.audioSource.get() : nullptr;
}

void SoundManager::PlayMusic(const std::string& song, float volume) {
    // Stored before the switch is checked, so a refused request can still be started later.
    // CheckStartStopMusic passes these same members back in; the self-assignment is harmless.
    _musicSong = song;
    _musicVolume = volume;
    if (!CanPlayMusic()) return;
    if (!_audioSourceMusics) {
        _audioSourceMusics = CreateSource(MUSIC_SOURCE_NAME);
        _audioSourceMusics->loop = true;
    }
    std::shared_ptr<AudioClip> clip = resources()->GetMusic(song);
    if (!clip) {
        Debug::LogError("[SOUNDMANAGER] MUSIC NOT FOUND " + song);
        return;
    }
    _audioSourceMusics->clip = clip;
    _audioSourceMusics->volume = volume;
    _audioSourceMusics->Play();
}

void SoundManager::PauseMusic() {
    if (_audioSourceMusics) _audioSourceMusics->Pause();
}

void SoundManager::UnPauseMusic() {
    if (_audioSourceMusics && CanPlayMusic()) _audioSourceMusics->UnPause();
}

// The clip and the remembered song stay set, so a later CheckStartStopMusic takes its unpause
// branch instead of calling PlayMusic.
void SoundManager::StopMusic() {
    if (_audioSourceMusics) _audioSourceMusics->Stop();
}

void SoundManager::CheckStartStopMusic() {
    QXManager* kit = qxManager();
    QXDataManager* data = kit ? kit->dataManager.get() : nullptr;
    // Only the player's setting is tested here; the configuration's switch is applied by PlayMusic
    // and UnPauseMusic.
    if (!data || !data->GetSoundMusic()) {
        PauseMusic();
        return;
    }
    // A track asked for while music was off has no source yet: switching music on starts it.
    if (!_audioSourceMusics || !_audioSourceMusics->clip) {
        if (!_musicSong.empty()) PlayMusic(_musicSong, _musicVolume);
        return;
    }
    UnPauseMusic();
}

}  // namespace Tavrin::Mosskit
