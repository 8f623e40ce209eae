/*
 * Runs what stands on the platform during a level: the car, the crowd around it, the coins and the
 * clearing up. EndStep re-arms the level and places a copy of tmpCar; Update then waits for the
 * WillPlaying state and brings in the crowd once. The living crowd is looked up afresh under the
 * spectators node whenever it is needed. DestroyCar empties the platform but leaves tmpCar alone,
 * so the same template can be placed again until ValidateMoney clears it.
 */
#include "core/Map.h"

#include <algorithm>

#include "core/BackGround.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/ResourcesManager.h"
#include "crowd/Coin.h"
#include "crowd/CrowdMember.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DetachableObject.h"
#include "destruction/WindowPatch.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructiblePartData.h"
#include "platform/math/Random.h"
#include "weapons/Projectile.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/anim/Animator.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/resources/Prefab.h"
#include "platform/scene/Reflect.h"
#include "ui/MenuGame.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Map)

void Map::Awake() {
    QXBehaviour::Awake();
    spectators = AddSceneObject("Spectators")->transform();
}

// The first frame in WillPlaying without a full-screen ad uses up the started flag, and later
// frames return early until EndStep clears it. The flag is set even when isSpectators is false, so
// raising isSpectators afterwards brings no crowd before the next EndStep.
void Map::Update() {
    Mosskit::QXManager* kit = qxManager();
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    if (started || !game() || game()->state.get() != Game::States::WillPlaying) return;
    started = true;
    if (isSpectators) InitSpectators();
}

void Map::InitSpectators() {
    Game* g = game();
    if (!g) return;
    Transform* group = g->transform()->FindDeepChild("Characters");
    if (!group) {
        ReportMissing(g->gameObject(), "Characters");
        return;
    }
    const int n = group->childCount();
    // An active marker means a taken one, so the marks left by the previous crowd are wiped before
    // new ones are drawn.
    for (int i = 0; i < n; ++i) group->GetChild(i)->gameObject()->SetActive(false);
    GameObject* spectatorTemplate = UsableSpectatorTemplate();
    if (!spectatorTemplate) return;
    // Each marker takes one spectator; with fewer markers than spectators, fewer spectators come.
    const int count = std::min(NB_SPECTATOR, n);
    for (int k = 0; k < count; ++k) {
        Transform* marker = nullptr;
        // Redraws until a free marker comes up. The loop ends because k markers are taken at this
        // point and k is below n: with 10 markers and k = 9, one is still free.
        do { marker = group->GetChild(Random::Range(0, n)); } while (marker->gameObject()->activeSelf());
        marker->gameObject()->SetActive(true);
        GameObject* spectator = Object::Instantiate(spectatorTemplate, spectators.get());
        if (!spectator) continue;
        spectator->transform()->SetPosition(marker->position());
        spectator->transform()->LookAt(Vector3::zero());
    }
}

GameObject* Map::UsableSpectatorTemplate() {
    ResourcesManager* catalogue = resourcesManager();
    GameObject* spectatorTemplate = catalogue ? catalogue->spectator.get() : nullptr;
    if (!spectatorTemplate) {
        if (catalogue && !_spectatorTemplateReported) ReportMissing(catalogue->gameObject(), "spectator");
        _spectatorTemplateReported = true;
        return nullptr;
    }
    std::vector<std::string> problems = Spectator::TemplateProblems(*spectatorTemplate);
    if (!spectatorTemplate->GetComponent<Spectator>()) problems.push_back("has no Spectator");
    if (problems.empty()) return spectatorTemplate;
    if (!_spectatorTemplateReported) {
        std::string file = Prefab::FileOf(spectatorTemplate);
        std::string text = (file.empty() ? spectatorTemplate->name : file) + ": the spectator template";
        for (size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : " ") + problems[i];
        Debug::LogError(text + " (no crowd)");
        _spectatorTemplateReported = true;
    }
    return nullptr;
}

// Level 4 leaves isSpectators as it was, level 5 raises it, and nothing here lowers it again.
void Map::EndStep() {
    started = false;
    if (game() && game()->menuGame) game()->menuGame->ResetContent();
    LoadCar();
    if (Game::AbSpeclvl5() && dataManager() && dataManager()->GetLevel() > 4) isSpectators = true;
}

