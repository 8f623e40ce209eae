#pragma once
// The coin counter, on screen in every state, and the point flying coins go to. During a level it
// shows the purse as if the car were already paid (never below 0).
#include "core/QXBehaviour.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

namespace Tavrin {

class MenuCoin : public QXBehaviour {
    WY_COMPONENT(MenuCoin, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<MenuCoin>& t);

    // The coin icon flying coins aim at.
    platform::Ref<platform::Image> iCoin;
    platform::Ref<platform::Text> tNbCoins;

    void Update() override;
    void Display();
    void Hide();

    // What the counter shows now.
    int ShownCoins() const;
    // Where a flying coin goes: one unit in front of the game camera, under the coin icon (the
    // counter itself when no icon is set).
    platform::Vector3 GetCoinPosition() const;
    // The centre of the coin icon on screen, in pixels.
    platform::Vector2 GetCoinScreenPosition() const;
};

}  // namespace Tavrin
