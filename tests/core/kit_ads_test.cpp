// The kit's advertising through the scripted network: every request answers exactly once, the
// first interstitial of a run and those inside the interval are skipped, game time stands still
// while an ad is up, and rewarded videos report whether they ran to the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/AdsManager.h"
#include "kit/BaseManager.h"
#include "kit/QXConfig.h"
#include "kit/QXManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/services/Analytics.h"
#include "platform/services/HouseAdNetwork.h"
#include "platform/services/TestAdNetwork.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"

namespace Tavrin::Mosskit {
using namespace platform;

// Drives the kit's ad manager on a small scene stepped by hand, so that answers, delays and the
// time scale can be checked frame by frame. SetUp puts a scripted network in AdsManager, LoadKit
// then builds the scene and the manager that uses it, and Seconds runs the frames in which ads
// open and close. A test that wants other answers, or another network, sets them before LoadKit.
// Time, preferences, resources, the active scene and the network are shared static state, which is
// why SetUp and TearDown reset so much around each test.
class KitAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        // Preferences live in memory, so nothing saved by an earlier run reaches a test.
        PlayerPrefs::Use(Preferences::OpenInMemory());
        Resources::SetRoot(WY_TEST_RESOURCES);
        network = std::make_shared<TestAdNetwork>(TestAdNetwork::Answer::Watched);
        network->showSeconds = 1.0f;
        AdsManager::SetNetwork(network);
    }
    // May run twice for one test, because the rewarded test also calls it after each case; the
    // null check on the scene allows that.
    void TearDown() override {
        if (scene) scene->Quit();
        scene.reset();
        BaseManager::ClearReferences();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
        // An ad on screen holds the scale at 0, and a test that stops under one must not leave it
        // there.
        Time::SetTimeScale(1.0f);
    }
    // The kit with an interstitial interval of `interval` seconds.
    void LoadKit(float interval) {
        scene = std::make_unique<Scene>("Kit");
        Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        auto config = std::make_shared<QXConfig>();
        config->InterstitialInterval = interval;
        config->AndroidInterstitial = "test-interstitial";
        config->AndroidRewarded = "test-rewarded";
        GameObject* root = GameObject::Create("Mosskit");
        // Stays inactive until the config is set and the Ads child exists, so activation finds the
        // whole tree ready. Nothing here assigns adsManager: the check after activation proves
        // that the kit found it.
        root->SetActive(false);
        auto* kit = root->AddComponent<QXManager>();
        kit->qxConfig = config;
        ads = GameObject::Create("Ads", root->transform())->AddComponent<AdsManager>();
        root->SetActive(true);
        ASSERT_EQ(kit->adsManager.get(), ads);
    }
    // Rounds to whole frames of 1/30 s: 1.2 s gives 36 frames, enough to outlast the 1 s ad by
    // about 6.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 30.0f + 0.5f); ++i) loop.Frame(1.0f / 30.0f);
    }

    std::unique_ptr<Scene> scene;
    FrameLoop loop;
    std::shared_ptr<TestAdNetwork> network;
    // Points into the scene, so it must not be used after TearDown until LoadKit sets it again.
    AdsManager* ads = nullptr;
};

