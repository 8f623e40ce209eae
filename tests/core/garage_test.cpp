// The home screen and its garage on the real main scene: pages of six built tile by tile, the
// page it opens on, the colours and the video offer, choosing a car, the unlock panel, and the
// stored progress brought back into range.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "core/Layers.h"
#include "platform/render/Camera.h"
#include "ui/MenuBegin.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/Item2d.h"
#include "ui/MenuHome.h"
#include "ui/NeedCash.h"
#include "ui/UiCars.h"
#include "ui/UiCarsItem.h"

namespace Tavrin {
using namespace platform;

// Works on the live home screen, so the accessors need a loaded scene. Two kinds of index are in
// use: a tile's place on the page shown and a car's place in the catalogue. Tile 0 of page 2 is
// car 6.
class GarageTest : public ScreensFixture {
protected:
    MenuHome* home() { return game()->menuHome.get(); }
    UiCars* garage() { return home()->uiCars.get(); }
    // The home screen of level 2 (and later), its tiles built and coloured.
    void OpenHome(int coins, int level = 2) {
        // Level and coins are stored before loading, since the home screen is built from them.
        PlayerPrefs::SetInt("LEVEL1", level);
        PlayerPrefs::SetInt("COINS1", coins);
        Load();
        // A failed ASSERT leaves just this helper; the calling test carries on.
        ASSERT_TRUE(home()->gameObject()->activeInHierarchy());
        // With 0.1 s between tiles, the sixth comes about 0.5 s after the first, so 1.2 s covers a
        // full page.
        Seconds(1.2);
    }
    // Counts within the page shown. `at` throws when the tile has not been built yet, so wait for
    // the page first.
    UiCarsItem* Tile(size_t i) { return garage()->GetItems().at(i); }
    std::string FixIdAt(int index) {
        return catalogue()->cars[static_cast<size_t>(index)]->GetComponentInChildren<DestructibleCar>(true)->fixId;
    }
    static Color Hex(const char* hex) {
        Color c;
        Color::FromHex(hex, c);
        return c;
    }
};

TEST_F(GarageTest, PagesHoldSixCarsEachAndTilesComeOneAfterAnother) {
    PlayerPrefs::SetInt("LEVEL1", 2);
    Load();
    // A partly filled page counts: 20 cars fill three pages of six and leave two cars for a
    // fourth.
    EXPECT_EQ(garage()->GetNbPages(), 4) << "20 cars";
    EXPECT_EQ(home()->garage, 1);
    EXPECT_LE(garage()->GetItems().size(), 1u) << "the first tile appears at once, the rest 0.1 s apart";
    // Tiles are due at about 0, 0.1 and 0.2 s, which makes three by 0.25 s, with the other three
    // still pending when the page is left.
    Seconds(0.25);
    EXPECT_EQ(garage()->GetItems().size(), 3u);
    // Leaving the page before all tiles were made cancels the rest.
    Tap(home()->bRight.get());
    Seconds(1.0);
    std::vector<UiCarsItem*> tiles = garage()->GetItems();
    // Tiles of page 1 that still arrived would push the count over six. The first tile being car
    // 6, (2 - 1) * 6, shows that the page really changed.
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[0]->car->fixId, FixIdAt(6));
    EXPECT_EQ(home()->tGarage->text, "Garage 2");

    // 13 cars make 3 pages, the last with one tile.
    catalogue()->cars.resize(13);
    EXPECT_EQ(garage()->GetNbPages(), 3);
    // Setting the page number does not rebuild the tiles; InitGarage does, and it has to come
    // second.
    home()->garage = 3;
    garage()->InitGarage();
    Seconds(1.0);
    EXPECT_EQ(garage()->GetItems().size(), 1u);
    Frames(1);
    EXPECT_FALSE(home()->bRight->IsInteractable());
}

TEST_F(GarageTest, ItOpensOnTheFirstPageWithACarNeverDestroyed) {
    // The keys are the car's number followed by a 1, so "CAR01" to "CAR51" mark the whole first
    // page as destroyed.
    for (int i = 0; i < 6; ++i) PlayerPrefs::SetInt("CAR" + std::to_string(i) + "1", 1);
    OpenHome(100);
    EXPECT_EQ(home()->garage, 2);
    // Restarts the game within one test. The two calls must stay paired, because the framework
    // runs TearDown once more at the end. All 20 cars are stored again below, so the result does
    // not depend on what the restart keeps.
    TearDown();
    SetUp();
    for (int i = 0; i < 20; ++i) PlayerPrefs::SetInt("CAR" + std::to_string(i) + "1", 1);
    OpenHome(100);
    EXPECT_EQ(home()->garage, 4) << "everything destroyed: the last page";
    // Left on page 2 shows page 1, and left is off the frame after.
    home()->garage = 2;
    Tap(home()->bLeft.get());
    EXPECT_EQ(home()->garage, 1);
    Frames(1);
    EXPECT_FALSE(home()->bLeft->IsInteractable());
}

