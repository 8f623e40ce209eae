#pragma once
// The car on the platform. For now: its identity and price, and the set-up steps the map calls
// once the instance has settled; part discovery, health and hits come with the destruction work.
#include <string>

#include "core/QXBehaviour.h"
#include "platform/math/Vector3.h"

namespace Tavrin {

class DestructibleCar : public QXBehaviour {
    WY_COMPONENT(DestructibleCar, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<DestructibleCar>& t);

    std::string fixId;
    int price = 0;
    // Where the car sits in its garage picture, as an offset from the picture's default place.
    platform::Vector3 uiDecal;
    // Logs every part's remaining health at each health refresh.
    bool debugHp = false;

    // Discovers the car's parts (called 0.01 s after placement).
    void Destructible();
    // Sums the parts' health into the car's totals.
    void SetHealthPoints();
    bool IsReady() const { return _ready; }

private:
    bool _ready = false;
};

}  // namespace Tavrin
