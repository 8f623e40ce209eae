// The projectile family: muzzle cadence under a held finger, the first contact that decides
// everything (damage and coins on a valid part, then stick or bounce by surface), stuck projectiles
// leaving with their part, the ray gun's swell and vanish, a thin panel against the fastest shot,
// and a broken template that aims but never fires.
#include "ProjectileStage.h"

#include "destruction/DetachableObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/TweenManager.h"
#include "weapons/Canon.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileRaygun.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

class CanonTest : public ProjectileStage {};

TEST_F(CanonTest, AHeldTriggerFiresOncePerAttackSpeedAndTheShownProjectileReturnsJustBefore) {
    Canon* canon = MakeWeapon<Canon>([](Canon&) {});
    ASSERT_TRUE(canon->projectilModel);
    EXPECT_EQ(canon->projectilModel->name, "Projectil Model");
    EXPECT_FALSE(canon->projectilModel->activeSelf());
    EXPECT_EQ(canon->projectil->GetComponent<Collider>(), nullptr);  // the shown one is only a picture
    EXPECT_NE(canon->projectilModel->GetComponent<Collider>(), nullptr);

    Down();
    std::vector<int> shotFrames;
    std::vector<int> reappear;
    bool shown = true;
    for (int frame = 0; frame < 90; ++frame) {
        int before = canon->shots();
        Frames(1);
        if (canon->shots() > before) shotFrames.push_back(frame);
        bool now = canon->projectil->activeSelf();
        if (now && !shown) reappear.push_back(frame);
        shown = now;
    }
    // The first at once; then the counter falls on the frames that do not fire, so at 30 frames
    // a second a 1 s rate fires every 31st frame, never two in a frame.
    ASSERT_EQ(shotFrames.size(), 3u);
    EXPECT_EQ(shotFrames[0], 0);
    EXPECT_EQ(shotFrames[1] - shotFrames[0], 31);
    EXPECT_EQ(shotFrames[2] - shotFrames[1], 31);
    // Shown again about 0.1 s (3 or 4 frames) before each next shot.
    ASSERT_GE(reappear.size(), 2u);
    EXPECT_GE(shotFrames[1] - reappear[0], 3);
    EXPECT_LE(shotFrames[1] - reappear[0], 4);
    EXPECT_EQ(canon->ammunition, 150 - 3);
    EXPECT_EQ(Count("projectile_fired"), 3);
    EXPECT_TRUE(car->rotate);
    Up();
    Frames(1);
    EXPECT_FALSE(canon->_isShooting);
    EXPECT_FALSE(car->rotate);
    Frames(60);
    EXPECT_EQ(canon->shots(), 3);
}

