#include "core/Map.h"

#include "core/BackGround.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/anim/Animator.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "ui/MenuGame.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Map)

void Map::Awake() {
    QXBehaviour::Awake();
    spectators = AddSceneObject("Spectators")->transform();
}

void Map::Update() {
    Mosskit::QXManager* kit = qxManager();
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    if (!started && game() && game()->state.get() == Game::States::WillPlaying) started = true;
}

void Map::EndStep() {
    started = false;
    if (game() && game()->menuGame) game()->menuGame->ResetContent();
    LoadCar();
    if (Game::AbSpeclvl5() && dataManager() && dataManager()->GetLevel() > 4) isSpectators = true;
}

void Map::LoadCar() {
    Game* g = game();
    if (!g) return;
    if (g->backGround) g->backGround->CleanTrash();
    DestructibleCar* chosen = tmpCar.get();
    if (!chosen || !g->carContainer) return;
    GameObject* instance = Object::Instantiate(chosen->gameObject(), g->carContainer->transform());
    if (!instance) return;
    car = instance->GetComponentInChildren<DestructibleCar>(true);
    instance->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, 3.0f));
    Ref<DestructibleCar> placed = car;
    InvokeCallback(0.01f, [placed] {
        if (!placed) return;
        placed->Destructible();
        placed->SetHealthPoints();
    });
    // The entrance: the car drifts onto the platform, then idles. A car being replaced stays in the
    // container until the end of the frame, so the animator is looked for in the new car only.
    if (Animator* animator = instance->GetComponentInChildren<Animator>(true)) {
        animator->Play("Drift");
        Ref<Animator> entering = animator;
        InvokeCallback(1.0f, [entering] {
            if (entering) entering->Play("Idle");
        });
    }
    Trace::Event("car", {{"fixId", chosen->fixId}, {"price", chosen->price}});
}

void Map::TakeCoins() {
    // Coins that lie in the scene fly to the counter here once the crowd and coin work exists.
}

void Map::ValidateMoney() {
    if (!tmpCar) return;
    if (dataManager()) dataManager()->UnlockCar(tmpCar->fixId);
    tmpCar = nullptr;
}

void Map::DestroyCar() {
    if (car) Object::Destroy(car->gameObject());
    car = nullptr;
    if (spectators)
        for (Transform* child : spectators->children()) Object::Destroy(child->gameObject());
    if (game())
        if (Transform* container = game()->GetRotationContainer()) container->SetLocalRotation(Quaternion::identity());
}

}  // namespace Tavrin
