#pragma once
// The coin counter, always visible, and the point flying coins go to. Its content and behaviour
// arrive with the interface work; the operations the controller calls are here already.
#include "core/QXBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Image;
}

namespace Tavrin {

class MenuCoin : public QXBehaviour {
    WY_COMPONENT(MenuCoin, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<MenuCoin>& t);

    // The coin icon flying coins aim at.
    platform::Ref<platform::Image> iCoin;

    // Where a flying coin goes: one unit in front of the game camera, under the coin icon (the
    // counter itself when no icon is set).
    platform::Vector3 GetCoinPosition() const;
};

}  // namespace Tavrin
