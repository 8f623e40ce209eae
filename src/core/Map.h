#pragma once
// The level map: the car chosen for the level and the one on the platform, the level's start step,
// and clearing the platform between levels. Spectators and coins join with the crowd work.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DestructibleCar;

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
    void DestroyCar();

private:
    void LoadCar();
};

}  // namespace Tavrin
