/*
 * Sells the wreck of the car just played. Display draws two buyers and works out their offers from
 * the car's price; a tap on either button leads, at once or through an ad, to TakeCoins, which
 * splits the sum over particles and schedules the return home. _takingMoney ties these steps
 * together: TakeCoins sets it, the buttons and their ad callbacks check it, and Display clears it,
 * so the buttons pay at most once per showing.
 */
#include "ui/MenuWin.h"

#include <algorithm>
#include <cmath>

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "crowd/ParticlesController.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "kit/UiUtils.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "ui/UICharacter.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(MenuWin)

void MenuWin::Reflect(TypeBuilder<MenuWin>& t) {
    t.Field("moneyParticle", &MenuWin::moneyParticle)
        .Field("character1", &MenuWin::character1)
        .Field("character2", &MenuWin::character2)
        .Field("bSell", &MenuWin::bSell)
        .Field("bRewarded", &MenuWin::bRewarded);
}

void MenuWin::Awake() {
    AMenu::Awake();
    Ref<MenuWin> self = this;
    Bind(bSell, gameObject(), "bSell", [self] {
        if (self) self->OnSell();
    });
    Bind(bRewarded, gameObject(), "bRewarded", [self] {
        if (self) self->OnRewarded();
    });
    FadeBuyers(0.0f, 0.0f);
}

void MenuWin::FadeBuyers(float alpha, float duration) {
    if (character1) Mosskit::UiUtils::FadeAll(character1->gameObject(), alpha, duration);
    if (character2) Mosskit::UiUtils::FadeAll(character2->gameObject(), alpha, duration);
}

void MenuWin::Display() {
    AMenu::Display();
    FadeBuyers(0.0f, 0.0f);
    const int index = Random::Range(0, 5);
    // The lower bound of index + 1 keeps the second buyer different from the first.
    const int second = Random::Range(index + 1, std::min(index + 2, 6));
    Map* level = map();
    int price = 0;
    if (level && level->tmpCar)
        price = level->tmpCar->price;
    else
        Debug::LogError(gameObject()->name + ": no car was played, the wreck sells for nothing");
    // A car priced 1000 gives a low offer of about 300 to 400 and a high one of about 800 to 900,
    // fractions dropped. With no car, price stays 0 and so do both offers.
    const int low = static_cast<int>(std::floor(static_cast<float>(price) * Random::Range(LOW_MIN, LOW_MAX)));
    const int high = static_cast<int>(std::floor(static_cast<float>(price) * Random::Range(HIGH_MIN, HIGH_MAX)));
    if (character1) character1->Init(index, low);
    if (character2) character2->Init(second, high);
    // The better buyer steps in first, the other half a second later.
    Ref<UICharacter> lowBuyer = character1, highBuyer = character2;
    InvokeCallback(0.2f, [lowBuyer, highBuyer, this] {
        if (highBuyer) Mosskit::UiUtils::FadeAll(highBuyer->gameObject(), 1.0f, 0.5f);
        InvokeCallback(0.5f, [lowBuyer] {
            if (lowBuyer) Mosskit::UiUtils::FadeAll(lowBuyer->gameObject(), 1.0f, 0.5f);
        });
    });
    _takingMoney = false;
}

void MenuWin::Hide() {
    FadeBuyers(0.0f, 0.0f);
    AMenu::Hide();
}

void MenuWin::OnSell() {
    if (_takingMoney) return;
    Ref<MenuWin> self = this;
    // Runs once the interstitial is over, or at once without an ads manager. It tests _takingMoney
    // again because a sale may have started between the tap and this call.
    auto pay = [self] {
        if (self && self->character1 && !self->_takingMoney) {
            self->TraceSale("low", self->character1->price);
            self->TakeCoins(self->character1->price);
        }
    };
    if (Mosskit::AdsManager* ads = Ads())
        ads->ShowInterstitial(pay, -1.0f, false);
    else
        pay();
}

void MenuWin::OnRewarded() {
    if (_takingMoney) return;
    Mosskit::AdsManager* ads = Ads();
    // Without an ads manager no video can earn the high offer, so the tap does nothing.
    if (!ads) return;
    Ref<MenuWin> self = this;
    ads->ShowRewarded([self](bool watched) {
        // Closed early: nothing is paid and the screen stays as it was.
        if (!watched || !self || !self->character2 || self->_takingMoney) return;
        self->TraceSale("high", self->character2->price);
        self->TakeCoins(self->character2->price);
    });
}

void MenuWin::TraceSale(const char* taken, int coins) const {
    Trace::Event("sale",
        {{"low", character1 ? character1->price : 0}, {"high", character2 ? character2->price : 0}, {"taken", taken},
            {"coins", coins}});
}

void MenuWin::Update() {
    if (AdOnScreen()) return;
    // Written again on every frame without an ad on screen, so a value set elsewhere does not
    // last. The high offer also needs a video ready to show.
    if (bSell) bSell->interactable = !_takingMoney;
    Mosskit::AdsManager* ads = Ads();
    if (bRewarded) bRewarded->interactable = !_takingMoney && ads && ads->IsRewardBasedVideo();
}

void MenuWin::TakeCoins(int nb) {
    // From here Update keeps both buttons off until the next Display; switching them off below as
    // well covers the time before that Update.
    _takingMoney = true;
    if (bSell) bSell->interactable = false;
    if (bRewarded) bRewarded->interactable = false;
    // The burst starts from the middle of the screen.
    const int share = nb / PARTICLES, rest = nb % PARTICLES;
    auto spawn = [this](int value) {
        if (!moneyParticle) return;
        GameObject* copy = Object::Instantiate(moneyParticle.get(), transform());
        if (!copy) return;
        copy->SetActive(true);
        if (auto* particle = copy->GetComponent<ParticlesController>()) particle->value = value;
    };
    if (!moneyParticle) ReportMissing(gameObject(), "moneyParticle");
    // For 1234 coins, share is 24 and rest is 34: 50 particles carry 1200 and one more carries 34.
    // Below 50 coins share is 0 and the extra particle carries the whole sum.
    for (int i = 0; i < PARTICLES; ++i) spawn(share);
    if (rest != 0) spawn(rest);
    Ref<Game> controller = game();
    InvokeCallback(ParticlesController::EXPLOSION_MAX_TIME + 0.3f, [controller] {
        if (controller) controller->state = Game::States::Home;
    });
}

}  // namespace Tavrin
