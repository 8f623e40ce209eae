#pragma once
// A pane of glass on a car (windscreen, rear and side windows, mirror glass). It follows the
// element's health rules; a pane never records the player's level, so its maximum health is the
// kind's plain value while its starting health grows from level 2.
#include <memory>

#include "destruction/DestructibleElement.h"
#include "platform/render/Material.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class DestructibleGlass : public DestructibleElement {
    WY_COMPONENT(DestructibleGlass, DestructibleElement)
public:
    // Material of a broken pane's cut faces and the template of one broken piece, filled from the
    // catalogue when a car sets itself up.
    static std::shared_ptr<platform::Material> GLASS_INSIDE_MATERIAL;
    static platform::Ref<platform::GameObject> GLASS_FRACTURE_PIECE;

    // Creation handler: Init only (no registry step, no level).
    void Awake() override;
    bool IsDestructibleGlass() const override { return true; }
};

}  // namespace Tavrin
