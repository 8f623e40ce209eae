#pragma once
// The services kit's root: one persistent instance beside the game, through which callers reach
// the kit's managers. Launch and retention counting, analytics and the rest arrive with the kit's
// own work; the level start and end reports already keep their once-per-game rule.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class AdsManager;
class NoInternetManager;

class QXManager : public platform::Behaviour {
    WY_COMPONENT(QXManager, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<QXManager>& t);
    static platform::Ref<QXManager> instance;

    platform::Ref<AdsManager> adsManager;
    platform::Ref<NoInternetManager> noInternetManager;

    void Awake() override;
    void OnDestroy() override;

    // A level starts being played; ignored while a game is already open.
    void OnGameStarted(int level);
    // A level ends; ignored when no game is open.
    void OnGameFinished(bool levelComplete, float score);
    bool HasGameStarted() const { return _hasGameStarted; }

private:
    bool _hasGameStarted = false;
};

}  // namespace Tavrin::Mosskit
