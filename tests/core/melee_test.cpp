// The striking family, from the shipped templates: strike cadence under a held finger and what a
// strike spends (a weapon without a magazine, unlimited ammunition, the hammer's exception), the
// swing onto a roof and onto a door, touches that miss, and a template without a model.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WeaponStage.h"

#include "weapons/MeleWeapons.h"
#include "weapons/WeaponAtRest.h"
#include "weapons/WeaponSwing.h"

namespace Tavrin {
using namespace platform;

class MeleeTest : public WeaponStageTest {
protected:
    void SetUp() override {
        BuildStage({.seed = 3});
        hitFx = GameObject::Create("HitFx", stage.managers->transform());
        hitFx->SetActive(false);
        stage.catalogue->meleHitFX = hitFx;
        door = Part("Door", T::Door, Vector3(0, 1, 0), Vector3(1.5f, 0.8f, 0.1f));
        roof = Part("Roof", T::Roof, Vector3(0, 2, 1), Vector3(1.5f, 0.1f, 1.5f));
        game->state = Game::States::Playing;
    }
    // The shipped template `path` under the player, held; `setUp` runs before its creation step.
    MeleWeapons* MakeWeapon(const std::string& path, const std::function<void(MeleWeapons&)>& setUp = nullptr) {
        return HoldFromTemplate<MeleWeapons>(path, "", [&](MeleWeapons& weapon, const MeleWeapons& authored) {
            CopyRecord(weapon, authored);
            weapon.weaponStrengthAnimation = authored.weaponStrengthAnimation;
            weapon.weaponHeight = authored.weaponHeight;
            weapon.weaponY = authored.weaponY;
            weapon.unlockSprite = authored.unlockSprite;
            weapon.target = {T::Door, T::Roof};
            if (setUp) setUp(weapon);
        });
    }
    void StrikeAt(MeleWeapons* weapon, const Vector3& world) {
        PanGesture gesture = TouchAt(ScreenOf(world));
        weapon->Hit(gesture);
    }
    int Strikes() const { return Count("strike"); }

