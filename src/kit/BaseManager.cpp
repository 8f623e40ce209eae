#include "kit/BaseManager.h"

#include "kit/QXManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(BaseManager)

Ref<QXManager> BaseManager::QXMANAGER;
Ref<Behaviour> BaseManager::CROSSPROMO;

namespace {
// First component of `type` (or a type derived from it) in `object` and its descendants, inactive
// ones included.
Behaviour* FindOfType(GameObject* object, const TypeInfo& type) {
    for (const auto& c : object->components())
        if (!c->IsDestroyed() && c->GetType().IsA(type))
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) return b;
    for (Transform* child : object->transform()->children())
        if (Behaviour* b = FindOfType(child->gameObject(), type)) return b;
    return nullptr;
}
}  // namespace

QXManager* BaseManager::qxManager() const { return QXMANAGER.get(); }
Behaviour* BaseManager::crossPromo() const { return CROSSPROMO.get(); }

const QXConfig* BaseManager::qxConfig() const {
    QXManager* kit = qxManager();
    return kit ? &kit->GetConfig() : nullptr;
}

void BaseManager::Awake() { FindReferences(); }

void BaseManager::FindReferences() {
    if (QXMANAGER && CROSSPROMO) return;
    Scene* scene = Scene::GetActiveScene();
    if (!scene) return;
    // The box's type is looked up by name: until it is registered only the kit root is searched.
    const TypeInfo* boxType = TypeRegistry::Get().Find(CROSSPROMO_TYPE);
    for (GameObject* root : scene->GetRootGameObjects()) {
        if (!QXMANAGER) QXMANAGER = root->GetComponentInChildren<QXManager>(true);
        if (!CROSSPROMO && boxType) CROSSPROMO = FindOfType(root, *boxType);
        if (QXMANAGER && (CROSSPROMO || !boxType)) return;
    }
}

void BaseManager::ClearReferences() {
    QXMANAGER = nullptr;
    CROSSPROMO = nullptr;
}

void BaseManager::OnApplicationQuit() { isQuitting = true; }

void BaseManager::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

}  // namespace Tavrin::Mosskit
