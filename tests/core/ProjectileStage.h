#pragma once
// A small firing range for the projectile families: the weapon stage on the level's turntable, a
// deck and a ground below it, box parts, and a cannon-like weapon to build.
#include <string>

#include "WeaponStage.h"

#include "platform/physics/SphereCollider.h"
#include "weapons/Projectile.h"

namespace Tavrin {

class ProjectileStage : public WeaponStageTest {
protected:
    void SetUp() override {
        BuildStage({.seed = 7, .lens = false, .turntable = true, .carStill = false});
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
        stage.game->state = Game::States::Playing;
    }

    // A box part of the car: `size` around `centre`, of the given type.
    DestructibleElement* Part(const std::string& name, DestructiblePartData::Type type, const platform::Vector3& centre,
        const platform::Vector3& size = platform::Vector3(2, 2, 0.05f)) {
        return WeaponStageTest::Part(name, type, centre, size, {.tough = false, .boxCollider = true});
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

    platform::GameObject* ground = nullptr;
};

}  // namespace Tavrin
