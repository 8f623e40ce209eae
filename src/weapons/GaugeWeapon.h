#pragma once
// The HUD gauge that shows the charge of the held charged weapon: shown while playing with a
// weapon that asks for it, filled by its charge ratio, a little bigger once full.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Image.h"

namespace Tavrin {

class GaugeWeapon : public QXBehaviour {
    WY_COMPONENT(GaugeWeapon, QXBehaviour)
public:
    static constexpr float FULL_SCALE = 1.1f;

    static void Reflect(platform::TypeBuilder<GaugeWeapon>& t);

    platform::Ref<platform::Image> iFill;  // filled by the charge ratio
    platform::Ref<platform::GameObject> iBackground;  // the gauge object, shown only for a charging weapon

    void Start() override;
    void Update() override;
};

}  // namespace Tavrin