// A skipped request runs its action before returning false, while a shown one returns true and
// runs it when the ad closes. So done reaches 1 and 2 at once, then stays at 2 until the third
// request's ad is over.
TEST_F(KitAdsTest, InterstitialsKeepTheFirstRequestAndTheIntervalFreeOfAds) {
    LoadKit(20.0f);
    int done = 0;
    EXPECT_FALSE(ads->ShowInterstitial([&] { ++done; })) << "the first request of a run shows nothing";
    EXPECT_EQ(done, 1);
    Seconds(10.0f);
    EXPECT_FALSE(ads->ShowInterstitial([&] { ++done; })) << "10 s into a 20 s interval";
    EXPECT_EQ(done, 2);
    // 10 + 10.5 = 20.5 s, just past the 20 s interval.
    Seconds(10.5f);
    EXPECT_TRUE(ads->ShowInterstitial([&] { ++done; }));
    EXPECT_EQ(done, 2) << "the action waits for the ad";
    EXPECT_TRUE(ads->IsInterstitialOrRewardedVisible());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f) << "the game stands still under the ad";
    const float gameTime = Time::time();
    Seconds(1.2f);
    EXPECT_EQ(done, 3);
    EXPECT_FALSE(ads->IsInterstitialOrRewardedVisible());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_NEAR(Time::time() - gameTime, 0.2f, 0.05f) << "game time ran only after the 1 s ad closed";
    EXPECT_NEAR(ads->delayInterstitial(), 20.0f, 0.2f) << "the interval starts again when the ad closes";
    EXPECT_FALSE(ads->ShowInterstitial([&] { ++done; }));
    EXPECT_EQ(done, 4);
    EXPECT_TRUE(ads->ShowInterstitial([&] { ++done; }, -1.0f, true)) << "force skips the interval";
    Seconds(1.2f);
    EXPECT_EQ(done, 5);
    // Of five requests only the third and the forced fifth reached the screen.
    EXPECT_EQ(network->shown(AdNetwork::Format::Interstitial), 2);
}

TEST_F(KitAdsTest, RewardedVideosAnswerWhetherTheyRanToTheEnd) {
    struct Case {
        TestAdNetwork::Answer answer;
        bool shown;
        bool watched;
    };
    const Case cases[] = {
        {TestAdNetwork::Answer::Watched, true, true},
        {TestAdNetwork::Answer::Skipped, true, false},
        {TestAdNetwork::Answer::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TestAdNetwork::AnswerName(c.answer));
        // Set before LoadKit, since the kit is expected to have a video ready, or none, as soon as
        // it is built.
        network->answer = c.answer;
        LoadKit(0.0f);
        EXPECT_EQ(ads->IsRewardBasedVideo(), c.shown);
        int answers = 0;
        bool watched = false;
        EXPECT_EQ(ads->ShowRewarded([&](bool w) {
            ++answers;
            watched = w;
        }),
            c.shown);
        EXPECT_EQ(answers, c.shown ? 0 : 1) << "no video: the answer comes at once";
        EXPECT_EQ(ads->IsInterstitialOrRewardedVisible(), c.shown);
        // Outlasts the 1 s video; with no video, it shows that no second answer follows the
        // immediate one.
        Seconds(1.5f);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(watched, c.watched);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        // Gives the next case a fresh scene and manager; SetUp does not run again, so the network
        // object is the same one.
        TearDown();
    }
}

