#pragma once
// The kit's sound player: effects by name, each key played at most once per `delta` seconds
// (unscaled time, so the limit holds while an ad has stopped the game's clock), and one looping
// music track. Effects and music play only when the configuration's feature and the player's
// setting are both on.
#include <map>
#include <string>

#include "kit/BaseManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class SoundResourcesManager;

class SoundManager : public BaseManager {
    WY_COMPONENT(SoundManager, BaseManager)
public:
    static constexpr float DEFAULT_DELTA = 0.03f;
    static constexpr float DEFAULT_MUSIC_VOLUME = 0.5f;
    static constexpr float DEFAULT_SPACIAL_MAX_DISTANCE = 500.0f;
    static inline const std::string EFFECT_SOURCE_PREFIX = "AudioSourceEffects-";
    static inline const std::string MUSIC_SOURCE_NAME = "AudioSourceMusics";

    // One request: what PlayEffect's overloads fill in.
    struct EffectRequest {
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        platform::GameObject* spacialParent = nullptr;  // 3D sound at this object's origin when set
        float spacialMaxDistance = DEFAULT_SPACIAL_MAX_DISTANCE;
        std::string key;  // the element key is the effect name followed by this
        float delta = DEFAULT_DELTA;  // minimum seconds between two plays of one element key
    };

    void Awake() override;

    void PlayEffect(const std::string& song, float volume = 1.0f, const std::string& key = "", float delta = DEFAULT_DELTA);
    void PlayEffect(const std::string& song, float volume, float pitch, const std::string& key = "", float delta = DEFAULT_DELTA);
    // The looping and 3D overloads take every argument: a default there would let a text key
    // silently convert to the loop flag.
    void PlayEffect(const std::string& song, float volume, float pitch, bool loop, const std::string& key, float delta);
    void PlayEffect(const std::string& song, float volume, float pitch, platform::GameObject* spacialParent,
        float spacialMaxDistance, bool loop, const std::string& key, float delta);
    void PlayEffect(const std::string& song, const EffectRequest& request);

    // `song` is an element key: the effect name followed by the key it was played with.
    void PauseEffect(const std::string& song);
    void UnPauseEffect(const std::string& song);
    platform::AudioSource* GetEffectAudioSource(const std::string& song);

    void PlayMusic(const std::string& song, float volume = DEFAULT_MUSIC_VOLUME);
    void PauseMusic();
    void UnPauseMusic();
    void StopMusic();
    // Follows the player's music setting: resumes the track when on, pauses it when off.
    void CheckStartStopMusic();

    bool CanPlayEffects() const;
    bool CanPlayMusic() const;
    SoundResourcesManager* resources();
    platform::AudioSource* musicSource() const { return _audioSourceMusics.get(); }

private:
    struct SoundElement {
        platform::Ref<platform::AudioSource> audioSource;
        double nextTime = 0.0;  // unscaled seconds before which the element does not play again
        bool keyed = false;  // asked for with a key of the caller's (most name one object)
        double quietAt = 0.0;  // unscaled seconds at which the last sound it played has ended
    };
    platform::AudioSource* CreateSource(const std::string& name);
    // Keyed elements come and go with the objects whose number is their key: one whose window has
    // passed and whose source is silent is forgotten (its source destroyed), which changes nothing a
    // later request hears, or every car would leave a source of its own for each of its parts.
    void ForgetSilentEffects(double now);
    // Unscaled seconds between two looks for silent elements.
    static constexpr double FORGET_INTERVAL = 1.0;
    double _nextForget = 0.0;

    platform::Ref<platform::AudioSource> _audioSourceMusics;
    std::map<std::string, SoundElement> _effects;
    platform::Ref<SoundResourcesManager> _rc;
    // The last track asked for, kept while music may not play, so switching music on starts it.
    std::string _musicSong;
    float _musicVolume = DEFAULT_MUSIC_VOLUME;
};

}  // namespace Tavrin::Mosskit
