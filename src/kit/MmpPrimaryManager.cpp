/*
 * Adds a log line for an empty app token to the shared start, written before the base Init sets
 * the flag that IsInit reads.
 */
#include "kit/MmpPrimaryManager.h"

#include "kit/QXConfig.h"
#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {

WY_REGISTER(MmpPrimaryManager)

void MmpPrimaryManager::Init() {
    const QXConfig* config = qxConfig();
    if (!IsInit() && config && config->MmpPrimaryAppToken.empty())
        platform::Debug::Log(
            "[Mosskit - MMP] " + NAME + " : no app token (QXConfig.MmpPrimaryAppToken); events are kept locally");
    MmpBaseManager::Init();
}

}  // namespace Tavrin::Mosskit