TEST_F(CanonTest, TheFirstContactDecidesDamageAndWhereTheProjectileEnds) {
    struct Case {
        const char* name;
        bool stayOnCar;
        bool wallIsPart;  // else the shot flies down to the platform
        std::vector<T> target;  // what the weapon accepts
        bool damaged;
        const char* outcome;
        bool underTurntable;
    };
    const std::vector<Case> cases = {
        {"valid part, stays on car", true, true, {T::All}, true, "stuck", false},
        {"valid part, bounces", false, true, {T::All}, true, "bounced", true},
        {"part the weapon refuses", true, true, {T::Wheel}, false, "bounced", true},
        {"the platform", false, false, {T::All}, false, "stuck", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestructibleElement* door = Part("Door", T::Door, Vector3(0, 0.5f, 4));
        if (!c.wallIsPart) door->gameObject()->SetActive(false);
        Canon* canon = MakeWeapon<Canon>([&](Canon& w) {
            w.stayOnCar = c.stayOnCar;
            w.target = c.target;
        });
        if (!c.wallIsPart) canon->transform()->SetLocalEulerAngles(Vector3(4, 0, 0));  // down at the platform
        const int full = door->GetRemainingHp();
        Down();
        Frames(1);
        Up();
        Projectile* shot = canon->lastProjectile();
        ASSERT_NE(shot, nullptr);
        Ref<Projectile> ref = shot;
        for (int i = 0; i < 30 && ref && ref->outcome().empty(); ++i) Frames(1);
        ASSERT_TRUE(ref);
        EXPECT_TRUE(ref->used);
        EXPECT_EQ(ref->outcome(), c.outcome);
        EXPECT_EQ(door->GetRemainingHp() < full, c.damaged);
        if (c.damaged) { EXPECT_EQ(full - door->GetRemainingHp(), 20); }
        Transform* parent = ref->transform()->parent();
        if (std::string(c.outcome) == "stuck" && c.wallIsPart) { EXPECT_EQ(parent, door->transform()); }
        if (c.underTurntable) { EXPECT_EQ(parent, stage.game->GetRotationContainer()); }
        if (std::string(c.outcome) == "stuck") {
            EXPECT_TRUE(ref->GetComponent<Rigidbody>()->isKinematic);
            EXPECT_TRUE(ref->GetComponent<Collider>()->isTrigger);
        }
        Object::DestroyImmediate(canon->gameObject());
        Object::DestroyImmediate(ref->gameObject());
        Object::DestroyImmediate(door->gameObject());
        scene.EndOfFrame();
    }
    auto contacts = Events("projectile_contact");
    ASSERT_EQ(contacts.size(), cases.size());
    EXPECT_EQ(contacts[0]["part"], "Door");
    EXPECT_TRUE(contacts[3]["part"].is_null());
}

TEST_F(CanonTest, OnlyTheFirstContactCountsAndTheGroundTakesAProjectileWithoutDamage) {
    // The shot grazes a wheel the weapon refuses, then carries on into a body panel behind it.
    DestructibleElement* wheel = Part("Wheel", T::Wheel, Vector3(0, 0.5f, 3), Vector3(2, 2, 0.05f));
    DestructibleElement* body = Part("Body", T::Body, Vector3(0, 0.5f, 5), Vector3(4, 4, 0.05f));
    const int wheelHp = wheel->GetRemainingHp(), bodyHp = body->GetRemainingHp();
    Canon* canon = MakeWeapon<Canon>([](Canon& w) { w.target = {T::Body}; });
    Down();
    Frames(1);
    Up();
    Frames(60);
    EXPECT_EQ(wheel->GetRemainingHp(), wheelHp);
    EXPECT_EQ(body->GetRemainingHp(), bodyHp);
    EXPECT_EQ(Count("projectile_contact"), 1);

    // Straight down onto the ground, beside the platform: it sticks there, parked with the debris.
    Object::DestroyImmediate(wheel->gameObject());
    Object::DestroyImmediate(body->gameObject());
    canon->transform()->SetPosition(Vector3(20, 3, 8));
    canon->transform()->SetLocalEulerAngles(Vector3(25, 0, 0));
    canon->_shootPoint->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
    Frames(30);
    Down();
    Frames(1);
    Up();
    Ref<Projectile> shot = canon->lastProjectile();
    Frames(30);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->outcome(), "stuck");
    EXPECT_EQ(shot->transform()->parent(), stage.game->trash.get());
}

TEST_F(CanonTest, AStuckDetachableProjectileLeavesWithItsPartAndComesToRest) {
    DestructibleElement* door = Part("Door", T::Door, Vector3(0, 0.5f, 4));
    Canon* canon = MakeWeapon<Canon>([](Canon& w) {
        w.stayOnCar = true;
        w.damage = 1;
    });
    canon->projectilModel->GetComponent<Projectile>()->detachable = true;
    Down();
    Frames(1);
    Up();
    Ref<Projectile> shot = canon->lastProjectile();
    Frames(10);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->outcome(), "stuck");
    DetachableObject* leaving = shot->GetComponent<DetachableObject>();
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->destructibleElement(), door);
    EXPECT_FALSE(leaving->isFall());
    // The part loses its health: the projectile falls, solid again, and lands instead of sinking for ever.
    door->ImpactPoint(door->GetRemainingHp());
    Frames(120);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(leaving->isFall());
    EXPECT_FALSE(shot->GetComponent<Collider>()->isTrigger);
    EXPECT_GT(shot->transform()->position().y, -1.5f);
    EXPECT_EQ(Count("projectile_dropped"), 1);
}

