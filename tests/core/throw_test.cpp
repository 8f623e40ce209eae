// Thrown weapons and the explosive crate: a throw per attackSpeed while the finger is on the car, the jump arc that turns
// into a physical body when it ends or touches something, the first contact that alone damages
// (a valid part, paid in coins), blades that stick (and leave with their part, or pop off a part
// they may not damage) against objects that drop, and the grenade's explosion sound; the crate that falls, and once set off damages each part in
// its radius once, wheels spared.
#include <algorithm>
#include <cmath>

#include "ProjectileStage.h"

#include "core/Cam.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DetachableObject.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/input/PanGesture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "weapons/ThrowProjectile.h"
#include "weapons/ThrowWeapon.h"
#include "weapons/TntBehaviour.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

class ThrowTest : public ProjectileStage {
protected:
    void SetUp() override {
        ProjectileStage::SetUp();
        // The lens stands at the origin looking along +Z, like the weapon.
        GameObject* rig = GameObject::Create("Camera", stage.managers->transform());
        lens = GameObject::Create("Lens", rig->transform())->AddComponent<Camera>();
        rig->AddComponent<Cam>()->qxCamera = lens;
        // Coins: a priced car with a coin template, so that a counted hit pays.
        GameObject* coin = GameObject::Create("Coin", stage.managers->transform());
        coin->SetActive(false);
        stage.catalogue->coin = coin;
        car->price = 6000;
        car->CAR_ROTATION_SPEED = 0.0f;  // the parts stay where the finger put the throw
        // The kit's sound player, to hear the grenade.
        scene.SuspendLifecycle();
        GameObject* kitObject = GameObject::Create("Mosskit");
        auto* kit = kitObject->AddComponent<Mosskit::QXManager>();
        kit->qxConfig = std::make_shared<Mosskit::QXConfig>();
        kit->qxConfig->SoundEffect = true;
        GameObject::Create("Data", kitObject->transform())->AddComponent<Mosskit::QXDataManager>();
        sound = GameObject::Create("Sound", kitObject->transform())->AddComponent<Mosskit::SoundManager>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(kitObject);
        // Templates live under an inactive shelf, as loaded prefabs do.
        shelf = GameObject::Create("Shelf");
        shelf->SetActive(false);
    }

    // A thrown object template: a kinematic body without gravity, a small box, a "Skin".
    ThrowProjectile* Thrown(const std::string& name, bool penetrate, bool alwaysHit) {
        GameObject* o = GameObject::Create(name, shelf->transform());
        o->layer = 8;
        auto* body = o->AddComponent<Rigidbody>();
        body->useGravity = false;
        body->isKinematic = true;
        o->AddComponent<BoxCollider>()->size = Vector3(0.05f, 0.05f, 0.2f);
        GameObject::Create("Skin", o->transform());
        auto* p = o->AddComponent<ThrowProjectile>();
        p->penetrate = penetrate;
        p->alwaysHit = alwaysHit;
        p->destroySkin = !penetrate;
        p->damage = 5;
        p->delay = 0.4f;
        p->curvePower = 0.3f;
        p->_rb = body;
        return p;
    }

    // The held thrower at the origin: "Weapon" (the hand) first, then its template.
    ThrowWeapon* MakeThrower(ThrowProjectile* projectile, std::vector<T> target = {T::All}) {
        scene.SuspendLifecycle();
        GameObject* root = GameObject::Create("Thrower");
        GameObject::Create("Weapon", root->transform());
        auto* w = root->AddComponent<ThrowWeapon>();
        w->fixID = "throw";
        w->nbMaxMunition = 100;
        w->damage = 30;
        w->attackSpeed = 1.0f;
        w->target = std::move(target);
        w->pfProjectile = projectile;
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(root);
        stage.player->weapon = w;
        return w;
    }

    void TouchAt(const Vector3& world, PointerEvent::Type type = PointerEvent::Type::Down) {
        Vector3 s = lens->WorldToScreenPoint(world);
        Input::QueueEvent({type, Vector2(s.x, s.y), 0});
    }

    Camera* lens = nullptr;
    Mosskit::SoundManager* sound = nullptr;
    GameObject* shelf = nullptr;
};