TEST_F(GarageTest, TilesShowWhatEachCarIsToThePlayer) {
    // Car 0 destroyed before; 0 coins.
    PlayerPrefs::SetInt("CAR01", 1);
    OpenHome(0);
    UiCarsItem* destroyed = Tile(0);
    UiCarsItem* video = Tile(1);
    UiCarsItem* plain = Tile(2);
    EXPECT_TRUE(destroyed->IsUnlocked());
    EXPECT_EQ(destroyed->iBuy->color, Hex("#D9D9D9"));
    EXPECT_FALSE(destroyed->bBuy->interactable) << "grey and out of reach at 0 coins";
    EXPECT_TRUE(video->IsUnlockByAds()) << "the first car neither affordable nor destroyed, after a destroyed one";
    EXPECT_EQ(video->iBuy->color, Hex("#FFB600"));
    EXPECT_TRUE(video->iAds->activeSelf());
    EXPECT_TRUE(video->bBuy->interactable);
    // This car is just as unaffordable as the one before it, but a page makes one video offer and
    // tile 1 has it.
    EXPECT_FALSE(plain->IsUnlockByAds());
    EXPECT_EQ(plain->iBuy->color, Hex("#00D0FF"));
    EXPECT_FALSE(plain->bBuy->interactable);
    // Every page's first tile that is not destroyed is offered for a video.
    Tap(home()->bRight.get());
    Seconds(1.2);
    EXPECT_TRUE(Tile(0)->IsUnlockByAds());
    EXPECT_FALSE(Tile(1)->IsUnlockByAds());

    // The picture is the car itself, inert, on the picture layer the game camera does not draw.
    auto* picture = Tile(0)->iCar->GetComponent<Item2d>();
    ASSERT_TRUE(picture && picture->copy());
    EXPECT_TRUE(picture->copy()->GetComponentsInChildren<DestructibleElement>(true).empty());
    EXPECT_EQ(picture->copy()->layer, Layers::Picture);
    // A layer is a number and a mask has one bit for each layer, so layer 5 would be the value 32.
    // Equality means this camera draws the picture layer and nothing else.
    EXPECT_EQ(picture->camera()->cullingMask, 1 << Layers::Picture);
    EXPECT_FALSE(Camera::main()->cullingMask & (1 << Layers::Picture));
    EXPECT_GT(Vector3::Distance(picture->copy()->transform()->position(), Vector3::zero()), 1000.0f) << "far from the game";
}

TEST_F(GarageTest, ADestroyedCarTheWalletHoldsIsPlayedAgainAtItsPrice) {
    PlayerPrefs::SetInt("CAR01", 1);
    OpenHome(500);
    UiCarsItem* again = Tile(0);
    // The same grey as with 0 coins: the colour says the car was destroyed before, and
    // `interactable` says whether the wallet covers its price.
    EXPECT_EQ(again->iBuy->color, Hex("#D9D9D9"));
    ASSERT_TRUE(again->bBuy->interactable);
    ASSERT_TRUE(Tap(again->bBuy.get()));
    EXPECT_EQ(game()->state.get(), S::WillPlaying);
    ASSERT_TRUE(map()->tmpCar);
    EXPECT_EQ(map()->tmpCar->fixId, "0");
    EXPECT_EQ(data()->GetCoins(), 500) << "nothing is paid on choosing; the level's end books the price";
    EXPECT_FALSE(home()->gameObject()->activeInHierarchy());
}

TEST_F(GarageTest, TheVideoOfferStartsTheLevelOnlyWhenWatched) {
    // The skipped video has to come first, because a watched one leaves the home screen and its
    // tiles.
    network->answer = TestAdNetwork::Answer::Skipped;
    OpenHome(0);
    ASSERT_TRUE(Tile(0)->IsUnlockByAds());
    ASSERT_TRUE(Tap(Tile(0)->bBuy.get()));
    Seconds(1.0);
    EXPECT_EQ(game()->state.get(), S::Home);
    network->answer = TestAdNetwork::Answer::Watched;
    ASSERT_TRUE(Tap(Tile(0)->bBuy.get()));
    Seconds(1.0);
    // Asks just that Home was left: within the second waited, the timers may have carried the game
    // past WillPlaying.
    EXPECT_NE(game()->state.get(), S::Home);
    EXPECT_EQ(map()->tmpCar->fixId, FixIdAt(0));
}

