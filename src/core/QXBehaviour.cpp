/*
 * Lets components reach the scene's central objects without searching for them each time. Awake
 * fills static slots shared by all components, and the accessors read those slots and return null
 * while one is empty. The advertising helpers go through the kit's own instance instead, so they
 * do not depend on the registry being filled.
 */
#include "core/QXBehaviour.h"

#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(QXBehaviour)

Ref<Game> QXBehaviour::GAME;
Ref<Map> QXBehaviour::MAP;
Ref<ResourcesManager> QXBehaviour::RESOURCESMANAGER;
Ref<DataManager> QXBehaviour::DATAMANAGER;
Ref<Cam> QXBehaviour::CAM;
Ref<Player> QXBehaviour::PLAYER;

Game* QXBehaviour::game() const { return GAME.get(); }
Map* QXBehaviour::map() const { return MAP.get(); }
DataManager* QXBehaviour::dataManager() const { return DATAMANAGER.get(); }
ResourcesManager* QXBehaviour::resourcesManager() const { return RESOURCESMANAGER.get(); }
Cam* QXBehaviour::cam() const { return CAM.get(); }
Player* QXBehaviour::player() const { return PLAYER.get(); }
Mosskit::QXManager* QXBehaviour::qxManager() const { return Mosskit::QXManager::instance.get(); }

Mosskit::AdsManager* QXBehaviour::Ads() {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    return kit ? kit->adsManager.get() : nullptr;
}

bool QXBehaviour::AdOnScreen() {
    Mosskit::AdsManager* ads = Ads();
    return ads && ads->IsInterstitialOrRewardedVisible();
}

// MAP and DATAMANAGER are not tested, so code using them must still check for null even when this
// returns true.
bool QXBehaviour::IsInit() { return GAME && RESOURCESMANAGER && CAM && PLAYER; }

void QXBehaviour::ClearRegistry() {
    GAME = nullptr;
    MAP = nullptr;
    RESOURCESMANAGER = nullptr;
    DATAMANAGER = nullptr;
    CAM = nullptr;
    PLAYER = nullptr;
}

namespace {
template <class T>
void FillSlot(Ref<T>& slot, GameObject* root) {
    // A slot already set is kept, so the first match in root order wins. Inactive objects are
    // searched too, so a component on a disabled object is still found.
    if (!slot) slot = root->GetComponentInChildren<T>(/*includeInactive=*/true);
}
}  // namespace

void QXBehaviour::FillRegistry() {
    if (IsInit()) return;
    for (GameObject* root : Scene::GetActiveScene()->GetRootGameObjects()) {
        FillSlot(GAME, root);
        FillSlot(MAP, root);
        FillSlot(DATAMANAGER, root);
        FillSlot(RESOURCESMANAGER, root);
        FillSlot(CAM, root);
        FillSlot(PLAYER, root);
        // The check follows all six searches, so a root that completes the four tested slots also
        // has its Map and DataManager picked up.
        if (IsInit()) break;
    }
}

void QXBehaviour::Awake() { FillRegistry(); }

void QXBehaviour::OnApplicationQuit() { isQuitting = true; }

// An override must call this base version, as Player does, or OnDestroyNotQuitting is not reached.
void QXBehaviour::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

// Only this component's own lifetime guards the call. Callbacks that use other objects should
// capture a Ref and test it, as Map::LoadCar does.
void QXBehaviour::InvokeCallback(float delay, std::function<void()> callback) { StartRoutine(delay, std::move(callback)); }

GameObject* QXBehaviour::AddSceneObject(const std::string& objectName, Transform* parent) {
    GameObject* o = GameObject::Create(objectName, parent ? parent : transform());
    o->transform()->SetLocalScale(Vector3::one());
    return o;
}

void QXBehaviour::ScaleXY(GameObject* object) {
    if (!object) return;
    auto* rect = object->GetComponent<RectTransform>();
    if (!rect) rect = object->AddComponent<RectTransform>();
    rect->Stretch();
}

// This only logs, with "(none)" standing in for a null owner; the caller must still return or cope
// with the missing child.
void QXBehaviour::ReportMissing(const GameObject* owner, const std::string& searchedName) {
    Debug::LogError((owner ? owner->name : std::string("(none)")) + " do not have object " + searchedName);
}

}  // namespace Tavrin