TEST_F(ThrowTest, AHeldFingerThrowsOncePerAttackSpeedAndTheHandIsEmptyJustAfter) {
    Part("Door", T::Door, Vector3(0, 0.5f, 4));
    ThrowWeapon* thrower = MakeThrower(Thrown("Knife", true, false));
    ASSERT_TRUE(thrower->CanFire());
    ASSERT_TRUE(thrower->weaponSkin);
    TouchAt(Vector3(0, 0.5f, 4));
    std::vector<int> throwFrames;
    std::vector<bool> handAfter;
    for (int frame = 0; frame < 90; ++frame) {
        int before = thrower->throws();
        Frames(1);
        if (thrower->throws() > before) throwFrames.push_back(frame);
        handAfter.push_back(thrower->weaponSkin->activeSelf());
    }
    ASSERT_EQ(throwFrames.size(), 3u);
    EXPECT_EQ(throwFrames[0], 0);
    // One second apart, the frame the cooldown runs out (30 frames, or 31 when rounding leaves a
    // sliver of it), never two in a frame.
    EXPECT_NEAR(throwFrames[1] - throwFrames[0], 30, 1);
    EXPECT_NEAR(throwFrames[2] - throwFrames[1], 30, 1);
    EXPECT_EQ(thrower->ammunition, 150 - 3);
    EXPECT_NE(sound->GetEffectAudioSource("Woosh" + std::to_string(thrower->GetInstanceID())), nullptr);
    // Empty right after the throw, back in the hand once the cooldown is nearly over.
    EXPECT_FALSE(handAfter[throwFrames[1] + 1]);
    EXPECT_TRUE(handAfter[throwFrames[1] - 1]);
    auto fired = Events("projectile_fired");
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0]["thrown"], true);
    EXPECT_NEAR(fired[0]["target"][2].get<float>(), 4.0f - 0.025f, 0.01f);  // the door's face under the finger
    // Lifting the finger stops it.
    TouchAt(Vector3(0, 0.5f, 4), PointerEvent::Type::Up);
    Frames(60);
    EXPECT_EQ(thrower->throws(), 3);
}

