#pragma once
// The bow: fires at any charge, with a force from projectilPower (no charge) to projectilPowerMax.
#include "weapons/ShootWeapon.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class Arc : public ShootWeapon {
    WY_COMPONENT(Arc, ShootWeapon)
public:
    static void Reflect(platform::TypeBuilder<Arc>& t);

    float projectilPowerMax = 0.0f;  // force at full charge
    platform::Ref<platform::MeshRenderer> skinnedMeshRenderer;  // the bow string that is drawn while charging
};

}  // namespace Tavrin
