/*
 * Mirrors the state of the serving house network onto the scene objects once per frame. Awake
 * hides the screen, hands the network its promotions and wires the close button; Update then polls
 * the network for visibility, picture, countdown and whether closing is allowed. The network holds
 * all the timing, and the only state kept here is the promotion last drawn.
 */
#include "kit/HouseAdScreen.h"

#include <cmath>

#include "kit/AdsManager.h"
#include "kit/I18nManager.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Reflect.h"
#include "platform/services/HouseAdNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(HouseAdScreen)

void HouseAdScreen::Reflect(TypeBuilder<HouseAdScreen>& t) {
    t.Field("screen", &HouseAdScreen::screen)
        .Field("picture", &HouseAdScreen::picture)
        .Field("countdown", &HouseAdScreen::countdown)
        .Field("bClose", &HouseAdScreen::bClose)
        .Field("promotions", &HouseAdScreen::promotions);
}

HouseAdNetwork* HouseAdScreen::Network() { return dynamic_cast<HouseAdNetwork*>(AdsManager::network().get()); }

void HouseAdScreen::Awake() {
    BaseManager::Awake();
    if (screen) screen->SetActive(false);
    if (HouseAdNetwork* network = Network()) network->SetPromotions(promotions);
    if (bClose)
        bClose->onClick.AddListener([] {
            // The network is looked up at each click, so the button acts on whichever one is
            // serving then.
            if (HouseAdNetwork* network = Network()) network->Close();
        });
}

void HouseAdScreen::Update() {
    HouseAdNetwork* network = Network();
    const bool up = network && network->IsShowing();
    if (screen && screen->activeSelf() != up) screen->SetActive(up);
    if (!up) return;
    // The picture is loaded only when the promotion changes, not every frame.
    if (picture && network->promotion() != _shownPromotion) {
        _shownPromotion = network->promotion();
        picture->sprite = Resources::Load<Texture>(_shownPromotion);
    }
    // Rounded up, so 2.1 seconds left shows 3, and 0 appears only once the time has run out.
    const int seconds = static_cast<int>(std::ceil(network->SecondsLeft()));
    const bool video = network->format() == AdNetwork::Format::Rewarded;
    if (countdown) {
        // A rewarded ad counts down to its reward; other formats count down to closing, and their
        // text goes blank once closing is allowed.
        if (video)
            countdown->text = network->Granted() ? I18nManager::Translate("Reward earned!")
                                                 : I18nManager::Translate("Reward in") + " " + std::to_string(seconds);
        else
            countdown->text = network->CanClose() ? "" : I18nManager::Translate("Close in") + " " + std::to_string(seconds);
    }
    if (bClose && bClose->gameObject()->activeSelf() != network->CanClose()) bClose->gameObject()->SetActive(network->CanClose());
}

}  // namespace Tavrin::Mosskit
