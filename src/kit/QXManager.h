#pragma once
// The services kit's root: one persistent instance beside the game, through which callers reach
// the kit's managers. Launch and retention counting, analytics and the rest arrive with the kit's
// own work; the level start and end reports already keep their once-per-game rule.
#include <memory>

#include "kit/BaseManager.h"
#include "kit/QXConfig.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class AdsManager;
class NoInternetManager;
class QXDataManager;
class SoundManager;
class VibrationManager;

class QXManager : public BaseManager {
    WY_COMPONENT(QXManager, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<QXManager>& t);
    static platform::Ref<QXManager> instance;

    // The configuration asset; when the scene sets none, it is created from code on creation.
    std::shared_ptr<QXConfig> qxConfig;

    platform::Ref<AdsManager> adsManager;
    platform::Ref<NoInternetManager> noInternetManager;
    platform::Ref<SoundManager> soundManager;
    platform::Ref<VibrationManager> vibrationManager;
    platform::Ref<QXDataManager> dataManager;

    void Awake() override;
    void OnDestroy() override;

    // The configuration, created from code the first time it is needed if the scene set none.
    QXConfig& GetConfig();

    // A level starts being played; ignored while a game is already open.
    void OnGameStarted(int level);
    // A level ends; ignored when no game is open.
    void OnGameFinished(bool levelComplete, float score);
    bool HasGameStarted() const { return _hasGameStarted; }

private:
    bool _hasGameStarted = false;
};

}  // namespace Tavrin::Mosskit