    GameObject* hitFx = nullptr;
    DestructibleElement* door = nullptr;
    DestructibleElement* roof = nullptr;
};

TEST_F(MeleeTest, CreationHidesTheModelFindsThePainterAndStandsAtTheCamera) {
    for (const char* path : {"Weapons/Weapon1", "Weapons/Weapon7", "Weapons/Weapon10", "Weapons/Weapon18", "WeaponsV2/Weapon2"}) {
        SCOPED_TRACE(path);
        MeleWeapons* weapon = MakeWeapon(path);
        ASSERT_NE(weapon, nullptr);
        ASSERT_TRUE(weapon->weaponSkin);
        EXPECT_EQ(weapon->weaponSkin->transform()->parent(), weapon->_weapon->transform());
        EXPECT_FALSE(weapon->weaponSkin->activeSelf());
        EXPECT_TRUE(weapon->hitPainter);
        EXPECT_LT(Vector3::Distance(weapon->transform()->position(), lens->transform()->position()), 1e-4f);
        EXPECT_TRUE(weapon->TemplateProblems().empty());
        Object::DestroyImmediate(weapon->gameObject());
    }
}

// A held finger strikes once per cooldown; what each strike spends.
TEST_F(MeleeTest, AHeldFingerStrikesAtTheRateAndSpendsByTheRules) {
    struct Case {
        const char* id;
        int magazine;  // authored: ×1.5 on creation
        bool infinite;
        int strikes;  // in 30 frames on the door
        int left;
    };
    const Case cases[] = {
        {"1", 20, false, 10, 20}, {"1", 4, false, 6, 0}, {"1", 4, true, 10, 6},
        {"7", 4, true, 6, 0},  // the hammer spends even so
        {"1", 0, false, 10, -10},  // no magazine: strikes forever, the counter goes below zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " magazine " + std::to_string(c.magazine) + (c.infinite ? " infinite" : ""));
        Utils::INFINITE_AMO = c.infinite;
        MeleWeapons* weapon = MakeWeapon("Weapons/Weapon1", [&](MeleWeapons& w) {
            w.fixID = c.id;
            w.nbMaxMunition = c.magazine;
            w.attackSpeed = 0.1f;
        });
        ASSERT_NE(weapon, nullptr);
        const int before = Strikes();
        const int hitsBefore = car->hits();
        Input::QueueEvent({PointerEvent::Type::Down, ScreenOf(Vector3(0, 1, -0.05f)), 0});
        Frames(30);
        EXPECT_EQ(Strikes() - before, c.strikes);
        EXPECT_EQ(car->hits() - hitsBefore, c.strikes);
        EXPECT_EQ(weapon->ammunition, c.left);
        if (c.magazine == 0) { EXPECT_FLOAT_EQ(weapon->GetMunitionsPercentage(), 1.0f); }
        Input::QueueEvent({PointerEvent::Type::Up, ScreenOf(Vector3(0, 1, -0.05f)), 0});
        Frames(12);  // the last swing ends
        Object::DestroyImmediate(weapon->gameObject());
    }
}

// The copy swings on a pivot: from upright to flat onto a roof, sideways onto a door; the hit
// effect stands just above the point; the pivot goes when the swing ends.
TEST_F(MeleeTest, TheSwingFollowsTheStruckSurface) {
    MeleWeapons* weapon = MakeWeapon("Weapons/Weapon7");
    ASSERT_NE(weapon, nullptr);
    struct Case {
        const char* name;
        Vector3 point;
        bool top;
    };
    for (const Case& c : {Case{"roof", Vector3(0.2f, 2.05f, 1.2f), true}, Case{"door", Vector3(0.3f, 1.1f, -0.05f), false}}) {
        SCOPED_TRACE(c.name);
        weapon->_cooldown = 0.0f;
        const int effects = game->transform()->childCount();
        StrikeAt(weapon, c.point);
        EXPECT_FLOAT_EQ(weapon->_cooldown, weapon->attackSpeed);
        Transform* pivot = weapon->transform()->Find("Swing");
        ASSERT_NE(pivot, nullptr);
        ASSERT_EQ(pivot->childCount(), 1);
        EXPECT_TRUE(pivot->GetChild(0)->gameObject()->activeSelf());
        EXPECT_LT(pivot->GetChild(0)->localPosition().magnitude(), 1e-5f);
        const MeleWeapons::Swing expected = weapon->SwingGeometry(c.top, c.point);
        EXPECT_LT(Vector3::Distance(pivot->position(), expected.pivot), 1e-3f);
        EXPECT_LT(
            Quaternion::Angle(pivot->localRotation(), Quaternion::Euler(c.top ? Vector3(90, 0, 0) : Vector3(0, 0, 90))), 0.1f);
        ASSERT_EQ(game->transform()->childCount(), effects + 1);
        EXPECT_LT(Vector3::Distance(game->transform()->GetChild(effects)->position(), c.point + Vector3(0, 0.1f, 0)), 1e-3f);
        Ref<Transform> pivotRef = pivot;
        Frames(8);
        ASSERT_TRUE(pivotRef);
        EXPECT_LT(
            Quaternion::Angle(pivot->localRotation(), Quaternion::Euler(c.top ? Vector3(0, 0, 0) : Vector3(0, -40, 90))), 5.0f);
        Frames(3);
        EXPECT_FALSE(pivotRef) << "gone with the swing";
    }
    // The door's pivot: sideways by weaponHeight, one metre on, down by weaponY.
    const MeleWeapons::Swing upright = weapon->SwingGeometry(false, Vector3(1, 2, 3));
    EXPECT_LT(Vector3::Distance(upright.pivot, Vector3(1 + weapon->weaponHeight, 2 - weapon->weaponY, 4)), 1e-5f);
}

// The copy in hand steps aside while the swung copy is the weapon, and once the level is no
// level is won; it never shows together with a swing.
TEST_F(MeleeTest, TheCopyInHandHidesDuringASwingAndOutOfPlay) {
    MeleWeapons* weapon = MakeWeapon("Weapons/Weapon1");
    ASSERT_NE(weapon, nullptr);
    auto* rest = weapon->GetComponentInChildren<WeaponAtRest>(true);
    ASSERT_NE(rest, nullptr);
    Transform* model = rest->transform()->GetChild(0);
    Frames(1);
    EXPECT_TRUE(model->gameObject()->activeSelf());
    StrikeAt(weapon, Vector3(0.3f, 1.1f, -0.05f));
    ASSERT_NE(weapon->transform()->Find(WeaponSwing::PIVOT_NAME), nullptr);
    for (int frame = 0; frame < 30 && weapon->transform()->Find(WeaponSwing::PIVOT_NAME); ++frame) {
        Frames(1);
        if (weapon->transform()->Find(WeaponSwing::PIVOT_NAME)) { EXPECT_FALSE(model->gameObject()->activeSelf()) << frame; }
    }
    ASSERT_EQ(weapon->transform()->Find(WeaponSwing::PIVOT_NAME), nullptr);
    Frames(1);
    EXPECT_TRUE(model->gameObject()->activeSelf()) << "back in hand once the swing ends";
    game->state = Game::States::WillWinning;
    Frames(1);
    EXPECT_FALSE(model->gameObject()->activeSelf()) << "the level is won";
}

// A touch on nothing costs nothing and turns the weapon to the world origin; out of play, or with
// a template that has no model, nothing strikes.
TEST_F(MeleeTest, MissesAndBrokenWeaponsStrikeNothing) {
    MeleWeapons* weapon = MakeWeapon("Weapons/Weapon7");
    ASSERT_NE(weapon, nullptr);
    const int full = weapon->ammunition;
    PanGesture sky;
    sky.HandlePointer({PointerEvent::Type::Down, Vector2(5, 1275), 0});
    weapon->Hit(sky);
    const Vector3 towardsOrigin = (Vector3::zero() - weapon->transform()->position()).normalized();
    EXPECT_LT(Vector3::Distance(weapon->transform()->forward(), towardsOrigin), 1e-3f);
    game->state = Game::States::PickWeapon;
    StrikeAt(weapon, Vector3(0, 1, -0.05f));
    EXPECT_EQ(weapon->ammunition, full);
    EXPECT_EQ(Strikes(), 0);
    Object::DestroyImmediate(weapon->gameObject());

    game->state = Game::States::Playing;
    scene.SuspendLifecycle();
    GameObject* bare = GameObject::Create("Bare", holder->transform());
    GameObject::Create("Weapon", bare->transform());
    auto* broken = bare->AddComponent<MeleWeapons>();
    broken->target = {T::Door};
    scene.ResumeLifecycle();
    scene.ActivateHierarchy(bare);
    holder->weapon = broken;
    ASSERT_EQ(broken->TemplateProblems().size(), 1u);
    StrikeAt(broken, Vector3(0, 1, -0.05f));
    EXPECT_EQ(Strikes(), 0);
    EXPECT_EQ(car->hits(), 0);
}

}  // namespace Tavrin
