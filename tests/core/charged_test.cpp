// The charged weapons, held to charge and fired on release: the energy gun that fires only at a
// full charge and then at its top force, with the HUD gauge following the charge; the bow whose
// force grows with the charge while its string and arrow are drawn back, and come forward again.
#include "ProjectileStage.h"

#include <cmath>

#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "weapons/Arc.h"
#include "weapons/GaugeWeapon.h"
#include "weapons/LoadingWeapon.h"

namespace Tavrin {
using namespace platform;

class ChargedTest : public ProjectileStage {
protected:
    // Frames of 0.05 s: the hold times below are whole numbers of frames.
    static constexpr float STEP = 0.05f;

    // Holds the finger for `seconds` of charge, then lifts it and runs one more frame.
    void HoldAndRelease(ShootWeapon* w, float seconds) {
        Down();
        int frames = static_cast<int>(std::lround(seconds / STEP));
        while (frames-- > 0) Frames(1, STEP);
        held = w->GetLoadPercent();
        Up();
        Frames(1, STEP);
    }

    LoadingWeapon* MakeEnergyGun() {
        return MakeWeapon<LoadingWeapon>([](LoadingWeapon& w) {
            w.projectilPower = 1000.0f;
            w.projectilPowerMax = 3000.0f;
            platform::GameObject* fx = GameObject::Create("ChargeFX", w.transform()->Find("Weapon"));
            w.onLoadEffect = fx;
        });
    }

    Arc* MakeBow() {
        return MakeWeapon<Arc>([](Arc& w) {
            w.projectilPower = 200.0f;
            w.projectilPowerMax = 1000.0f;
            platform::GameObject* string = GameObject::Create("String", w.transform()->FindDeepChild("Skin"));
            string->transform()->SetLocalPosition(Vector3(0, 0, -0.07f));
            w.skinnedMeshRenderer = string->AddComponent<MeshRenderer>();
        });
    }

    float held = 0.0f;  // the charge ratio just before the last release
};

TEST_F(ChargedTest, TheEnergyGunFiresOnlyAtFullChargeAndThenAtItsTopForce) {
    struct Case {
        float hold;
        bool fires;
    };
    // attackSpeed is 1 s.
    const std::vector<Case> cases = {
        {0.0f, false}, {0.5f, false}, {0.9f, false}, {0.95f, false}, {1.0f, true}, {1.5f, true}, {4.0f, true}};
    LoadingWeapon* gun = MakeEnergyGun();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        int shots = gun->shots();
        int ammunition = gun->ammunition;
        events.clear();
        HoldAndRelease(gun, c.hold);
        EXPECT_EQ(gun->shots() - shots, c.fires ? 1 : 0);
        EXPECT_EQ(ammunition - gun->ammunition, c.fires ? 1 : 0);  // a short hold spends nothing
        if (c.fires) {
            ASSERT_EQ(Count("projectile_fired"), 1);
            EXPECT_FLOAT_EQ(Events("projectile_fired")[0]["force"].get<float>(), 3000.0f);
        }
        // Released, it starts again from nothing and lets go of the platform.
        EXPECT_FALSE(gun->_isShooting);
        EXPECT_EQ(gun->GetLoadPercent(), 0.0f);
        EXPECT_FALSE(car->rotate);
        Frames(10, STEP);
    }
}

TEST_F(ChargedTest, TheEnergyGunFiresNothingWithoutAmmunitionOrOnceItIsNoLongerHeld) {
    LoadingWeapon* gun = MakeEnergyGun();
    gun->ammunition = 0;
    HoldAndRelease(gun, 1.5f);
    EXPECT_EQ(gun->shots(), 0);
    EXPECT_EQ(gun->ammunition, 0);

    // Charged, then another weapon is taken: the charge is dropped at once.
    gun->ammunition = 5;
    Down();
    Frames(25, STEP);
    EXPECT_GT(gun->GetLoadPercent(), 0.9f);
    stage.player->weapon = nullptr;
    Frames(1, STEP);
    EXPECT_FALSE(gun->_isShooting);
    EXPECT_EQ(gun->GetLoadPercent(), 0.0f);
    Up();
    Frames(1, STEP);
    EXPECT_EQ(gun->shots(), 0);
}

TEST_F(ChargedTest, TheGaugeTheShownShotAndTheChargeEffectFollowTheEnergyGunsCharge) {
    LoadingWeapon* gun = MakeEnergyGun();
    scene.SuspendLifecycle();
    GameObject* hud = GameObject::Create("Gauge");
    GameObject* background = GameObject::Create("Background", hud->transform());
    auto* fill = GameObject::Create("Fill", background->transform())->AddComponent<Image>();
    auto* gauge = hud->AddComponent<GaugeWeapon>();
    gauge->iBackground = background;
    gauge->iFill = fill;
    scene.ResumeLifecycle();
    scene.ActivateHierarchy(hud);
    const Vector3 fullSize = gun->projectil->transform()->localScale();

    Frames(1, STEP);
    EXPECT_TRUE(gun->displayGauge);
    Down();
    // Ten frames of 0.05 s: about half the charge. Gauge, shown shot and effect all read it.
    Frames(10, STEP);
    float ratio = gun->GetLoadPercent();
    EXPECT_NEAR(ratio, 0.5f, 0.051f);
    Frames(1, STEP);  // the gauge reads the charge of the frame before
    EXPECT_TRUE(background->activeSelf());
    EXPECT_NEAR(fill->fillAmount, ratio, 0.06f);
    EXPECT_LT(fill->fillAmount, 1.0f);
    EXPECT_FLOAT_EQ(background->transform()->localScale().x, 1.0f);
    EXPECT_NEAR(gun->projectil->transform()->localScale().x, fullSize.x * gun->GetLoadPercent(), 1e-4f);
    EXPECT_TRUE(gun->onLoadEffect->activeSelf());

    // Full: the gauge pops, the shot is at full size and the charge effect stops.
    Frames(15, STEP);
    EXPECT_EQ(fill->fillAmount, 1.0f);
    EXPECT_FLOAT_EQ(background->transform()->localScale().x, GaugeWeapon::FULL_SCALE);
    EXPECT_NEAR(gun->projectil->transform()->localScale().x, fullSize.x, 1e-5f);
    EXPECT_FALSE(gun->onLoadEffect->activeSelf());

    // Released: empty again; with the model hidden the gauge goes away.
    Up();
    Frames(2, STEP);
    EXPECT_EQ(fill->fillAmount, 0.0f);
    gun->Hide();
    Frames(2, STEP);
    EXPECT_FALSE(gun->displayGauge);
    EXPECT_FALSE(background->activeSelf());
}

