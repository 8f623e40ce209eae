#pragma once
// A small firing range for the projectile families: the game stage with its turntable, a ground
// below it, a car with box parts, and helpers to build a cannon-like weapon and step the loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameStage.h"

#include "core/Utils.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "platform/debug/Trace.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "weapons/Projectile.h"

namespace Tavrin {

class ProjectileStage : public ::testing::Test {
protected:
    static constexpr float FRAME = 1.0f / 30.0f;

    void SetUp() override {
        StartFresh(scene, loop, 7);
        platform::Input::Reset();
        platform::Physics::ResetSettings();
        platform::Resources::SetRoot(WY_TEST_RESOURCES);
        Utils::INFINITE_AMO = false;
        stage = BuildGameStage(scene);
        table = BuildTurntable(stage);
        platform::GameObject* trash = platform::GameObject::Create("Trash", stage.managers->transform());
        stage.game->trash = trash->transform();
        // The platform is a flat box the car stands on; the ground a wide one below it.
        auto* deck = table.platform->AddComponent<platform::BoxCollider>();
        deck->size = platform::Vector3(6, 0.2f, 6);
        table.platform->transform()->SetPosition(platform::Vector3(0, -0.6f, 8));
        ground = platform::GameObject::Create("Ground");
        ground->tag = "Ground";
        ground->layer = 10;
        ground->transform()->SetPosition(platform::Vector3(0, -1.5f, 8));
        ground->AddComponent<platform::BoxCollider>()->size = platform::Vector3(60, 1, 60);
        car = PlaceCar(stage, table.container);
        stage.game->state = Game::States::Playing;
        _trace = platform::Trace::AddListener([this](const nlohmann::json& e) { events.push_back(e); });
    }
    void TearDown() override {
        platform::Trace::RemoveListener(_trace);
        scene.Quit();
        platform::TweenManager::Clear();
        Utils::INFINITE_AMO = false;
        QXBehaviour::ClearRegistry();
        platform::Scene::SetActiveScene(nullptr);
        platform::Input::Reset();
    }

    // A box part of the car: `size` around `centre`, of the given type.
    DestructibleElement* Part(const std::string& name, DestructiblePartData::Type type, const platform::Vector3& centre,
                              const platform::Vector3& size = platform::Vector3(2, 2, 0.05f)) {
        scene.SuspendLifecycle();
        platform::GameObject* o = platform::GameObject::Create(name, car->transform());
        o->transform()->SetPosition(centre);
        o->AddComponent<DestructiblePartData>()->type = type;
        o->AddComponent<platform::BoxCollider>()->size = size;
        auto* element = o->AddComponent<DestructibleElement>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        element->Init();
        return element;
    }

    // A cannon-like weapon at the origin aiming along +Z: Weapon/Skin/Projectile (a ball with a
    // collider) and Weapon/ShootPoint half a metre ahead; it is the held weapon. The weapon is
    // configured by `setup` before it wakes.
    template <class W, class Setup>
    W* MakeWeapon(Setup setup, bool withShootPoint = true, bool withProjectile = true) {
        scene.SuspendLifecycle();
        platform::GameObject* root = platform::GameObject::Create("Launcher");
        platform::GameObject* model = platform::GameObject::Create("Weapon", root->transform());
        platform::GameObject* skin = platform::GameObject::Create("Skin", model->transform());
        if (withProjectile) {
            platform::GameObject* shot = platform::GameObject::Create("Projectile", skin->transform());
            shot->layer = 8;
            shot->transform()->SetLocalPosition(platform::Vector3(0, 0, 0.3f));
            shot->AddComponent<platform::SphereCollider>()->radius = 0.05f;
            shot->AddComponent<Projectile>();
        }
        if (withShootPoint) {
            platform::GameObject* muzzle = platform::GameObject::Create("ShootPoint", model->transform());
            muzzle->transform()->SetLocalPosition(platform::Vector3(0, 0, 0.5f));
        }
        auto* w = root->AddComponent<W>();
        w->fixID = "test";
        w->nbMaxMunition = 100;
        w->damage = 20;
        w->attackSpeed = 1.0f;
        w->projectilPower = 2500.0f;
        setup(*w);
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(root);
        stage.player->weapon = w;
        return w;
    }

    void Down() { platform::Input::QueueEvent({platform::PointerEvent::Type::Down, {360, 640}, 0}); }
    void Up() { platform::Input::QueueEvent({platform::PointerEvent::Type::Up, {360, 640}, 0}); }
    void Frames(int n, float dt = FRAME) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e["event"] == name;
        return n;
    }
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e["event"] == name) out.push_back(e);
        return out;
    }

    platform::Scene scene{"range"};
    platform::FrameLoop loop;
    GameStage stage;
    Turntable table;
    platform::GameObject* ground = nullptr;
    DestructibleCar* car = nullptr;
    std::vector<nlohmann::json> events;

private:
    int _trace = 0;
};

}  // namespace Tavrin
