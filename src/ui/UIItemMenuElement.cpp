/*
 * Represents one weapon in the picker and turns a tap into a pick. Init ties the entry to its
 * weapon and rewires the button; OnClick sends an owned weapon through an interstitial and a
 * locked one through a rewarded video, and both paths end in the picker's PickWeapon. Update keeps
 * the video badge matched to ownership.
 */
#include "ui/UIItemMenuElement.h"

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Player.h"
#include "core/Utils.h"
#include "kit/AdsManager.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "ui/UIItemMenu.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(UIItemMenuElement)

void UIItemMenuElement::Reflect(TypeBuilder<UIItemMenuElement>& t) {
    t.Field("Ads", &UIItemMenuElement::Ads).Field("icon", &UIItemMenuElement::icon);
}

void UIItemMenuElement::Awake() {
    QXBehaviour::Awake();
    _image = GetComponent<Image>();
    _button = GetComponent<Button>();
}

// With no weapon or no data manager the answer is false, so the entry shows its badge and is
// treated as locked.
bool UIItemMenuElement::IsOwned() const {
    DataManager* data = dataManager();
    return weapon && data && data->IsUnlockWeapon(weapon->fixID);
}

void UIItemMenuElement::Init(IWeapon* w) {
    TweenManager::Kill(transform());
    weapon = w;
    Image* picture = icon ? icon.get() : _image.get();
    if (picture && w) picture->sprite = w->unlockSprite;
    if (_button) {
        Ref<UIItemMenuElement> self = this;
        // Clearing the listeners first lets Init run again without one tap calling OnClick twice.
        _button->onClick.RemoveAllListeners();
        _button->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    } else {
        ReportMissing(gameObject(), "Button");
    }
    Player* holder = player();
    if (w && holder && holder->weapon.get() == w) w->ReloadAmminitions();
}

void UIItemMenuElement::OnClick() {
    // A full-screen ad covers the picker: nothing under it can be tapped.
    if (!weapon || AdOnScreen()) return;
    Game* controller = game();
    Ref<UIItemMenu> picker = controller ? controller->uIItemMenu : Ref<UIItemMenu>();
    const std::string id = weapon->fixID;
    // The class name is needed: the field Ads of this class hides the inherited function of the
    // same name.
    Mosskit::AdsManager* ads = QXBehaviour::Ads();
    if (IsOwned() || Utils::UNLOCK_ALL) {
        // The callbacks capture the picker and the id, not this entry, so they do not depend on
        // the entry still existing when the ad ends.
        auto pick = [picker, id] {
            // A second tap's interstitial ends after the first pick: it must not pick again.
            if (picker && !picker->isSelectWeapon) picker->PickWeapon(id);
        };
        if (ads)
            ads->ShowInterstitial(pick, -1.0f, false);
        else
            pick();
        return;
    }
    if (!ads) return;
    ads->ShowRewarded([picker, id](bool watched) {
        if (!watched) return;  // closed early: the weapon stays locked, the picker open
        // The unlock is recorded before the pick and does not need the picker, so a watched video
        // counts even if the picker is gone.
        if (DataManager* data = QXBehaviour::DATAMANAGER.get()) data->UnlockWeapon(id);
        if (picker) picker->PickWeapon(id);
    });
}

void UIItemMenuElement::Update() {
    if (AdOnScreen()) return;
    if (Ads) {
        bool badge = !IsOwned();
        // SetActive is called only when the state changes; the badge goes off on the first update
        // without an ad after the weapon is unlocked.
        if (Ads->activeSelf() != badge) Ads->SetActive(badge);
    }
}

void UIItemMenuElement::FullReload() {
    if (weapon) weapon->ReloadAmminitions();
}

}  // namespace Tavrin