TEST_F(KitAdsTest, AnAdThatFailsToDisplayStillAnswersItsRequest) {
    LoadKit(0.0f);
    int done = 0;
    ads->ShowInterstitial([&] { ++done; });  // opens the way
    // One failure for the interstitial and one for the rewarded video below.
    network->failNextShows = 2;
    ads->ShowInterstitial([&] { ++done; });
    EXPECT_EQ(done, 2) << "a button waiting on a failed ad would never work again";
    // Starts as true, so the false expected later can only come from the callback.
    bool answered = false, watched = true;
    ads->ShowRewarded([&](bool w) {
        answered = true;
        watched = w;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(watched);
    EXPECT_FALSE(ads->IsInterstitialOrRewardedVisible());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(KitAdsTest, FailedLoadsAreRetriedUntilAnAdIsReady) {
    LoadKit(0.0f);
    network->FailNextLoads(2);
    bool answered = false, watched = true;
    EXPECT_FALSE(ads->ShowRewarded([&](bool w) {
        answered = true;
        watched = w;
    }));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(watched) << "no video loaded: the answer is no, at once";
    // Each 2.1 s wait covers one retry: the first still leaves no video, the second, 4.2 s in, has
    // one ready.
    Seconds(2.1f);
    EXPECT_FALSE(ads->IsRewardBasedVideo()) << "the first retry fails too";
    Seconds(2.1f);
    EXPECT_TRUE(ads->IsRewardBasedVideo());
}

TEST_F(KitAdsTest, ADelayedInterstitialShowsItsOverlayFirst) {
    LoadKit(0.0f);
    GameObject* overlay = GameObject::Create("Overlay", ads->transform());
    ads->iInterstitial = overlay->AddComponent<Image>();
    overlay->SetActive(false);
    // Uses up the skipped first request, and shows that an empty action is accepted.
    ads->ShowInterstitial({});  // the first request
    int done = 0;
    // True here means the ad is accepted, not yet visible: the overlay covers the 0.5 s delay.
    EXPECT_TRUE(ads->ShowInterstitial([&] { ++done; }, 0.5f));
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FALSE(ads->IsInterstitialOrRewardedVisible()) << "the ad comes after the delay";
    Seconds(0.6f);
    EXPECT_TRUE(ads->IsInterstitialOrRewardedVisible());
    Seconds(1.2f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(overlay->activeSelf());
}

// Format 0 reports at 0.00004 + 0.00004 + 0.00003 = 0.00011, and format 1 at 0.00009 + 0.00002 =
// 0.00011. A shared sum would already stand at 0.00013 on the second step, where no report is
// expected. The last step is large enough to report alone.
TEST_F(KitAdsTest, RevenuesTooSmallToReportWaitUntilTheyAddUp) {
    LoadKit(0.0f);
    // The event counter is static, so only the difference counts.
    const int before = Analytics::eventsLogged();
    struct Step {
        int format;
        double revenue;
        int reportsAfter;
    };
    // Same format, network and country add up; another format keeps its own sum.
    const Step steps[] = {{0, 0.00004, 0}, {1, 0.00009, 0}, {0, 0.00004, 0}, {0, 0.00003, 1}, {1, 0.00002, 2}, {0, 0.0002, 3}};
    for (const Step& s : steps) {
        ads->OnAdRevenuePaid(s.format, s.revenue, "test", "FR");
        EXPECT_EQ(ads->revenueReports, s.reportsAfter) << s.revenue;
    }
    EXPECT_EQ(Analytics::eventsLogged() - before, 3) << "custom_ad_impression_SM logged per report";
}

TEST_F(KitAdsTest, HouseAdsCountDownAndPayAVideoOnlyAtItsEnd) {
    auto house = std::make_shared<HouseAdNetwork>();
    AdsManager::SetNetwork(house);
    LoadKit(0.0f);
    ads->ShowInterstitial({});  // the first request shows nothing
    int closed = 0;
    ASSERT_TRUE(ads->ShowInterstitial([&] { ++closed; }));
    EXPECT_FALSE(house->CanClose()) << "an interstitial runs a moment before it can be closed";
    // Closing too early is ignored, and the ad stays up.
    house->Close();
    EXPECT_TRUE(house->IsShowing());
    Seconds(HouseAdNetwork::CLOSABLE_AFTER + 0.1f);
    ASSERT_TRUE(house->CanClose());
    house->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    // Closing after 1 s must answer false; waiting out the full length grants the reward, but the
    // answer still comes only with Close.
    for (bool sitThrough : {false, true}) {
        bool paid = true;
        ASSERT_TRUE(ads->ShowRewarded([&](bool w) { paid = w; }));
        EXPECT_TRUE(house->CanClose()) << "a video may always be closed, paying nothing early";
        if (sitThrough)
            Seconds(HouseAdNetwork::REWARDED_SECONDS + 0.1f);
        else
            Seconds(1.0f);
        EXPECT_EQ(house->Granted(), sitThrough);
        house->Close();
        EXPECT_EQ(paid, sitThrough);
    }
}

// An unknown word returns false and leaves the output untouched, so it still holds Skipped after
// "maybe".
TEST(TestAdNetwork, ParsesTheCommandLinesAnswers) {
    TestAdNetwork::Answer a = TestAdNetwork::Answer::Watched;
    EXPECT_TRUE(TestAdNetwork::ParseAnswer("none", a));
    EXPECT_EQ(a, TestAdNetwork::Answer::None);
    EXPECT_TRUE(TestAdNetwork::ParseAnswer("skipped", a));
    EXPECT_EQ(a, TestAdNetwork::Answer::Skipped);
    EXPECT_FALSE(TestAdNetwork::ParseAnswer("maybe", a));
    EXPECT_EQ(a, TestAdNetwork::Answer::Skipped);
}

}  // namespace Tavrin::Mosskit
