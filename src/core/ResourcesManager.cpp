#include "core/ResourcesManager.h"

#include "platform/resources/Resources.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(ResourcesManager)

void ResourcesManager::Awake() {
    QXBehaviour::Awake();
    cars = Resources::LoadSeries<Prefab>(CARS_PATH);
    backgrounds = Resources::LoadSeries<Prefab>(BACKGROUNDS_PATH);
}

std::shared_ptr<Prefab> ResourcesManager::GetBKGDAtIndex(int index) const {
    if (backgrounds.empty()) return nullptr;
    int n = static_cast<int>(backgrounds.size());
    return backgrounds[static_cast<size_t>(((index % n) + n) % n)];
}

}  // namespace Tavrin
