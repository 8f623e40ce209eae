#pragma once
// The home screen before every level after the first: the garage's page of cars to choose the
// next one from, the buttons that page through it, the panel and button that unlock a page not
// open yet, and the settings button. It opens on the first page that still holds a car never
// destroyed.
#include <string>

#include "ui/AMenu.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace Tavrin {

class UiCars;

class MenuHome : public AMenu {
    WY_COMPONENT(MenuHome, AMenu)
public:
    static void Reflect(platform::TypeBuilder<MenuHome>& t);
    // What the next garage page costs; nothing changes it.
    static inline int32_t GARAGE_PRICE = 0;

    platform::Ref<platform::Button> bSettings;
    platform::Ref<UiCars> uiCars;
    platform::Ref<platform::Button> bLeft;
    platform::Ref<platform::Button> bRight;
    platform::Ref<platform::Text> tGarage;
    platform::Ref<platform::Text> tPriceGarage;
    platform::Ref<platform::GameObject> UINextGarage;
    platform::Ref<platform::Button> bUnlock;
    // The page shown, from 1; the garage list reads it.
    int32_t garage = 1;

    void Awake() override;
    void Update() override;
    void Display() override;
    void Hide() override;

    // The unlock button's action once its interstitial is over.
    void UnlockNextGarage();
    // Pages of the garage that can be unlocked at most: cars / CARS_BY_GARAGE.
    int UnlockablePages() const;

private:
    bool _callToAction = false;
    platform::Tween _pulse;
};

}  // namespace Tavrin
