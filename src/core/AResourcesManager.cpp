/*
 * Holds the loader's log gate: activeLogs starts at 0, so load messages stay silent until it is
 * set.
 */
#include "core/AResourcesManager.h"

#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(AResourcesManager)

int AResourcesManager::activeLogs = 0;

void AResourcesManager::DebugLog(const std::string& message) {
    if (activeLogs != MK_RESOURCE_LOAD) return;
    platform::Debug::Log("[Mosskit - Ressource Loader] " + message);
}

}  // namespace Tavrin
