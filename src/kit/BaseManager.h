#pragma once
// Base of the kit's managers: the class-wide references to the kit root and to the
// cross-promotion box (found once in the active scene, searched again only while one is missing),
// and the quit-aware destruction notification.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin::Mosskit {

class QXManager;
class QXConfig;

class BaseManager : public platform::Behaviour {
    WY_COMPONENT(BaseManager, platform::Behaviour)
public:
    // The registered component type of the cross-promotion box; found by name so the box can come
    // and go without every manager depending on it.
    static constexpr const char* CROSSPROMO_TYPE = "Ads";

    static platform::Ref<QXManager> QXMANAGER;
    static platform::Ref<platform::Behaviour> CROSSPROMO;

    bool isQuitting = false;

    QXManager* qxManager() const;
    platform::Behaviour* crossPromo() const;
    // The kit's configuration, through the kit root; null when there is no kit root.
    const QXConfig* qxConfig() const;

    // Base registration: fills whichever class-wide reference is still empty.
    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    // Walks the active scene's roots (inactive objects included) for the missing references.
    static void FindReferences();
    // Empties both references (tests start each scene from scratch).
    static void ClearReferences();
};

}  // namespace Tavrin::Mosskit