TEST_F(CanonTest, ARaygunShotTakesEveryHitPointAndThePartSwellsThenVanishesInPointEightSeconds) {
    DestructibleElement* hood = Part("Hood", T::Hood, Vector3(0, 0.5f, 4));
    Canon* canon = MakeWeapon<Canon>([](Canon&) {});
    GameObject* model = canon->projectilModel.get();
    model->AddComponent<ProjectileRaygun>();
    model->GetComponent<Projectile>()->foceDestroy = true;
    const int before = car->currentHealthPoints();
    const int hp = hood->GetRemainingHp();
    Down();
    Frames(1);
    Up();
    Ref<Projectile> shot = canon->lastProjectile();
    float peak = 0.0f;
    int framesToZero = -1;
    for (int frame = 0; frame < 40; ++frame) {
        Frames(1);
        float s = hood->transform()->localScale().x;
        peak = std::max(peak, s);
        if (framesToZero < 0 && s < 1e-3f) framesToZero = frame;
    }
    EXPECT_EQ(hood->GetRemainingHp(), 0);
    EXPECT_EQ(before - car->currentHealthPoints(), hp);
    EXPECT_NEAR(peak, 1.2f, 0.02f);
    EXPECT_GT(framesToZero, 20);
    EXPECT_LE(framesToZero, 30);
    EXPECT_FALSE(shot);  // the projectile is gone
}

TEST_F(CanonTest, TheFastestShotStopsAtAThinPanelEvenAtALowFrameRate) {
    // Three centimetres of panel 12 m away, the energy gun's full force, five frames a second. The
    // car turns about the panel, as a part near the platform's centre does: a panel far from the
    // axis would swing a metre out of the shot's way between two frames.
    table.rotation->SetPosition(Vector3(0, 0, 12));
    DestructibleElement* panel = Part("SidePanel", T::SidePanel, Vector3(0, 0, 12), Vector3(1, 1, 0.03f));
    Canon* canon = MakeWeapon<Canon>([](Canon& w) { w.projectilPower = 3000.0f; });
    canon->projectilModel->GetComponent<SphereCollider>()->radius = 0.02f;
    const int hp = panel->GetRemainingHp();
    Down();
    Frames(1, 0.2f);
    Up();
    Ref<Projectile> shot = canon->lastProjectile();
    Frames(5, 0.2f);
    EXPECT_LT(panel->GetRemainingHp(), hp);
    ASSERT_TRUE(shot);
    EXPECT_LT(shot->transform()->position().z, 12.5f);
}

TEST_F(CanonTest, ATemplateMissingItsMuzzleOrWithNoForceIsReportedAndNeverFires) {
    struct Case {
        const char* name;
        bool muzzle, projectile;
        float rate, force;
        const char* says;
    };
    for (const Case& c : {Case{"no muzzle", false, true, 1.0f, 100.0f, "ShootPoint"},
             Case{"no projectile", true, false, 1.0f, 100.0f, "Projectile"},
             Case{"zero rate", true, true, 0.0f, 100.0f, "attackSpeed"},
             Case{"negative force", true, true, 1.0f, -5.0f, "projectilPower"}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> logged;
        int id = Debug::AddListener([&](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) logged.emplace_back(m);
        });
        Canon* canon = MakeWeapon<Canon>(
            [&](Canon& w) {
                w.attackSpeed = c.rate;
                w.projectilPower = c.force;
            },
            c.muzzle, c.projectile);
        Down();
        Frames(10);
        Up();
        Frames(1);
        Debug::RemoveListener(id);
        EXPECT_FALSE(canon->CanFire());
        EXPECT_EQ(canon->shots(), 0);
        bool named = false;
        for (const auto& m : logged)
            named = named || (m.find(c.says) != std::string::npos && m.find("Launcher") != std::string::npos);
        EXPECT_TRUE(named);
        Object::DestroyImmediate(canon->gameObject());
    }
}

}  // namespace Tavrin
