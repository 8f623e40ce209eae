#pragma once
// Draws the house network's full-screen ads over the game: the promotion picture, a countdown
// (to the reward, or to when the ad may be closed) and the close button, which is the only thing
// on screen that takes a touch while the ad is up.
#include <string>
#include <vector>

#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class HouseAdNetwork;
class Image;
class Text;
}  // namespace platform

namespace Tavrin::Mosskit {

class HouseAdScreen : public BaseManager {
    WY_COMPONENT(HouseAdScreen, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<HouseAdScreen>& t);

    platform::Ref<platform::GameObject> screen;
    platform::Ref<platform::Image> picture;
    platform::Ref<platform::Text> countdown;
    platform::Ref<platform::Button> bClose;
    // The pictures the house ads promote, in turn (resource paths).
    std::vector<std::string> promotions;

    void Awake() override;
    void Update() override;

    // The house network now serving, or null when another network serves.
    static platform::HouseAdNetwork* Network();

private:
    std::string _shownPromotion;
};

}  // namespace Tavrin::Mosskit