TEST_F(ThrowTest, TheArcRisesAboveTheLineAndBecomesAPhysicalBodyAtItsEndOrFirstTouch) {
    struct Case {
        const char* name;
        bool onPart;  // else the finger is on the empty sky
    };
    for (const Case& c : {Case{"touches the door", true}, Case{"ends in the air", false}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        DestructibleElement* door = Part("Door", T::Door, Vector3(0, 0.5f, 4));
        if (!c.onPart) door->gameObject()->SetActive(false);
        car->SetHealthPoints();
        ThrowWeapon* thrower = MakeThrower(Thrown("Knife", true, false));
        TouchAt(c.onPart ? Vector3(0, 0.5f, 4) : Vector3(0, 3, 10));
        Frames(1);
        TouchAt(Vector3(0, 0, 4), PointerEvent::Type::Up);
        Ref<ThrowProjectile> knife = thrower->lastThrown();
        ASSERT_TRUE(knife);
        Rigidbody* body = knife->GetComponent<Rigidbody>();
        const Vector3 start = knife->pos;
        auto fired = Events("projectile_fired");
        ASSERT_EQ(fired.size(), 1u);
        const Vector3 target(
            fired[0]["target"][0].get<float>(), fired[0]["target"][1].get<float>(), fired[0]["target"][2].get<float>());
        // Halfway through the flight it is above the straight line, and still kinematic.
        Frames(6);
        ASSERT_TRUE(knife);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_TRUE(knife->outcome().empty());
        const Vector3 p = knife->transform()->position();
        const float along = Vector3::Dot(p - start, (target - start).normalized()) / (target - start).magnitude();
        const Vector3 onLine = start + (target - start) * along;
        EXPECT_GT(p.y - onLine.y, 0.1f);
        Frames(15);
        ASSERT_TRUE(knife);
        if (c.onPart) {
            EXPECT_TRUE(knife->_used);
            EXPECT_EQ(knife->outcome(), "stuck");
            EXPECT_EQ(Count("projectile_contact"), 1);
        } else {
            // Over and nothing touched: a falling body now, with gravity, moving on.
            EXPECT_FALSE(knife->_used);
            EXPECT_FALSE(body->isKinematic);
            EXPECT_TRUE(body->useGravity);
            EXPECT_GT(body->velocity().magnitude(), 0.5f);
            EXPECT_EQ(Count("projectile_contact"), 0);
        }
        Object::DestroyImmediate(thrower->gameObject());
        Object::DestroyImmediate(knife->gameObject());
        Object::DestroyImmediate(door->gameObject());
        scene.EndOfFrame();
    }
}

TEST_F(ThrowTest, OnlyTheFirstContactDamagesAndDecidesWhereTheObjectEnds) {
    struct Case {
        const char* name;
        bool penetrate;
        bool alwaysHit;
        bool grenadeName;
        std::vector<T> target;
        bool onPart;  // else the finger is on the platform beside the car
        bool damaged;
        const char* outcome;
        bool explosionHeard;
    };
    const std::vector<Case> cases = {
        {"knife in a door", true, false, false, {T::All}, true, true, "stuck", false},
        {"knife on a part it refuses", true, false, false, {T::Wheel}, true, false, "popped", false},
        {"knife on the platform", true, false, false, {T::All}, false, false, "stuck", false},
        {"grenade on a door", false, true, true, {T::All}, true, true, "dropped", true},
        {"grenade on a part it refuses, always hit", false, true, true, {T::Wheel}, true, false, "dropped", true},
        {"grenade-named, no always hit, refused", false, false, true, {T::Wheel}, true, false, "dropped", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        DestructibleElement* door = Part("Door", T::Door, Vector3(0, 0.5f, 4));
        const int full = door->GetRemainingHp();
        ThrowProjectile* shape = Thrown(c.grenadeName ? "Grenade" : "Knife", c.penetrate, c.alwaysHit);
        ThrowWeapon* thrower = MakeThrower(shape, c.target);
        // A weapon on offer from the start makes the door count towards the car's worth.
        thrower->unlockLevel = -1;
        stage.catalogue->weapons = {thrower};
        car->SetHealthPoints();
        const Vector3 aim = c.onPart ? Vector3(0, 0.5f, 4) : Vector3(2.5f, -0.5f, 8);
        TouchAt(aim);
        Frames(1);
        TouchAt(aim, PointerEvent::Type::Up);
        Ref<ThrowProjectile> thrown = thrower->lastThrown();
        ASSERT_TRUE(thrown);
        const int id = thrown->GetInstanceID();
        for (int i = 0; i < 60 && thrown && thrown->outcome().empty(); ++i) Frames(1);
        Frames(10);  // the stick tween and what follows it
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->outcome(), c.outcome);
        EXPECT_EQ(full - door->GetRemainingHp(), c.damaged ? 30 : 0);
        EXPECT_EQ(Count("coins") > 0, c.damaged);
        EXPECT_EQ(Count("projectile_contact"), 1);
        EXPECT_EQ(sound->GetEffectAudioSource("Explosion" + std::to_string(id)) != nullptr, c.explosionHeard);
        const std::string outcome = c.outcome;
        if (outcome == "stuck" && c.onPart) {
            EXPECT_EQ(thrown->transform()->parent(), door->transform());
            DetachableObject* leaving = thrown->GetComponent<DetachableObject>();
            ASSERT_NE(leaving, nullptr);
            EXPECT_EQ(leaving->destructibleElement(), door);
            // The door gives way: the knife falls with it, solid again.
            door->ImpactPoint(door->GetRemainingHp());
            Frames(30);
            ASSERT_TRUE(thrown);
            EXPECT_TRUE(leaving->isFall());
            EXPECT_FALSE(thrown->GetComponent<Collider>()->isTrigger);
        }
        if (outcome == "stuck" && !c.onPart) {
            EXPECT_EQ(thrown->transform()->parent(), stage.game->GetRotationContainer());
            EXPECT_TRUE(thrown->GetComponent<Rigidbody>()->isKinematic);
        }
        if (outcome == "popped" || outcome == "dropped") {
            EXPECT_NE(thrown->GetComponent<DestroyedPart>(), nullptr);
            EXPECT_FALSE(thrown->GetComponent<Rigidbody>()->isKinematic);
            EXPECT_FALSE(thrown->GetComponent<Collider>()->isTrigger);
        }
        if (outcome == "dropped") {
            EXPECT_EQ(thrown->transform()->parent(), stage.game->GetRotationContainer());
            // The grenade's body goes at its impact, and only then.
            EXPECT_EQ(thrown->_skin.get() == nullptr, c.explosionHeard);
        }
        // Later contacts change nothing; the pivot the arc flew in is gone.
        Frames(30);
        if (outcome != "stuck" || !c.onPart) { EXPECT_EQ(full - door->GetRemainingHp(), c.damaged ? 30 : 0); }
        EXPECT_EQ(stage.game->trash->Find("Throw Pivot"), nullptr);
        Object::DestroyImmediate(thrower->gameObject());
        if (thrown) Object::DestroyImmediate(thrown->gameObject());
        Object::DestroyImmediate(door->gameObject());
        scene.EndOfFrame();
    }
}

TEST_F(ThrowTest, APartInTheWayOfTheArcIsItsFirstContact) {
    // The finger is on the door; a slab hangs over the middle of the way, above the touch ray
    // (y 0.25 there) but across the arc (0.3 higher).
    DestructibleElement* door = Part("Door", T::Door, Vector3(0, 0.5f, 4));
    DestructibleElement* slab = Part("Roof", T::Roof, Vector3(0, 0.55f, 2), Vector3(2, 0.1f, 0.6f));
    const int doorHp = door->GetRemainingHp(), slabHp = slab->GetRemainingHp();
    ThrowWeapon* thrower = MakeThrower(Thrown("Knife", true, false));
    TouchAt(Vector3(0, 0.5f, 4));
    Frames(1);
    TouchAt(Vector3(0, 0.5f, 4), PointerEvent::Type::Up);
    Ref<ThrowProjectile> knife = thrower->lastThrown();
    Frames(30);
    ASSERT_TRUE(knife);
    auto contacts = Events("projectile_contact");
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0]["part"], "Roof");
    EXPECT_EQ(slabHp - slab->GetRemainingHp(), 30);
    EXPECT_EQ(door->GetRemainingHp(), doorHp);
    EXPECT_EQ(knife->transform()->parent(), slab->transform());
    EXPECT_LT(knife->transform()->position().z, 3.0f);
}

