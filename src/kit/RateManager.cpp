/*
 * Keeps the pop-up's on-screen time and count: Show restarts a countdown that Update runs down.
 */
#include "kit/RateManager.h"

#include "kit/QXConfig.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(RateManager)

bool RateManager::Show(bool force) {
    // Forced showings raise the count too, so after one of them an unforced request is turned
    // down.
    if (!force && _shown > 0) return false;
    ++_shown;
    _visibleFor = VISIBLE_SECONDS;
    Debug::Log(std::string("[Mosskit - Rate] rating pop-up shown") + (force ? " (forced)" : ""));
    Trace::Event("rate_shown", {{"force", force}});
    return true;
}

void RateManager::OnGameFinished(bool /*levelComplete*/) {
    const QXConfig* config = qxConfig();
    if (config && config->RateBoxShow) Show(false);
}

void RateManager::Update() {
    // The value may end slightly below zero, which IsShow also reads as hidden.
    if (_visibleFor > 0.0f) _visibleFor -= Time::unscaledDeltaTime();
}

}  // namespace Tavrin::Mosskit
