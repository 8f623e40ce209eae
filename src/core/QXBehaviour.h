#pragma once
// Base of every game component: the registry of the scene's six central components (filled by
// the first component created), a delayed callback owned by the component, and a notification for
// a component destroyed while the application keeps running.
#include <functional>
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

namespace Tavrin {
namespace Mosskit {
class QXManager;
class AdsManager;
}  // namespace Mosskit

class Game;
class Map;
class ResourcesManager;
class DataManager;
class Cam;
class Player;

class QXBehaviour : public platform::Behaviour {
    WY_COMPONENT(QXBehaviour, platform::Behaviour)
public:
    static platform::Ref<Game> GAME;
    static platform::Ref<Map> MAP;
    static platform::Ref<ResourcesManager> RESOURCESMANAGER;
    static platform::Ref<DataManager> DATAMANAGER;
    static platform::Ref<Cam> CAM;
    static platform::Ref<Player> PLAYER;

    bool isQuitting = false;

    Game* game() const;
    Map* map() const;
    DataManager* dataManager() const;
    ResourcesManager* resourcesManager() const;
    Cam* cam() const;
    Player* player() const;
    Mosskit::QXManager* qxManager() const;
    // The kit's advertising, or null without a kit.
    static Mosskit::AdsManager* Ads();
    // A full-screen ad covers the game: screens and weapons skip their per-frame work.
    static bool AdOnScreen();

    // True when the controller, catalogue, camera and player slots are all set.
    static bool IsInit();

    // Creation handler: fills the registry on the first component created (or after one of the
    // four tested components was destroyed). Subclasses call it first.
    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    // Calls `callback` once after `delay` seconds of game time; dropped when this component's
    // object is deactivated or destroyed, or on StopAllRoutines.
    void InvokeCallback(float delay, std::function<void()> callback);
    // An empty object called `name` under `parent` (this component's object when null), local scale one.
    platform::GameObject* AddSceneObject(const std::string& name, platform::Transform* parent = nullptr);
    // Makes the object's interface rectangle fill its parent.
    void ScaleXY(platform::GameObject* object);
    // The error every missing required child is reported with.
    static void ReportMissing(const platform::GameObject* owner, const std::string& searchedName);

    // Empties the six slots (tests start each scene from scratch).
    static void ClearRegistry();

private:
    static void FillRegistry();
};

}  // namespace Tavrin