TEST_F(ThrowTest, TheArcLeansWithTheWeaponAndWithInvertCurveAboutHalfTheThrowsLeanTheOtherWay) {
    Part("Door", T::Door, Vector3(0, 0.5f, 4));
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "invertCurve" : "plain");
        ThrowProjectile* shape = Thrown("Knife", true, false);
        shape->invertCurve = invert;
        ThrowWeapon* thrower = MakeThrower(shape);
        thrower->transform()->SetEulerAngles(Vector3(0, 10, 0));
        PanGesture gesture;
        const Vector3 s = lens->WorldToScreenPoint(Vector3(0, 0.5f, 4));
        gesture.HandlePointer({PointerEvent::Type::Down, Vector2(s.x, s.y), 0});
        int leaning = 0, inverted = 0;
        for (int i = 0; i < 40; ++i) {
            thrower->_cooldown = 0.0f;
            thrower->Shoot(gesture);
            ThrowProjectile* knife = thrower->lastThrown();
            ASSERT_NE(knife, nullptr);
            const float yaw = knife->transform()->parent()->eulerAngles().y;
            if (std::abs(yaw - 10.0f) < 0.1f)
                ++leaning;
            else if (std::abs(yaw - 350.0f) < 0.1f)
                ++inverted;
            Object::DestroyImmediate(knife->transform()->parent()->gameObject());
        }
        EXPECT_EQ(leaning + inverted, 40);
        if (invert) {
            EXPECT_GE(inverted, 12);
            EXPECT_LE(inverted, 28);
        } else {
            EXPECT_EQ(inverted, 0);
        }
        Object::DestroyImmediate(thrower->gameObject());
    }
}

