#pragma once
// A pop-up presenting a newly available weapon; its button takes the weapon.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Image;
}  // namespace platform

namespace Tavrin {

class IWeapon;

class UnlockPopUp : public QXBehaviour {
    WY_COMPONENT(UnlockPopUp, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<UnlockPopUp>& t);
    static constexpr float CLOSE_DELAY = 0.1f;

    platform::Ref<platform::Image> icon;
    platform::Ref<platform::Button> button;

    void Awake() override;
    void Display(IWeapon* newWeapon);

private:
    platform::Ref<IWeapon> _weapon;
};

}  // namespace Tavrin
