#pragma once
// One car of the garage: its 3D picture, its price, and a button coloured by what the car is to the
// player (grey: destroyed before, playable again at its price; orange with a video badge: offered
// for a rewarded video; blue: neither). Choosing it makes it the level's car and starts the level;
// the price is booked when that level ends.
#include "core/QXBehaviour.h"
#include "platform/math/Color.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Image;
class Text;
}  // namespace platform

namespace Tavrin {

class DestructibleCar;

class UiCarsItem : public QXBehaviour {
    WY_COMPONENT(UiCarsItem, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<UiCarsItem>& t);
    static constexpr float UPDATE_PERIOD = 0.5f;
    static constexpr int PICTURE_SIZE = 400;

    platform::Ref<platform::GameObject> iCar;
    platform::Ref<platform::Button> bBuy;
    platform::Ref<platform::Text> tPrice;
    platform::Ref<platform::Image> iBuy;
    platform::Ref<platform::GameObject> iAds;
    platform::Ref<DestructibleCar> car;

    void Start() override;
    void Init(int carIndex);
    void SetupItem();
    void SetupUI();
    void UpdateUI();
    bool CanBuy() const;
    bool IsUnlockByAds() const;
    bool IsUnlocked() const { return _unlocked; }
    void OnClick();

private:
    platform::Color _cUnlock, _cAds, _cBuy;
    bool _unlocked = false;
};

}  // namespace Tavrin
