#pragma once
// The catalogue of loadable content. For now it holds the numbered car and scenery template series;
// weapons, characters, animations and effects join it with the content.
#include <memory>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/resources/Prefab.h"

namespace Tavrin {

class ResourcesManager : public QXBehaviour {
    WY_COMPONENT(ResourcesManager, QXBehaviour)
public:
    static inline const char* CARS_PATH = "Vehicules/Cars/Car";
    static inline const char* BACKGROUNDS_PATH = "Background/Background";

    std::vector<std::shared_ptr<platform::Prefab>> cars;
    std::vector<std::shared_ptr<platform::Prefab>> backgrounds;

    void Awake() override;
    // The scenery template for a scenery number, wrapping around the series; null when there is none.
    std::shared_ptr<platform::Prefab> GetBKGDAtIndex(int index) const;
};

}  // namespace Tavrin