TEST_F(ThrowTest, AThrowThatMissesEverythingStillSpendsFliesFarAlongTheTouchRayAndGoesWithItsLifeTime) {
    ThrowProjectile* shape = Thrown("Grenade", false, true);
    shape->lifeTime = 0.5f;
    ThrowWeapon* thrower = MakeThrower(shape);
    TouchAt(Vector3(0, 10, 10));
    Frames(1);
    TouchAt(Vector3(0, 10, 10), PointerEvent::Type::Up);
    EXPECT_EQ(thrower->ammunition, 149);
    auto fired = Events("projectile_fired");
    ASSERT_EQ(fired.size(), 1u);
    const Vector3 target(
        fired[0]["target"][0].get<float>(), fired[0]["target"][1].get<float>(), fired[0]["target"][2].get<float>());
    EXPECT_NEAR(target.magnitude(), 100.0f, 0.01f);
    EXPECT_NEAR(Vector3::Angle(target, Vector3(0, 10, 10)), 0.0f, 0.5f);
    Ref<ThrowProjectile> grenade = thrower->lastThrown();
    ASSERT_TRUE(grenade);
    Ref<GameObject> pivot = grenade->transform()->parent()->gameObject();
    EXPECT_EQ(pivot->name, "Throw Pivot");
    // Still in the air when its life runs out: it goes, and the pivot it flew in with it.
    Frames(16);
    EXPECT_FALSE(grenade);
    EXPECT_FALSE(pivot);
    EXPECT_EQ(Count("projectile_contact"), 0);
}

TEST_F(ThrowTest, ABrokenTemplateIsReportedAndNeverThrows) {
    std::vector<std::string> logged;
    int id = Debug::AddListener([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) logged.emplace_back(m);
    });
    ThrowProjectile* noSkin = Thrown("Knife", true, false);
    Object::DestroyImmediate(noSkin->transform()->Find("Skin")->gameObject());
    ThrowWeapon* thrower = MakeThrower(noSkin);
    TouchAt(Vector3(0, 0.5f, 4));
    Frames(5);
    Debug::RemoveListener(id);
    EXPECT_FALSE(thrower->CanFire());
    EXPECT_EQ(thrower->throws(), 0);
    EXPECT_EQ(thrower->ammunition, 150);
    bool named = false;
    for (const auto& m : logged) named = named || (m.find("Skin") != std::string::npos && m.find("Thrower") != std::string::npos);
    EXPECT_TRUE(named);
}

class TntTest : public ProjectileStage {
protected:
    TntBehaviour* Crate(const Vector3& at, int damage, float speed) {
        GameObject* o = GameObject::Create("Tnt");
        o->transform()->SetPosition(at);
        auto* body = o->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        auto* box = o->AddComponent<BoxCollider>();
        box->size = Vector3(0.4f, 0.4f, 0.4f);
        box->isTrigger = true;
        auto* tnt = o->AddComponent<TntBehaviour>();
        tnt->damage = damage;
        tnt->speed = speed;
        return tnt;
    }
};

TEST_F(TntTest, TheBlastHitsEachPartInItsRadiusOnceAndSparesWheelsAndWhatLiesBeyond) {
    // The crate hangs at (0, 2, 0); each part is a 0.2 m box whose nearest face is at the distance shown.
    const Vector3 c(0, 2, 0);
    const Vector3 small(0.2f, 0.2f, 0.2f);
    DestructibleElement* inside = Part("Door", T::Door, c + Vector3(3.0f, 0, 0), small);  // 2.9 m
    DestructibleElement* outside = Part("Hood", T::Hood, c + Vector3(-3.2f, 0, 0), small);  // 3.1 m
    DestructibleElement* wheel = Part("Wheel", T::Wheel, c + Vector3(0, 0, 1.5f), small);
    DestructibleElement* roof = Part("Roof", T::Roof, c + Vector3(0, 1.0f, 0), small);
    auto* second = roof->gameObject()->AddComponent<BoxCollider>();  // a part of two colliders
    second->size = small;
    second->center = Vector3(0.3f, 0, 0);
    car->price = 6000;
    // A weapon on offer from the start (never woken) makes the parts count towards the car's worth.
    scene.SuspendLifecycle();
    auto* offered = GameObject::Create("Offered")->AddComponent<ThrowWeapon>();
    scene.ResumeLifecycle();
    offered->gameObject()->SetActive(false);
    offered->unlockLevel = -1;
    stage.catalogue->weapons = {offered};
    GameObject* coin = GameObject::Create("Coin", stage.managers->transform());
    coin->SetActive(false);
    stage.catalogue->coin = coin;
    car->SetHealthPoints();
    GameObject* fx = GameObject::Create("Boom");
    fx->SetActive(false);
    const int hp[] = {inside->GetRemainingHp(), outside->GetRemainingHp(), wheel->GetRemainingHp(), roof->GetRemainingHp()};
    ASSERT_GT(hp[0], 25);
    ASSERT_GT(hp[3], 25);

    // On the first level the crate's 51 becomes 25 per part.
    TntBehaviour* tnt = Crate(c, 51, 0.0f);
    tnt->fxExplode = fx;
    Frames(1);
    Ref<TntBehaviour> crate = tnt;
    crate->Explode();
    EXPECT_EQ(hp[0] - inside->GetRemainingHp(), 25);
    EXPECT_EQ(outside->GetRemainingHp(), hp[1]);
    EXPECT_EQ(wheel->GetRemainingHp(), hp[2]);
    EXPECT_EQ(hp[3] - roof->GetRemainingHp(), 25);
    EXPECT_GT(Count("coins"), 0);
    auto blasts = Events("explosion");
    ASSERT_EQ(blasts.size(), 1u);
    std::vector<std::string> reached;
    for (const auto& p : blasts[0]["parts"]) {
        reached.push_back(p["part"]);
        EXPECT_EQ(p["damage"], 25);
    }
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<std::string>{"Door", "Roof"}));
    // Its effect stays in the trash container; a second blast is not possible; the crate goes.
    ASSERT_EQ(stage.game->trash->childCount(), 1);
    EXPECT_EQ(stage.game->trash->GetChild(0)->position(), c);
    EXPECT_TRUE(stage.game->trash->GetChild(0)->gameObject()->activeSelf());
    crate->Explode();
    EXPECT_EQ(hp[0] - inside->GetRemainingHp(), 25);
    EXPECT_EQ(Count("explosion"), 1);
    ASSERT_TRUE(crate);
    Frames(4);
    EXPECT_FALSE(crate);
}

