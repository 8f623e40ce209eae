/*
 * Reads the effect and music folders into two maps and answers lookups by exact name. Loading
 * happens on whichever comes first, Awake or a direct LoadAll call, and the _loaded flag makes the
 * second one harmless.
 */
#include "kit/SoundResourcesManager.h"

#include <vector>

#include "kit/QXConfig.h"
#include "platform/debug/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(SoundResourcesManager)

void SoundResourcesManager::Awake() {
    BaseManager::Awake();
    LoadAll();
}

void SoundResourcesManager::LoadAll() {
    if (_loaded) return;
    // Set before reading, so a folder that is empty or has broken clips is not read again on each
    // request.
    _loaded = true;
    effects = LoadDictionary(EFFECTS_FOLDER);
    musics = LoadDictionary(MUSICS_FOLDER);
}

std::map<std::string, std::shared_ptr<AudioClip>> SoundResourcesManager::LoadDictionary(const std::string& folder) const {
    std::vector<std::string> errors;
    auto out = Resources::LoadFolder<AudioClip>(folder, &errors);
    // A broken clip is a content fault: reported, and the other clips still load.
    for (const std::string& e : errors) Debug::LogError("[Mosskit - Ressource Loader] " + e);
    const QXConfig* config = qxConfig();
    if (config && config->IsLogActive(QXConfig::LOG_RESOURCES))
        Debug::Log("[Mosskit - Ressource Loader] [" + folder + "] : " + std::to_string(out.size()) + " AudioClip load !");
    return out;
}

// An unknown name gives null without a log line; SoundManager reports it, as it knows which kind
// of sound was asked for.
std::shared_ptr<AudioClip> SoundResourcesManager::GetEffect(const std::string& name) const {
    auto it = effects.find(name);
    return it != effects.end() ? it->second : nullptr;
}

std::shared_ptr<AudioClip> SoundResourcesManager::GetMusic(const std::string& name) const {
    auto it = musics.find(name);
    return it != musics.end() ? it->second : nullptr;
}

}  // namespace Tavrin::Mosskit
