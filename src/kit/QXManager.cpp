#include "kit/QXManager.h"

#include "kit/AdsManager.h"
#include "kit/NoInternetManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(QXManager)

Ref<QXManager> QXManager::instance;

void QXManager::Reflect(TypeBuilder<QXManager>& t) {
    t.Field("adsManager", &QXManager::adsManager).Field("noInternetManager", &QXManager::noInternetManager);
}

void QXManager::Awake() {
    if (instance && instance.get() != this) {
        // One kit per process: a second root (a scene loaded again) removes itself.
        Object::Destroy(gameObject());
        return;
    }
    instance = this;
    if (!adsManager) adsManager = GetComponentInChildren<AdsManager>(true);
    if (!noInternetManager) noInternetManager = GetComponentInChildren<NoInternetManager>(true);
    Debug::Log("[Mosskit] QXManager : Initialize !");
}

void QXManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void QXManager::OnGameStarted(int level) {
    if (_hasGameStarted) return;
    _hasGameStarted = true;
    Trace::Event("game_started", {{"level", level}});
}

void QXManager::OnGameFinished(bool levelComplete, float score) {
    if (!_hasGameStarted) return;
    _hasGameStarted = false;
    Trace::Event("game_finished", {{"levelComplete", levelComplete}, {"score", score}});
}

}  // namespace Tavrin::Mosskit
