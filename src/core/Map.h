#pragma once
// The level map: puts the chosen car on the turning platform, spawns the crowd from level 5 on,
// hands coins from the car to a spectator, sends every coin to the purse when the level is won,
// makes the played car owned and clears the platform between levels.
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DestructibleCar;
class Spectator;

class Map : public QXBehaviour {
    WY_COMPONENT(Map, QXBehaviour)
public:
    static constexpr int NB_SPECTATOR = 10;

    // The car template chosen for the next level (set by the controller or the garage).
    platform::Ref<DestructibleCar> tmpCar;
    // The car standing on the platform.
    platform::Ref<DestructibleCar> car;
    platform::Ref<platform::Transform> spectators;
    bool started = false;
    bool isSpectators = false;

    void Awake() override;
    void Update() override;

    void EndStep();
    void TakeCoins();
    void ValidateMoney();
    // A random spectator catches the coins (when there is one).
    void CarHitSpectator(int nbCoins);
    // The living spectators standing around the platform.
    std::vector<Spectator*> GetSpectators() const;
    void DestroyCar();
    // Every active object of the controller's hierarchy that carries part data.
    std::vector<platform::GameObject*> GetDestructibleDataPart() const;

    static constexpr float DESTRUCTION_SMOKE_LIFETIME = 1.5f;
    static constexpr float DRIFT_DURATION = 1.0f;

private:
    void LoadCar();
    void InitSpectators();
    // The catalogue's spectator template when it can stand in the crowd; a faulty one is reported
    // once, naming its file, and the level goes on without a crowd.
    platform::GameObject* UsableSpectatorTemplate();

    bool _spectatorTemplateReported = false;
};

}  // namespace Tavrin
