// The in-game HUD on the real main scene: the bar's floor and its follow of the car, the message
// line, the next button (booking the car's price once) and the back button (booking nothing),
// the empty weapon that brings the picker back, the counter that shows the purse as if the car
// were paid, and nothing refreshed while an ad is up.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "crowd/Coin.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/MenuCoin.h"
#include "ui/MenuGame.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

class HudTest : public ScreensFixture {
protected:
    MenuGame* hud() { return game()->menuGame.get(); }
    float Bar() { return hud()->barFill(); }
};

TEST_F(HudTest, TheBarShowsItsFloorThenFollowsTheCarAtHalfAUnitPerSecond) {
    StartLevel();
    EXPECT_FLOAT_EQ(Bar(), MenuGame::FILL_DECAL) << "an untouched car still shows a sliver";
    EXPECT_EQ(hud()->levelActual->text, "1");
    EXPECT_FALSE(hud()->bNext->gameObject()->activeInHierarchy());

    WreckCar();
    ASSERT_FLOAT_EQ(map()->car->GetCompletion(), 1.0f);
    Seconds(1.0);
    // One second at 0.5 per second (within a frame of the timer that reads the car).
    EXPECT_NEAR(Bar(), MenuGame::FILL_DECAL + 0.5f, 0.03f);
    EXPECT_FALSE(hud()->bNext->IsInteractable());
    EXPECT_FALSE(hud()->tMessage->gameObject()->activeSelf());
    Seconds(1.0);
    EXPECT_FLOAT_EQ(Bar(), 1.0f);
    EXPECT_TRUE(hud()->bNext->IsInteractable()) << "a full bar makes next pressable";
    ASSERT_TRUE(hud()->tMessage->gameObject()->activeSelf());
    EXPECT_EQ(hud()->tMessage->text, "Victory!");
    const Vector3 scale = hud()->bNext->transform()->localScale();
    Seconds(0.15);
    EXPECT_NE(hud()->bNext->transform()->localScale(), scale) << "next pulses";

    // A second message while "Victory!" is up is dropped, and its action never runs.
    bool ran = false;
    hud()->ShowMessage(
        "Again", [&] { ran = true; }, 0.0f);
    EXPECT_EQ(hud()->tMessage->text, "Victory!");
    Seconds(4.0);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(hud()->tMessage->gameObject()->activeSelf()) << "the message fades out after its delay";
}

TEST_F(HudTest, NextBooksTheCarsPriceOnceAndTheCoinsFlyToThePurse) {
    StartLevel();
    const int price = map()->tmpCar->price;
    const int before = data()->GetCoins();
    EXPECT_EQ(game()->menuCoin->ShownCoins(), std::max(0, before - price)) << "the purse is shown as if the car were paid";
    WreckCar();
    ShedCoins(3);
    Seconds(2.5);
    std::vector<Coin*> lying = game()->GetComponentsInChildren<Coin>(true);
    ASSERT_FALSE(lying.empty()) << "the wrecked car shed coins";
    const int valuePerCoin = map()->car->GetValueByCoins();

    ASSERT_TRUE(Tap(hud()->bNext.get()));
    ASSERT_TRUE(hud()->bNext->gameObject()->activeInHierarchy());
    Tap(hud()->bNext.get());  // a second press during the win sequence
    EXPECT_EQ(data()->GetCoins(), std::max(0, before - price)) << "the price is booked once";
    Seconds(0.4);
    EXPECT_EQ(game()->state.get(), S::WillWinning);
    Seconds(1.2);
    EXPECT_EQ(data()->GetCoins(), std::max(0, before - price) + static_cast<int>(lying.size()) * valuePerCoin)
        << "every coin lying in the scene reached the counter and was credited";
    Seconds(1.0);
    EXPECT_EQ(game()->state.get(), S::Winning);
}

TEST_F(HudTest, BackLeavesWithoutPayingAndTheCoinsLyingAreNeverCredited) {
    StartLevel();
    const int before = data()->GetCoins();
    WreckCar();
    ShedCoins(3);
    Seconds(2.5);
    ASSERT_FALSE(game()->GetComponentsInChildren<Coin>(true).empty());
    ASSERT_TRUE(Tap(hud()->bBack.get()));
    Frames(1);
    EXPECT_EQ(game()->state.get(), S::Home);
    Seconds(3.0);
    EXPECT_EQ(data()->GetCoins(), before) << "no price booked, no coin credited";
    EXPECT_EQ(data()->GetLevel(), 1);
    EXPECT_FALSE(data()->IsUnlockCar("0"));
    game()->state = S::WillPlaying;  // the next car load empties the trash
    Frames(2);
    EXPECT_TRUE(game()->GetComponentsInChildren<Coin>(true).empty());
    EXPECT_EQ(data()->GetCoins(), before);
}

TEST_F(HudTest, AnEmptyWeaponBringsThePickerBackInTheSameFrameAndTheBarKeepsFollowing) {
    StartLevel();
    IWeapon* held = player()->weapon.get();
    held->ammunition = 0;
    Frames(1);
    EXPECT_EQ(game()->state.get(), S::PickWeapon);
    WreckCar();
    Seconds(0.5);
    EXPECT_GT(Bar(), MenuGame::FILL_DECAL + 0.1f) << "the bar follows the car behind the picker";
    EXPECT_FLOAT_EQ(hud()->ammoBarFill->fillAmount, 0.0f) << "no ammunition shown while picking";
    game()->uIItemMenu->PickWeapon("0");
    EXPECT_EQ(player()->weapon->ammunition, player()->weapon->nbMaxMunition) << "every entry into play refills";
}

TEST_F(HudTest, NothingIsRefreshedWhileAnAdIsUp) {
    StartLevel();
    network->showSeconds = 5.0f;
    bool watched = false;
    ASSERT_TRUE(ads()->ShowRewarded([&](bool w) { watched = w; }));
    ASSERT_TRUE(ads()->IsInterstitialOrRewardedVisible());
    player()->weapon->ammunition = 0;
    WreckCar();
    const float bar = Bar();
    const std::string shown = game()->menuCoin->tNbCoins->text;
    data()->AddCoins(500);
    Seconds(2.0);
    EXPECT_EQ(game()->state.get(), S::Playing) << "no switch to the picker under the ad";
    EXPECT_FLOAT_EQ(Bar(), bar);
    EXPECT_EQ(game()->menuCoin->tNbCoins->text, shown);
    Seconds(3.5);
    EXPECT_TRUE(watched);
    EXPECT_EQ(game()->state.get(), S::PickWeapon) << "the HUD goes on once the ad is gone";
}

TEST_F(HudTest, TheCounterNeverShowsLessThanNothing) {
    PlayerPrefs::SetInt("COINS1", 10);  // 10 coins for a car of 60
    StartLevel();
    Frames(1);
    EXPECT_EQ(game()->menuCoin->tNbCoins->text, "0");
    data()->AddCoins(100);
    Frames(1);
    EXPECT_EQ(game()->menuCoin->tNbCoins->text, std::to_string(110 - map()->tmpCar->price));
}

}  // namespace Tavrin
