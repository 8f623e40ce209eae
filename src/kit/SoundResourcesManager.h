#pragma once
// The sound catalogue: every clip of "Sounds/Effects" and "Sounds/Musics" by file name, loaded once
// when the component is created.
#include <map>
#include <memory>
#include <string>

#include "kit/BaseManager.h"
#include "platform/audio/AudioClip.h"

namespace Tavrin::Mosskit {

class SoundResourcesManager : public BaseManager {
    WY_COMPONENT(SoundResourcesManager, BaseManager)
public:
    static inline const std::string EFFECTS_FOLDER = "Sounds/Effects";
    static inline const std::string MUSICS_FOLDER = "Sounds/Musics";

    std::map<std::string, std::shared_ptr<platform::AudioClip>> effects;
    std::map<std::string, std::shared_ptr<platform::AudioClip>> musics;

    void Awake() override;
    // Loads both folders; later calls do nothing.
    void LoadAll();
    bool isLoaded() const { return _loaded; }

    std::shared_ptr<platform::AudioClip> GetEffect(const std::string& name) const;
    std::shared_ptr<platform::AudioClip> GetMusic(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<platform::AudioClip>> LoadDictionary(const std::string& folder) const;
    bool _loaded = false;
};

}  // namespace Tavrin::Mosskit
