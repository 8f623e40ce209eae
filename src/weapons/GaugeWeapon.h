#pragma once
// The HUD gauge that shows the charge of the held charged weapon.
#include "core/QXBehaviour.h"
#include "platform/ui/Image.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class GaugeWeapon : public QXBehaviour {
    WY_COMPONENT(GaugeWeapon, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<GaugeWeapon>& t);

    platform::Ref<platform::Image> iFill;  // filled by the charge ratio
    platform::Ref<platform::GameObject> iBackground;  // the gauge object, shown only for a charging weapon
};

}  // namespace Tavrin