TEST_F(TntTest, LaterLevelsKeepTheFullDamageAndTheCrateFallsUntilTheGround) {
    stage.data->NextLevel();
    ASSERT_GT(stage.data->GetLevel(), 1);
    DestructibleElement* door = Part("Door", T::Door, Vector3(20, 0, 1), Vector3(0.2f, 0.2f, 0.2f));
    const int hp = door->GetRemainingHp();
    // Beside the platform, above the ground's top (y = -1).
    Ref<TntBehaviour> crate = Crate(Vector3(20, 0, 0), 30, 10.0f);
    Frames(1);
    crate->Explode();
    EXPECT_EQ(hp - door->GetRemainingHp(), std::min(30, hp));
    Object::DestroyImmediate(door->gameObject());

    // 10 m/s for three frames: a metre lower, still above the ground.
    Ref<TntBehaviour> falling = Crate(Vector3(20, 1, 0), 30, 10.0f);
    Frames(3);
    ASSERT_TRUE(falling);
    EXPECT_NEAR(falling->transform()->position().y, 0.0f, 0.05f);
    Frames(5);
    EXPECT_FALSE(falling);
}

TEST_F(TntTest, ATouchBeginningOnACrateSetsItOffAndATouchBesideItDoesNot) {
    DestructibleElement* door = Part("Door", T::Door, Vector3(0, 2, 9), Vector3(0.2f, 0.2f, 0.2f));
    const int hp = door->GetRemainingHp();
    GameObject* rig = GameObject::Create("Camera", stage.managers->transform());
    auto* cam = rig->AddComponent<Cam>();
    cam->qxCamera = GameObject::Create("Lens", rig->transform())->AddComponent<Camera>();
    // The crate hangs straight ahead of the lens, which looks along +Z from the origin.
    Ref<TntBehaviour> crate = Crate(Vector3(0, 0, 8), 30, 0.0f);
    Frames(1);
    const Vector3 onCrate = cam->qxCamera->WorldToScreenPoint(Vector3(0, 0, 8));
    const Vector2 beside(onCrate.x + 200.0f, onCrate.y);
    for (const Vector2& at : {beside, Vector2(onCrate.x, onCrate.y)}) {
        Input::QueueEvent({PointerEvent::Type::Down, at, 0});
        Frames(1);
        Input::QueueEvent({PointerEvent::Type::Up, at, 0});
        Frames(1);
    }
    EXPECT_EQ(Count("explosion"), 1);
    EXPECT_LT(door->GetRemainingHp(), hp);
    EXPECT_FALSE(stage.player->SearchTnt(Vector2(onCrate.x, onCrate.y)));  // spent: no second blast
}

}  // namespace Tavrin