TEST_F(GarageTest, APageNotUnlockedShowsItsPanelAndTheUnlockOpensIt) {
    OpenHome(0);
    // With one page unlocked, page 2 is the first locked one. InitGarage below then rebuilds the
    // screen under that limit.
    data()->SetGarage(1);
    home()->garage = 2;
    garage()->InitGarage();
    Seconds(1.0);
    EXPECT_TRUE(garage()->GetItems().empty()) << "a locked page stays empty";
    EXPECT_FALSE(garage()->IsGarageFinish());
    EXPECT_TRUE(home()->UINextGarage->activeSelf());
    EXPECT_TRUE(home()->bUnlock->interactable) << "the next page costs 0, so 0 coins will do";
    EXPECT_EQ(home()->tPriceGarage->text, "0");
    ASSERT_TRUE(Tap(home()->bUnlock.get()));
    EXPECT_EQ(data()->GetGarage(), 2);
    // The test does not call InitGarage here; the unlock itself has to start building the page.
    Seconds(1.0);
    EXPECT_EQ(garage()->GetItems().size(), 6u);
    EXPECT_FALSE(home()->UINextGarage->activeSelf());
}

TEST_F(GarageTest, CoinsForAVideoArePaidOnlyWhenItRanToTheEnd) {
    OpenHome(0);
    auto* cash = home()->GetComponentInChildren<NeedCash>(true);
    ASSERT_TRUE(cash && cash->bNeedCash);
    EXPECT_EQ(cash->text->text, "+" + std::to_string(cash->value));
    network->answer = TestAdNetwork::Answer::Skipped;
    ASSERT_TRUE(Tap(cash->bNeedCash.get()));
    Seconds(1.0);
    EXPECT_EQ(data()->GetCoins(), 0);
    network->answer = TestAdNetwork::Answer::Watched;
    ASSERT_TRUE(Tap(cash->bNeedCash.get()));
    Seconds(1.0);
    // The wallet was still 0 after the skipped video, so the balance equals exactly one reward.
    EXPECT_EQ(data()->GetCoins(), cash->value);
    network->answer = TestAdNetwork::Answer::None;
    // The button follows the network's answer in its frame step, so a frame has to run before it
    // is read.
    Frames(1);
    EXPECT_FALSE(cash->bNeedCash->interactable) << "offered only while a video can be shown";
}

TEST_F(GarageTest, StoredProgressOutOfRangeStartsSaneAndKeepsTheRest) {
    PlayerPrefs::SetInt("LEVEL1", 0);
    PlayerPrefs::SetInt("COINS1", -40);
    PlayerPrefs::SetInt("CAR991", 1);  // a car the catalogue no longer holds
    // Valid entries beside the bad ones: "CAR31" is car 3 and "WEAPON51" is weapon 5. They must
    // survive the repair of the others.
    PlayerPrefs::SetInt("CAR31", 1);
    PlayerPrefs::SetInt("WEAPON51", 1);
    std::vector<std::string> warnings;
    // Registered before loading, when the stored values are checked, and removed right after,
    // since it writes into a local list. Each text is copied because a view need not outlive the
    // call.
    int id = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    Load();
    Debug::RemoveListener(id);
    EXPECT_EQ(data()->GetLevel(), 1);
    EXPECT_EQ(data()->GetCoins(), 0);
    EXPECT_TRUE(data()->IsUnlockCar("3"));
    EXPECT_TRUE(data()->IsUnlockWeapon("5"));
    EXPECT_EQ(PlayerPrefs::GetInt("CAR991"), 1) << "kept for when the car comes back";
    // Looks for the text anywhere in any warning, so the wording may change as long as the
    // offending value or key is still named.
    auto mentions = [&](const std::string& what) {
        for (const std::string& w : warnings)
            if (w.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("level 0"));
    EXPECT_TRUE(mentions("-40"));
    EXPECT_TRUE(mentions("CAR991"));
    EXPECT_TRUE(game()->menuBegin->gameObject()->activeInHierarchy()) << "level 1 again: the begin screen";
}

}  // namespace Tavrin
