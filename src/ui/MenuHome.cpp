/*
 * Drives the garage screen around one number, garage, the page on show counted from 1. The arrows
 * and Display change it and then have uiCars set up the page through InitGarage. Update compares
 * it with the unlocked count and the purse to set the buttons, the lock panel and the title, so
 * the click handlers change data and leave the controls to the next update.
 */
#include "ui/MenuHome.h"

#include "core/DataManager.h"
#include "core/ResourcesManager.h"
#include "kit/AdsManager.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "kit/I18nManager.h"
#include "ui/UiCars.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(MenuHome)

void MenuHome::Reflect(TypeBuilder<MenuHome>& t) {
    t.Field("bSettings", &MenuHome::bSettings)
        .Field("uiCars", &MenuHome::uiCars)
        .Field("bLeft", &MenuHome::bLeft)
        .Field("bRight", &MenuHome::bRight)
        .Field("tGarage", &MenuHome::tGarage)
        .Field("tPriceGarage", &MenuHome::tPriceGarage)
        .Field("UINextGarage", &MenuHome::UINextGarage)
        .Field("bUnlock", &MenuHome::bUnlock)
        .Field("garage", &MenuHome::garage);
}

void MenuHome::Awake() {
    AMenu::Awake();
    Bind(bSettings, gameObject(), "bSettings", [] { OpenSettings(); });
    Ref<MenuHome> self = this;
    Bind(bLeft, gameObject(), "bLeft", [self] {
        if (!self) return;
        // No lower limit is tested here: Update makes the button unusable on page 1.
        --self->garage;
        if (self->uiCars) self->uiCars->InitGarage();
    });
    Bind(bRight, gameObject(), "bRight", [self] {
        if (!self) return;
        // The upper limit is likewise kept by Update, which compares the page with GetNbPages.
        ++self->garage;
        if (self->uiCars) self->uiCars->InitGarage();
    });
    Bind(bUnlock, gameObject(), "bUnlock", [self] {
        // The purchase runs when the ad calls back, or at once without an ads manager.
        auto done = [self] {
            if (self) self->UnlockNextGarage();
        };
        if (Mosskit::AdsManager* ads = Ads())
            ads->ShowInterstitial(done, -1.0f, false);
        else
            done();
    });
    if (UINextGarage) UINextGarage->SetActive(false);
    // A round of deactivation refreshes the title's layout on the first showing.
    if (tGarage)
        if (Transform* holder = tGarage->transform()->parent()) {
            // This object is the title's parent, so the text is switched off and on along with
            // whatever else it holds.
            holder->gameObject()->SetActive(false);
            holder->gameObject()->SetActive(true);
        }
    if (ScrollRect* scroll = GetComponentInChildren<ScrollRect>(true)) scroll->vertical = false;
    if (!uiCars) ReportMissing(gameObject(), "uiCars");
}

// Expects enough coins and a page left to unlock; Update checks both before it lets bUnlock be
// pressed.
void MenuHome::UnlockNextGarage() {
    if (DataManager* data = dataManager()) {
        data->NextGarage();
        data->AddCoins(-GARAGE_PRICE);
    }
    if (uiCars) uiCars->InitGarage();
}

int MenuHome::UnlockablePages() const {
    ResourcesManager* catalogue = resourcesManager();
    int cars = catalogue ? static_cast<int>(catalogue->cars.size()) : 0;
    // Whole pages only, as the division drops the rest: if a page held 6 cars, 20 cars would count
    // as 3.
    return cars / UiCars::CARS_BY_GARAGE;
}

void MenuHome::Update() {
    if (AdOnScreen()) return;
    DataManager* data = dataManager();
    if (!data) return;
    const int unlocked = data->GetGarage();
    if (bUnlock) {
        // The comparison includes equality: with 3 full pages the button can still work at 3
        // unlocked and stops at 4.
        bUnlock->interactable = data->GetCoins() >= GARAGE_PRICE && unlocked <= UnlockablePages();
        // Without the flag each frame would start another endless pulse on the same button.
        if (bUnlock->interactable && !_callToAction) {
            _callToAction = true;
            _pulse = Pulse(bUnlock->transform(), 1.1f, 0.3f);
        }
    }
    if (UINextGarage) {
        // With 2 pages unlocked, page 3 shows the lock panel and page 2 does not.
        bool locked = unlocked < garage;
        if (UINextGarage->activeSelf() != locked) UINextGarage->SetActive(locked);
    }
    if (tGarage) tGarage->text = Mosskit::I18nManager::Translate("Garage") + " " + std::to_string(garage);
    if (bLeft) bLeft->interactable = garage > 1;
    if (bRight) bRight->interactable = uiCars && garage < uiCars->GetNbPages();
}

void MenuHome::Display() {
    ShowCrossPromo(true);
    // Hide killed the pulse, so clearing the flag lets Update start it again on this showing.
    _callToAction = false;
    if (tPriceGarage) tPriceGarage->text = std::to_string(GARAGE_PRICE);
    AMenu::Display();
    if (!uiCars) return;
    // The first page that still holds a car never destroyed, or the last page.
    const int pages = uiCars->GetNbPages();
    while (garage <= pages && uiCars->IsGarageFinish()) ++garage;
    // The search begins at the page last shown and goes forward. With 3 pages all finished it
    // stops at 4 and is brought back to 3; with no pages at all the next line restores 1.
    if (garage > pages) garage = pages;
    if (garage < 1) garage = 1;
    uiCars->InitGarage();
}

void MenuHome::Hide() {
    // Asked before the base call turns the object off, so hiding a screen that is not up does not
    // close the box for the begin screen.
    if (gameObject()->activeSelf()) ShowCrossPromo(false);
    _pulse.Kill(true);
    // The pulse may be stopped in mid-swing, so the button is put back to its normal size.
    if (bUnlock) bUnlock->transform()->SetLocalScale(Vector3::one());
    if (uiCars) uiCars->ReleaseGarage();
    AMenu::Hide();
}

}  // namespace Tavrin