TEST_F(ChargedTest, TheBowsForceGrowsWithTheChargeAndItsStringAndArrowAreDrawnBack) {
    struct Case {
        float hold;
        float ratio;
        float force;
    };
    // projectilPower 200 at no charge, projectilPowerMax 1000 at full (attackSpeed 1 s); a hold
    // past the charge time stays at full.
    const std::vector<Case> cases = {{0.0f, 0.0f, 200.0f}, {0.25f, 0.25f, 400.0f}, {0.5f, 0.5f, 600.0f}, {0.75f, 0.75f, 800.0f},
        {1.0f, 1.0f, 1000.0f}, {3.0f, 1.0f, 1000.0f}};
    Arc* bow = MakeBow();
    Transform* arrow = bow->projectil->transform();
    Transform* string = bow->skinnedMeshRenderer->transform();
    const Vector3 arrowRest = arrow->localPosition();
    const Vector3 stringRest = string->localPosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        events.clear();
        int ammunition = bow->ammunition;
        Down();
        int frames = static_cast<int>(std::lround(c.hold / STEP));
        while (frames-- > 0) Frames(1, STEP);
        float ratio = bow->GetLoadPercent();
        EXPECT_NEAR(ratio, c.ratio, 1e-4f);
        EXPECT_NEAR(arrow->localPosition().z, arrowRest.z - Arc::DRAW_DISTANCE * ratio, 1e-4f);
        EXPECT_NEAR(string->localPosition().z, stringRest.z - Arc::DRAW_DISTANCE * ratio, 1e-4f);
        EXPECT_NEAR(bow->stringWeight(), 100.0f - 100.0f * ratio, 1e-3f);
        Up();
        Frames(1, STEP);
        // A shot at every release, at the force of the charge reached.
        ASSERT_EQ(Count("projectile_fired"), 1);
        EXPECT_NEAR(Events("projectile_fired")[0]["force"].get<float>(), 200.0f + 800.0f * ratio, 0.05f);
        EXPECT_EQ(ammunition - bow->ammunition, 1);
        // Both are back where they rest, the charge is gone and the platform is let go.
        EXPECT_EQ(bow->GetLoadPercent(), 0.0f);
        EXPECT_NEAR(arrow->localPosition().z, arrowRest.z, 1e-5f);
        EXPECT_NEAR(string->localPosition().z, stringRest.z, 1e-5f);
        EXPECT_FALSE(car->rotate);
        Frames(10, STEP);
    }
}

TEST_F(ChargedTest, TheBowsChargeDrainsAtTwiceRealTimeWhenItIsNoLongerHeldAndAnEmptyBowDoesNotShoot) {
    Arc* bow = MakeBow();
    EXPECT_FALSE(bow->displayGauge);  // the bow shows no gauge
    Down();
    Frames(20, STEP);
    EXPECT_EQ(bow->GetLoadPercent(), 1.0f);
    stage.player->weapon = nullptr;
    Frames(5, STEP);  // 0.25 s at twice real time
    EXPECT_FALSE(bow->_isShooting);
    EXPECT_NEAR(bow->GetLoadPercent(), 0.5f, 2 * STEP + 1e-4f);
    Frames(10, STEP);
    EXPECT_EQ(bow->GetLoadPercent(), 0.0f);
    EXPECT_FALSE(bow->displayGauge);
    Up();
    Frames(1, STEP);

    stage.player->weapon = bow;
    bow->ammunition = 0;
    HoldAndRelease(bow, 0.5f);
    EXPECT_EQ(bow->shots(), 0);
}

TEST_F(ChargedTest, ABowWithoutAStringOrAnEnergyGunWithoutATopForceNeverFires) {
    Arc* bow = MakeWeapon<Arc>([](Arc& w) { w.projectilPowerMax = 1000.0f; });
    EXPECT_FALSE(bow->CanFire());
    ASSERT_EQ(bow->TemplateProblems().size(), 1u);
    EXPECT_NE(bow->TemplateProblems()[0].find("String"), std::string::npos);
    HoldAndRelease(bow, 0.5f);
    EXPECT_EQ(bow->shots(), 0);

    LoadingWeapon* gun = MakeWeapon<LoadingWeapon>([](LoadingWeapon& w) { w.projectilPowerMax = 0.0f; });
    EXPECT_FALSE(gun->CanFire());
    ASSERT_EQ(gun->TemplateProblems().size(), 1u);
    EXPECT_NE(gun->TemplateProblems()[0].find("projectilPowerMax"), std::string::npos);
    HoldAndRelease(gun, 1.5f);
    EXPECT_EQ(gun->shots(), 0);
}

}  // namespace Tavrin
