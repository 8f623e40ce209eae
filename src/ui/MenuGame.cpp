#include "ui/MenuGame.h"

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "weapons/IWeapon.h"

namespace Tavrin {

WY_REGISTER(MenuGame)

void MenuGame::Display() {
    gameObject()->SetActive(true);
    platform::Trace::Event("screen", {{"screen", "MenuGame"}, {"visible", true}});
}

void MenuGame::Hide() {
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    platform::Trace::Event("screen", {{"screen", "MenuGame"}, {"visible", false}});
}

void MenuGame::ResetContent() { ++resetCount; }

void MenuGame::AddCoin() {
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    DataManager* data = dataManager();
    if (!car || !data) return;
    data->AddCoins(car->GetValueByCoins());
}

void MenuGame::Update() {
    Mosskit::QXManager* kit = qxManager();
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    Game* controller = game();
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    if (controller && held && controller->state.get() == Game::States::Playing && held->GetMunitionsPercentage() <= 0.0f)
        controller->state = Game::States::PickWeapon;
}

}  // namespace Tavrin
