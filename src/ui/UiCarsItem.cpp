/*
 * Drives one garage tile: Init ties it to a car in the catalogue, Start reads whether that car is
 * unlocked, and a repeating UpdateUI recolours the button as the coin balance changes. Init has to
 * run before Start, which looks the unlock up through the car Init stored. The video offer also
 * depends on the tile before this one, so sibling order is part of the logic. A click goes through
 * an ad, when there is an ad manager, before the car reaches the map.
 */
#include "ui/UiCarsItem.h"

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/Item2d.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(UiCarsItem)

void UiCarsItem::Reflect(TypeBuilder<UiCarsItem>& t) {
    t.Field("iCar", &UiCarsItem::iCar)
        .Field("bBuy", &UiCarsItem::bBuy)
        .Field("tPrice", &UiCarsItem::tPrice)
        .Field("iBuy", &UiCarsItem::iBuy)
        .Field("iAds", &UiCarsItem::iAds)
        .Method("UpdateUI", &UiCarsItem::UpdateUI);
}

// A bad index or a template without a DestructibleCar leaves car null; the tile then gets no
// picture, click listener or price.
void UiCarsItem::Init(int carIndex) {
    ResourcesManager* catalogue = resourcesManager();
    GameObject* carTemplate = catalogue && carIndex >= 0 && carIndex < static_cast<int>(catalogue->cars.size())
        ? catalogue->cars[static_cast<size_t>(carIndex)].get()
        : nullptr;
    car = carTemplate ? carTemplate->GetComponentInChildren<DestructibleCar>(true) : nullptr;
    if (!car) {
        ReportMissing(gameObject(), "Vehicules/Cars/Car" + std::to_string(carIndex));
        return;
    }
    SetupItem();
    Ref<UiCarsItem> self = this;
    if (bBuy) {
        // Cleared first so that a second Init does not make one click run OnClick twice.
        bBuy->onClick.RemoveAllListeners();
        bBuy->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
    SetupUI();
}

void UiCarsItem::SetupItem() {
    if (iCar && car) {
        Item2d* picture = iCar->AddComponent<Item2d>();
        picture->SetObject(car->gameObject(), PICTURE_SIZE, PICTURE_SIZE);
        picture->SetRotation(-15.0f, -25.0f, 0.0f);
        const Vector3& decal = car->uiDecal;
        // A uiDecal of zero puts the picture at (-0.6, -0.3, 86); each car is shifted from there.
        picture->SetPosition(decal.x - 0.6f, decal.y - 0.3f, decal.z + 86.0f);
    }
    // Zero first, so that the tween to 1 makes the tile pop in.
    transform()->SetLocalScale(Vector3::zero());
    Tweens::Scale(transform(), 1.0f, 0.3f).SetEase(Ease::OutBack);
}

void UiCarsItem::SetupUI() {
    if (tPrice && car) tPrice->text = std::to_string(car->price);
}

void UiCarsItem::Start() {
    Color::FromHex("#D9D9D9", _cUnlock);
    Color::FromHex("#FFB600", _cAds);
    Color::FromHex("#00D0FF", _cBuy);
    DataManager* data = dataManager();
    // Read once here; UpdateUI reuses the stored answer and does not ask again.
    _unlocked = car && data && data->IsUnlockCar(car->fixId);
    // Tiles refresh at different moments, not all in one frame.
    InvokeRepeating("UpdateUI", Random::Range(0.0f, UPDATE_PERIOD), UPDATE_PERIOD);
}

void UiCarsItem::UpdateUI() {
    const bool offeredForVideo = IsUnlockByAds();
    if (bBuy) bBuy->interactable = CanBuy() || offeredForVideo;
    // Hidden before the branches, so the badge stays off on every path except the video offer.
    if (iAds) iAds->SetActive(false);
    if (!iBuy) return platform::MissingReference::Report(*this, "iBuy", "the tile's button keeps its colour");
    if (_unlocked) {
        iBuy->color = _cUnlock;
    } else if (!offeredForVideo) {
        iBuy->color = _cBuy;
    } else {
        iBuy->color = _cAds;
        if (iAds) iAds->SetActive(true);
    }
}

bool UiCarsItem::CanBuy() const {
    DataManager* data = dataManager();
    return car && data && data->GetCoins() >= car->price;
}

// True when this car is neither unlocked nor affordable but the previous active tile's car is one
// of the two; a tile with none before it qualifies too. With 500 coins, nothing unlocked and
// prices 300, 600 and 900, the second tile is offered and the third is not.
bool UiCarsItem::IsUnlockByAds() const {
    if (CanBuy() || _unlocked) return false;
    Transform* parent = transform()->parent();
    if (!parent) return true;
    // The previous tile among the siblings (the hidden template does not count).
    UiCarsItem* previous = nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        Transform* sibling = parent->GetChild(i);
        if (sibling == transform()) break;
        if (!sibling->gameObject()->activeSelf()) continue;
        if (auto* item = sibling->gameObject()->GetComponent<UiCarsItem>()) previous = item;
    }
    if (!previous) return true;
    if (!previous->IsUnlockByAds() && previous->CanBuy()) return true;
    return previous->IsUnlocked();
}

void UiCarsItem::OnClick() {
    if (!car) return;
    Ref<DestructibleCar> chosen = car;
    // May run only once an ad is over, so it holds the car instead of the tile and checks again
    // that the game is still at Home.
    auto play = [chosen] {
        Map* level = QXBehaviour::MAP.get();
        Game* controller = QXBehaviour::GAME.get();
        if (!chosen || !level || !controller || controller->state.get() != Game::States::Home) return;
        Trace::Event("car_chosen", {{"fix_id", chosen->fixId}, {"price", chosen->price}});
        level->tmpCar = chosen;
        controller->state = Game::States::WillPlaying;
    };
    Mosskit::AdsManager* ads = Ads();
    if (IsUnlockByAds()) {
        // With no ad manager the video cannot be watched, so the click does nothing here.
        if (!ads) return;
        ads->ShowRewarded([play](bool watched) {
            if (watched) play();
        });
        return;
    }
    if (ads)
        ads->ShowInterstitial(play, -1.0f, false);
    else
        play();
}

}  // namespace Tavrin
