// The flamethrower, from its shipped template aimed at a door: rays at its rate, at most one a
// frame, while the trigger is held, the flame and the platform's steering flag following the
// trigger, the flame gone the frame after the last unit is spent, and a flamethrower that is not
// held leaving the platform alone.
#include <gtest/gtest.h>

#include <string>

#include "WeaponStage.h"

#include "weapons/FlameThrower.h"

namespace Tavrin {
using namespace platform;

class FlameTest : public WeaponStageTest {
protected:
    void SetUp() override {
        BuildStage({.seed = 9, .lens = false});
        door = Part("Door", T::Door, Vector3(0, 1, 0), Vector3(3, 2, 0.1f));
        std::string error;
        prefab = Resources::Load<Prefab>("Weapons/Weapon4", &error);
        ASSERT_TRUE(prefab) << error;
        game->state = Game::States::Playing;
    }
    // The whole template under the player, in front of the door with the nozzle on it.
    FlameThrower* MakeWeapon(bool held = true) {
        GameObject* copy = Object::Instantiate(prefab->root(), holder->transform());
        auto* weapon = copy ? copy->GetComponent<FlameThrower>() : nullptr;
        EXPECT_NE(weapon, nullptr);
        if (!weapon) return nullptr;
        copy->transform()->SetPositionAndRotation(Vector3(0, 1.6f, -5), Quaternion::identity());
        weapon->attackSpeed = 0.05f;
        weapon->target = {T::Door};
        if (held) holder->weapon = weapon;
        return weapon;
    }
    void Trigger(FlameThrower* weapon, PanGesture::State state) {
        PanGesture gesture;
        gesture.state = state;
        weapon->Hit(gesture);
    }
    std::vector<nlohmann::json> Burns() const { return Events("burn"); }

    DestructibleElement* door = nullptr;
};

// Ticks in a second of holding: the cooldown restarts at the rate when a tick fires and falls by
// the frame time, so a rate shorter than a frame still fires once a frame, never twice.
TEST_F(FlameTest, TicksAtTheRateAtMostOnceAFrameWithTheFlameAndTheSteeringFlag) {
    struct Case {
        float rate;
        size_t ticks;  // in 30 frames
    };
    for (const Case& c : {Case{0.01f, 30}, Case{0.05f, 15}, Case{0.1f, 10}}) {
        SCOPED_TRACE(c.rate);
        events.clear();
        FlameThrower* weapon = MakeWeapon();
        ASSERT_NE(weapon, nullptr);
        weapon->attackSpeed = c.rate;
        ASSERT_TRUE(weapon->fireFX);
        ASSERT_TRUE(weapon->shootPoint);
        EXPECT_TRUE(weapon->hitPainter);
        EXPECT_TRUE(weapon->TemplateProblems().empty());
        const int full = weapon->ammunition;
        const int health = door->GetRemainingHp();
        const int hits = car->hits();

        Trigger(weapon, PanGesture::State::Began);
        Frames(30);
        EXPECT_EQ(Burns().size(), c.ticks);
        EXPECT_EQ(weapon->ammunition, full - static_cast<int>(c.ticks));
        EXPECT_EQ(car->hits() - hits, static_cast<int>(c.ticks));
        EXPECT_EQ(door->GetRemainingHp(), health - static_cast<int>(c.ticks) * weapon->damage);
        for (const auto& b : Burns()) EXPECT_EQ(b["part"], "Door");
        EXPECT_TRUE(weapon->fireFX->activeSelf());
        EXPECT_TRUE(car->rotate);
        if (weapon->_laser) { EXPECT_FALSE(weapon->_laser->activeSelf()) << "the sight never shows"; }

        Trigger(weapon, PanGesture::State::Ended);
        Frames(5);
        EXPECT_EQ(Burns().size(), c.ticks);
        EXPECT_FALSE(weapon->fireFX->activeSelf());
        EXPECT_FALSE(car->rotate);
        Object::DestroyImmediate(weapon->gameObject());
    }
}

TEST_F(FlameTest, TheFlameGoesTheFrameAfterTheLastUnit) {
    FlameThrower* weapon = MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    weapon->ammunition = 2;
    weapon->attackSpeed = 0.01f;
    Trigger(weapon, PanGesture::State::Began);
    Frames(2);
    EXPECT_EQ(weapon->ammunition, 0);
    EXPECT_TRUE(weapon->fireFX->activeSelf()) << "still shown in the frame that spent the last unit";
    Frames(1);
    EXPECT_FALSE(weapon->fireFX->activeSelf());
    EXPECT_FALSE(weapon->isShooting);
    EXPECT_EQ(Burns().size(), 2u);
}

// Every weapon runs its frame step, held or not: a flamethrower in the player's bag neither fires
// nor undoes the held weapon's steering.
TEST_F(FlameTest, AFlamethrowerNotHeldLeavesThePlatformAlone) {
    FlameThrower* spare = MakeWeapon(false);
    ASSERT_NE(spare, nullptr);
    Trigger(spare, PanGesture::State::Began);
    car->rotate = true;
    Frames(3);
    EXPECT_TRUE(car->rotate);
    EXPECT_TRUE(Burns().empty());
    EXPECT_FALSE(spare->fireFX->activeSelf());
}

}  // namespace Tavrin
