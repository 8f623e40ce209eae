#include "kit/QXManager.h"

#include "kit/AdsManager.h"
#include "kit/NoInternetManager.h"
#include "kit/QXDataManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(QXManager)

Ref<QXManager> QXManager::instance;

void QXManager::Reflect(TypeBuilder<QXManager>& t) {
    t.Field("qxConfig", &QXManager::qxConfig)
        .Field("adsManager", &QXManager::adsManager)
        .Field("noInternetManager", &QXManager::noInternetManager)
        .Field("soundManager", &QXManager::soundManager)
        .Field("vibrationManager", &QXManager::vibrationManager)
        .Field("dataManager", &QXManager::dataManager);
}

void QXManager::Awake() {
    if (instance && instance.get() != this) {
        // One kit per process: a second root (a scene loaded again) removes itself.
        Object::Destroy(gameObject());
        return;
    }
    instance = this;
    QXMANAGER = this;
    BaseManager::Awake();
    GetConfig();
    // Managers the scene did not wire are taken from the kit object's children.
    if (!adsManager) adsManager = GetComponentInChildren<AdsManager>(true);
    if (!noInternetManager) noInternetManager = GetComponentInChildren<NoInternetManager>(true);
    if (!soundManager) soundManager = GetComponentInChildren<SoundManager>(true);
    if (!vibrationManager) vibrationManager = GetComponentInChildren<VibrationManager>(true);
    if (!dataManager) dataManager = GetComponentInChildren<QXDataManager>(true);
    Debug::Log("[Mosskit] QXManager : Initialize !");
}

void QXManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
    BaseManager::OnDestroy();
}

QXConfig& QXManager::GetConfig() {
    if (!qxConfig) qxConfig = QXConfig::LoadDefault();
    return *qxConfig;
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
