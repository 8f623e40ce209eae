/*
 * Writes the coin count into its text on each update and locates the coin icon for flying coins.
 * ShownCoins computes the number from the purse, the game state and the level's car without
 * changing any of them; GetCoinPosition carries the icon's screen point into the world through a
 * camera.
 */
#include "ui/MenuCoin.h"

#include <algorithm>

#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "destruction/DestructibleCar.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(MenuCoin)

void MenuCoin::Reflect(TypeBuilder<MenuCoin>& t) { t.Field("iCoin", &MenuCoin::iCoin).Field("tNbCoins", &MenuCoin::tNbCoins); }

int MenuCoin::ShownCoins() const {
    DataManager* data = dataManager();
    if (!data) return 0;
    int coins = data->GetCoins();
    Game* controller = game();
    Map* level = map();
    if (controller && level && level->tmpCar) {
        Game::States s = controller->state.get();
        // A purse of 120 and a price of 50 show 70; a purse of 30 shows 0, not -20. Only the
        // display is lowered here: the purse itself is charged when the level is ended in
        // MenuGame.
        if (s == Game::States::Playing || s == Game::States::PickWeapon) return std::max(0, coins - level->tmpCar->price);
    }
    return coins;
}

void MenuCoin::Update() {
    // The text keeps its last value while an ad is up.
    if (AdOnScreen()) return;
    if (tNbCoins) tNbCoins->text = std::to_string(ShownCoins());
}

void MenuCoin::Display() { gameObject()->SetActive(true); }
void MenuCoin::Hide() { gameObject()->SetActive(false); }

Vector2 MenuCoin::GetCoinScreenPosition() const {
    // The layout rectangle is needed to find the centre; without one the result is the screen's
    // zero point.
    const GameObject* icon = iCoin ? iCoin->gameObject() : gameObject();
    const RectTransform* rect = icon ? icon->GetComponent<RectTransform>() : nullptr;
    if (!rect) return Vector2::zero();
    return RectTransformUtility::LocalPointToScreenPoint(rect, rect->rect().center());
}

Vector3 MenuCoin::GetCoinPosition() const {
    Cam* gameCamera = cam();
    // The main camera stands in when the game camera is absent or has no lens; with neither, the
    // counter's own position is returned.
    const Camera* lens = gameCamera && gameCamera->qxCamera ? gameCamera->qxCamera.get() : Camera::main();
    if (!lens) return transform()->position();
    Vector2 screen = GetCoinScreenPosition();
    // The third value is the distance in front of the camera, so the point is not on the lens
    // itself.
    return lens->ScreenToWorldPoint(Vector3(screen.x, screen.y, 1.0f));
}

}  // namespace Tavrin
