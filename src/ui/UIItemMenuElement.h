#pragma once
// One weapon on the picker: its unlock picture, a video badge while it is not owned, and the tap
// that takes it (after an interstitial when owned, after a rewarded video that unlocks it when not).
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Image;
}  // namespace platform

namespace Tavrin {

class IWeapon;

class UIItemMenuElement : public QXBehaviour {
    WY_COMPONENT(UIItemMenuElement, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<UIItemMenuElement>& t);

    platform::Ref<platform::GameObject> Ads;
    // The picture of the weapon (the entry's own image when none is set).
    platform::Ref<platform::Image> icon;
    platform::Ref<IWeapon> weapon;

    void Awake() override;
    void Update() override;
    void Init(IWeapon* w);
    void FullReload();
    void OnClick();
    bool IsOwned() const;

private:
    platform::Ref<platform::Image> _image;
    platform::Ref<platform::Button> _button;
};

}  // namespace Tavrin
