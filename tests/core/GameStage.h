#pragma once
// The small stage the core fixtures stand on: the managers with their data, game, map, catalogue
// and player, and the turning platform with the car's container, built the way the level lays
// them out.
#include "core/BackGround.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "platform/math/Random.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace Tavrin {

// A fresh start for a fixture: clock, seeded random draws, tweens, an in-memory preference store,
// an empty registry, and `scene` active and driven by `loop`.
inline void StartFresh(platform::Scene& scene, platform::FrameLoop& loop, std::uint64_t seed) {
    platform::Time::Reset();
    platform::Random::InitState(seed);
    platform::TweenManager::Clear();
    platform::PlayerPrefs::Use(platform::Preferences::OpenInMemory());
    QXBehaviour::ClearRegistry();
    platform::Scene::SetActiveScene(&scene);
    loop.SetScene(&scene);
}

struct GameStage {
    platform::GameObject* managers = nullptr;
    DataManager* data = nullptr;
    Game* game = nullptr;
    Map* map = nullptr;
    ResourcesManager* catalogue = nullptr;
    Player* player = nullptr;
};

// "Managers" with Data, Game (disabled: no state machine, the tests drive everything), Map, then
// Catalogue, then Player. The catalogue is never woken: it loads nothing, and the registry finds
// it all the same. The player comes after it, so that it wakes with the catalogue in place.
inline GameStage BuildGameStage(platform::Scene& scene) {
    using platform::GameObject;
    GameStage stage;
    stage.managers = GameObject::Create("Managers");
    stage.data = GameObject::Create("Data", stage.managers->transform())->AddComponent<DataManager>();
    stage.game = GameObject::Create("Game", stage.managers->transform())->AddComponent<Game>();
    stage.game->SetEnabled(false);
    stage.map = GameObject::Create("Map", stage.managers->transform())->AddComponent<Map>();
    scene.SuspendLifecycle();
    stage.catalogue = GameObject::Create("Catalogue", stage.managers->transform())->AddComponent<ResourcesManager>();
    scene.ResumeLifecycle();
    stage.player = GameObject::Create("Player", stage.managers->transform())->AddComponent<Player>();
    return stage;
}

struct Turntable {
    platform::Transform* rotation = nullptr;
    platform::GameObject* platform = nullptr;
    BackGround* scenery = nullptr;
    platform::GameObject* container = nullptr;
};

// "Rotation" with its "platform" (the scenery's, under the managers) and the "carContainer", both
// handed to the game.
inline Turntable BuildTurntable(const GameStage& stage) {
    using platform::GameObject;
    Turntable table;
    table.rotation = GameObject::Create("Rotation")->transform();
    table.platform = GameObject::Create("platform", table.rotation);
    table.scenery = GameObject::Create("Scenery", stage.managers->transform())->AddComponent<BackGround>();
    table.scenery->platform = table.platform;
    stage.game->backGround = table.scenery;
    table.container = GameObject::Create("carContainer", table.rotation);
    stage.game->carContainer = table.container;
    return table;
}

// A "Car" in the container, standing on the map.
inline DestructibleCar* PlaceCar(const GameStage& stage, platform::GameObject* container) {
    DestructibleCar* car = platform::GameObject::Create("Car", container->transform())->AddComponent<DestructibleCar>();
    stage.map->car = car;
    return car;
}

}  // namespace Tavrin
