#pragma once
// The car on the platform. For now: its identity and price, and the set-up steps the map calls
// once the instance has settled; part discovery, health and hits come with the destruction work.
#include <string>

#include "core/QXBehaviour.h"

namespace Tavrin {

class DestructibleCar : public QXBehaviour {
    WY_COMPONENT(DestructibleCar, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<DestructibleCar>& t);

    std::string fixId;
    int price = 0;

    // Discovers the car's parts (called 0.01 s after placement).
    void Destructible();
    // Sums the parts' health into the car's totals.
    void SetHealthPoints();
    bool IsReady() const { return _ready; }

private:
    bool _ready = false;
};

}  // namespace Tavrin
