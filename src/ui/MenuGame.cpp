#include "ui/MenuGame.h"

#include "core/DataManager.h"
#include "core/Map.h"
#include "destruction/DestructibleCar.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"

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

}  // namespace Tavrin
