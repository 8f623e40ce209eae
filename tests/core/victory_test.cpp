// The victory screen on the real main scene: the two offers, the shower of 50 (+1) coin particles
// whose values add up to the sale, the high offer paid only for a whole video, and home after.
#include <gtest/gtest.h>

#include <cmath>

#include "ScreensFixture.h"
#include "crowd/ParticlesController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/MenuHome.h"
#include "ui/MenuWin.h"
#include "ui/UICharacter.h"

namespace Tavrin {
using namespace platform;

// Plays the victory screen on the real main scene and checks the money that comes out of it. Each
// test calls ShowVictory to enter Winning with a car of known price, takes an offer by a tap or a
// direct TakeCoins call, then lets time run. The purse is compared with a balance read beforehand,
// after LandParticles where a payout is due. Tests that loop over cases rebuild the whole fixture
// between rounds by calling TearDown and SetUp themselves.
class VictoryTest : public ScreensFixture {
protected:
    MenuWin* win() { return game()->menuWin.get(); }
    // The victory screen for a car of `price`, as the level's end leaves it.
    void ShowVictory(int price) {
        Load();
        map()->tmpCar = catalogue()->cars[0]->GetComponentInChildren<DestructibleCar>(true);
        // The price must be in place before the state turns to Winning, because the offers on the
        // screen are worked out from it.
        map()->tmpCar->price = price;
        game()->state = S::Winning;
        Seconds(1.5);
        ASSERT_TRUE(win()->gameObject()->activeInHierarchy());
    }
    std::vector<ParticlesController*> Particles() { return win()->GetComponentsInChildren<ParticlesController>(true); }
    // Runs until every particle has landed (at most 3 s).
    void LandParticles() {
        // Stops after 90 frames even if something is still flying, so a stuck particle shows up as
        // a wrong purse and not as a hang.
        for (int i = 0; i < 90 && ParticlesController::InFlight() > 0; ++i) Frames(1);
    }
};

TEST_F(VictoryTest, TheOffersAreAThirdAndMostOfThePrice) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // The offers are drawn at random, so the seed has to be set before the screen opens.
        Random::InitState(seed);
        ShowVictory(1000);
        const int low = win()->character1->price, high = win()->character2->price;
        EXPECT_GE(low, 300);
        EXPECT_LE(low, 400);
        EXPECT_GE(high, 800);
        EXPECT_LE(high, 900);
        EXPECT_EQ(win()->character1->tPrice->text, std::to_string(low));
        EXPECT_TRUE(win()->character1->iCharacter->sprite) << "the buyer's face comes from UI-characters";
        EXPECT_TRUE(win()->character2->iBubble->sprite);
        // The closing SetUp also leaves a live fixture for the TearDown that gtest runs itself
        // after the last round.
        TearDown();
        SetUp();
    }
}

TEST_F(VictoryTest, ASaleBurstsIntoParticlesThatAddUpToIt) {
    struct Case {
        int sale;
        size_t particles;
        int each;
        int extra;
    };
    // A sale is split into 50 equal whole shares plus one particle for any remainder: 120 gives 50
    // of 2 and one of 20, 100 gives 50 of 2 and no extra, and 49 gives 50 of 0 and one of 49.
    const Case cases[] = {{120, 51, 2, 20}, {49, 51, 0, 49}, {100, 50, 2, 0}, {30, 51, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sale);
        ShowVictory(1000);
        const int before = data()->GetCoins();
        win()->TakeCoins(c.sale);
        std::vector<ParticlesController*> particles = Particles();
        ASSERT_EQ(particles.size(), c.particles);
        int sum = 0, plain = 0;
        for (ParticlesController* p : particles) {
            sum += p->value;
            plain += p->value == c.each;
        }
        EXPECT_EQ(sum, c.sale);
        EXPECT_GE(plain, 50);
        EXPECT_FALSE(win()->bSell->IsInteractable()) << "one payout per visit";
        Seconds(1.9);
        EXPECT_EQ(game()->state.get(), S::Home);
        LandParticles();
        EXPECT_EQ(data()->GetCoins(), before + c.sale) << "the purse grows by exactly the sale";
        TearDown();
        SetUp();
    }
}

TEST_F(VictoryTest, TheHighOfferIsPaidOnlyForAWholeVideo) {
    network->answer = TestAdNetwork::Answer::Skipped;
    ShowVictory(1000);
    const int before = data()->GetCoins();
    ASSERT_TRUE(Tap(win()->bRewarded.get()));
    Seconds(1.0);
    EXPECT_EQ(data()->GetCoins(), before) << "closed early: nothing paid";
    EXPECT_EQ(game()->state.get(), S::Winning);
    EXPECT_TRUE(win()->bSell->IsInteractable());
    EXPECT_TRUE(win()->bRewarded->IsInteractable()) << "both buttons stay usable";

    network->answer = TestAdNetwork::Answer::Watched;
    const int high = win()->character2->price;
    ASSERT_TRUE(Tap(win()->bRewarded.get()));
    Seconds(2.5);
    LandParticles();
    EXPECT_EQ(data()->GetCoins(), before + high);
    EXPECT_EQ(game()->state.get(), S::Home);
    EXPECT_TRUE(game()->menuHome->gameObject()->activeInHierarchy()) << "level 1 won: the home screen, not the begin screen";
}

TEST_F(VictoryTest, WithoutAVideoReadyOnlyTheLowOfferCanBeTaken) {
    // Set before the screen opens, so the video button is already judged with no video to show.
    network->answer = TestAdNetwork::Answer::None;
    ShowVictory(300);
    EXPECT_FALSE(win()->bRewarded->IsInteractable());
    const int before = data()->GetCoins(), low = win()->character1->price;
    ASSERT_TRUE(Tap(win()->bSell.get()));
    Seconds(2.0);
    LandParticles();
    EXPECT_EQ(data()->GetCoins(), before + low);
}

}  // namespace Tavrin
