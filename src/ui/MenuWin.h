#pragma once
// The victory screen: the wreck is sold to one of two buyers, a low offer taken at once (after a
// possible interstitial) or a high one paid only after a rewarded video. The sale bursts into coin
// particles that fly into the counter, and the game goes home once they have landed.
#include "ui/AMenu.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
}

namespace Tavrin {

class UICharacter;

class MenuWin : public AMenu {
    WY_COMPONENT(MenuWin, AMenu)
public:
    static void Reflect(platform::TypeBuilder<MenuWin>& t);
    // Particles per sale, each worth the sale / this (one more carries the remainder).
    static constexpr int PARTICLES = 50;
    static constexpr float LOW_MIN = 0.3f, LOW_MAX = 0.4f, HIGH_MIN = 0.8f, HIGH_MAX = 0.9f;

    platform::Ref<platform::GameObject> moneyParticle;
    platform::Ref<UICharacter> character1;
    platform::Ref<UICharacter> character2;
    platform::Ref<platform::Button> bSell;
    platform::Ref<platform::Button> bRewarded;

    void Awake() override;
    void Update() override;
    void Display() override;
    void Hide() override;
    // Pays out `nb` coins as particles, then goes home.
    void TakeCoins(int nb);
    bool takingMoney() const { return _takingMoney; }

private:
    void OnSell();
    void OnRewarded();
    void FadeBuyers(float alpha, float duration);
    void TraceSale(const char* taken, int coins) const;
    bool _takingMoney = false;
};

}  // namespace Tavrin