// With no template chosen, the trash is still cleared but nothing is placed, and car keeps its
// earlier value.
void Map::LoadCar() {
    Game* g = game();
    if (!g) return;
    if (g->backGround) g->backGround->CleanTrash();
    DestructibleCar* chosen = tmpCar.get();
    if (!chosen) return;
    if (!g->carContainer) return MissingReference::Report(*g, "carContainer", "no car is placed on the platform");
    GameObject* instance = Object::Instantiate(chosen->gameObject(), g->carContainer->transform());
    if (!instance) return;
    car = instance->GetComponentInChildren<DestructibleCar>(true);
    instance->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, 3.0f));
    // The delayed call holds this very instance instead of reading car, which may name another car
    // by then. If the instance is destroyed first, the Ref tests false and the call does nothing.
    Ref<DestructibleCar> placed = car;
    // The parts are discovered once the instance has settled on the platform.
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
        InvokeCallback(DRIFT_DURATION, [entering] {
            if (entering) entering->Play("Idle");
        });
    }
    Trace::Event("car", {{"fix_id", chosen->fixId}, {"price", chosen->price}});
}

void Map::TakeCoins() {
    Game* g = game();
    if (!g) return;
    for (Coin* coin : g->GetComponentsInChildren<Coin>(true)) coin->Jump();
}

// The upper bound of the draw is exclusive: three living spectators give an index from 0 to 2. The
// empty case has to return first, as there would be nothing to index.
void Map::CarHitSpectator(int nbCoins) {
    std::vector<Spectator*> crowd = GetSpectators();
    if (crowd.empty()) return;
    crowd[static_cast<size_t>(Random::Range(0, static_cast<int>(crowd.size())))]->CarHit(nbCoins);
}

// Inactive spectators are skipped as well as dead ones. The pointers are a snapshot for immediate
// use, since DestroyCar destroys these objects.
std::vector<Spectator*> Map::GetSpectators() const {
    std::vector<Spectator*> out;
    if (!spectators) return out;
    for (Spectator* s : spectators->gameObject()->GetComponentsInChildren<Spectator>(false))
        if (!s->isDead()) out.push_back(s);
    return out;
}

std::vector<GameObject*> Map::GetDestructibleDataPart() const {
    std::vector<GameObject*> out;
    if (Game* g = game())
        for (DestructiblePartData* part : g->GetComponentsInChildren<DestructiblePartData>(false))
            out.push_back(part->gameObject());
    return out;
}

// Ownership is recorded before the choice is cleared, because fixId is read through tmpCar. A
// second call does nothing, and LoadCar places no car until a new template is chosen.
void Map::ValidateMoney() {
    if (!tmpCar) return;
    if (dataManager()) dataManager()->UnlockCar(tmpCar->fixId);
    tmpCar = nullptr;
}

void Map::DestroyCar() {
    Game* g = game();
    if (car) {
        ResourcesManager* catalogue = resourcesManager();
        if (GameObject* smokeTemplate = catalogue ? catalogue->DestructionSmoke.get() : nullptr) {
            // The smoke hangs under the map, not under the car, so it outlives the car destroyed
            // just below; its position is therefore copied from the car.
            GameObject* smoke = Object::Instantiate(smokeTemplate, transform());
            if (smoke) {
                smoke->transform()->SetPosition(car->transform()->position());
                Object::Destroy(smoke, DESTRUCTION_SMOKE_LIFETIME);
            }
        }
        Object::Destroy(car->gameObject());
        if (g) {
            // What came off the car is cleared with it.
            for (GameObject* part : GetDestructibleDataPart()) Object::Destroy(part);
            for (WindowPatch* piece : g->GetComponentsInChildren<WindowPatch>(true)) Object::Destroy(piece->gameObject());
            // Debris is removed through its own DestroyMe, while the other leftovers are destroyed
            // directly.
            for (DestroyedPart* debris : g->GetComponentsInChildren<DestroyedPart>(false)) debris->DestroyMe();
            for (DetachableObject* stuck : g->GetComponentsInChildren<DetachableObject>(false))
                Object::Destroy(stuck->gameObject());
            for (Projectile* projectile : g->GetComponentsInChildren<Projectile>(false))
                Object::Destroy(projectile->gameObject());
        }
    }
    car = nullptr;
    // The crowd and the platform's rotation are reset even when no car was standing, so the next
    // level starts from the same state either way.
    if (spectators)
        for (Transform* child : spectators->children()) Object::Destroy(child->gameObject());
    if (g)
        if (Transform* container = g->GetRotationContainer()) container->SetLocalRotation(Quaternion::identity());
}

}  // namespace Tavrin
