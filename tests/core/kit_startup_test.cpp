// The kit's start-up and counters over a fake clock and fake dates: the launch-count and
// retention events reach the attribution partners once, games are reported once, milestones fire
// on their counts, and the session record keeps its fields, its order and its consent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KitFixture.h"
#include "kit/ABTestingManager.h"
#include "kit/AnalyticsManager.h"
#include "kit/MmpManager.h"
#include "kit/MmpPrimaryManager.h"
#include "kit/MmpSecondaryManager.h"
#include "kit/NoInternetManager.h"
#include "kit/QXDataManager.h"
#include "kit/QXOutbox.h"
#include "kit/QXUuid.h"
#include "kit/RateManager.h"

namespace Tavrin::Mosskit {
using namespace platform;

// Most tests act out a player's history: Launch() starts the kit again on the same stored
// preferences, so counts and dates carry over, while a new in-memory store makes a new player.
// Results are read mainly from what the first attribution partner recorded.
class KitStartupTest : public KitFixture {
protected:
    // Events the first partner recorded in this launch (partners start on the first frame).
    std::vector<std::string> PartnerEvents() {
        // The list is returned as a copy, so it stays valid after the kit that recorded it has
        // gone.
        Frames(1);
        return kit->mmpManager->primary->recorded();
    }
    static int Count(const std::vector<std::string>& events, const std::string& name) {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

TEST_F(KitStartupTest, TheTwentiethLaunchAloneSendsTheLaunchEvent) {
    // The loop runs one launch past the milestone, which shows that the event is bound to the
    // count of exactly 20 and not to every count from there on.
    for (int launch = 1; launch <= 21; ++launch) {
        Launch();
        EXPECT_EQ(kit->GetPlayerLaunchCount(), launch);
        EXPECT_EQ(kit->IsFirstTimeAppLaunched(), launch == 1);
        std::vector<std::string> events = PartnerEvents();
        EXPECT_EQ(Count(events, "20_game_launch"), launch == 20 ? 1 : 0) << "launch " << launch;
        // Both enabled partners hear it.
        EXPECT_EQ(kit->mmpManager->secondary->recorded(), events);
    }
}

TEST_F(KitStartupTest, DayOneRetentionIsSentOnceAndOnlyOnDayOne) {
    struct Case {
        const char* name;
        std::vector<int> days;  // launch days after the first launch (day 0)
        std::vector<int> sentOn;
    } cases[] = {
        {"day 0 then day 1 twice", {0, 1, 1}, {1}},
        {"day 0 then day 2", {0, 2}, {}},
        {"day 0 twice, then day 1", {0, 0, 1}, {1}},
    };
    for (const Case& c : cases) {
        // A new store makes each case a new player with no first day yet.
        PlayerPrefs::Use(Preferences::OpenInMemory());
        for (size_t i = 0; i < c.days.size(); ++i) {
            // Late in the UTC day, so a day boundary is crossed by the date, not by 24 hours.
            nowMs = START_MS + c.days[i] * DAY_MS + (i % 2 ? 11 : -11) * 3600000LL;
            Launch();
            // For days {0, 1, 1} the second launch sends and the third, again on day 1, does not.
            // The hours prove the date rule: in that case day 1 is reached 46 hours after the
            // first launch, while in {0, 0, 1} it comes only 2 hours after the launch before it,
            // and both count.
            bool expected = i > 0 && c.days[i] == 1 && c.days[i - 1] != 1;
            EXPECT_EQ(Count(PartnerEvents(), "retention_d1"), expected ? 1 : 0) << c.name << ", launch " << i;
        }
        // Later launches must leave the first day as it was written.
        EXPECT_EQ(PlayerPrefs::GetString(QXManager::PLAYER_FIRST_DAY, ""), "03/10/2024") << c.name;
    }
}

TEST_F(KitStartupTest, ShortDatesReadBackAndADamagedFirstDayIsNoRetentionDay) {
    // Dates are handled as whole days since 1 January 1970, so 0 is that day itself and 19792 is
    // 03/10/2024. Starting `back` at -1 keeps day 0 from passing when nothing was written to it.
    for (int64_t day : {0LL, 19792LL, 30000LL}) {
        int64_t back = -1;
        ASSERT_TRUE(QXManager::ParseShortDate(QXManager::ShortDate(day), back));
        EXPECT_EQ(back, day);
    }
    int64_t ignored = 0;
    // Matching the pattern of digits is not enough: the month must exist and so must the day in
    // it, and 02/30/2024 fails although 2024 is a leap year.
    for (const char* bad : {"", "NoDate", "13/01/2024", "02/30/2024", "3/10/2024x", "10.03.2024"})
        EXPECT_FALSE(QXManager::ParseShortDate(bad, ignored)) << bad;
    PlayerPrefs::SetString(QXManager::PLAYER_FIRST_DAY, "not a date");
    Launch();
    EXPECT_FALSE(kit->IsPlayerRetentionDay(1));
    EXPECT_EQ(Count(PartnerEvents(), "retention_d1"), 0);
}

TEST_F(KitStartupTest, GamesAreReportedOnceAndLevelMilestonesFireOnTheirCounts) {
    Launch();
    // The partners start on the first frame, so it has to pass before the events that are checked
    // below.
    Frames(1);
    kit->OnGameFinished(true, 1.0f);  // without a start: ignored
    EXPECT_EQ(kit->dataManager->GetLevelPlayed(), 0);
    kit->OnGameStarted(1);
    kit->OnGameStarted(1);  // already started: ignored
    // The doubled start must be ignored in both places that count it, the stored total and the
    // running session.
    EXPECT_EQ(PlayerPrefs::GetInt(QXManager::PLAYER_GAME_COUNT), 1);
    EXPECT_EQ(kit->analyticsManager->GetSession().nbStart, 1);
    for (int level = 1; level <= 6; ++level) {
        // Level 1 is still open from the start above, so only the later levels need one.
        if (level > 1) kit->OnGameStarted(level);
        nowMs += 1500;
        kit->OnGameFinished(true, static_cast<float>(level + 1));
    }
    EXPECT_EQ(kit->dataManager->GetLevelPlayed(), 6);
    const std::vector<std::string>& events = kit->mmpManager->primary->recorded();
    EXPECT_EQ(Count(events, "1_level_played"), 1);
    EXPECT_EQ(Count(events, "5_level_played"), 1);
    EXPECT_EQ(Count(events, "6_level_played"), 0);
    const AnalyticsManager::Session& s = kit->analyticsManager->GetSession();
    // The number of starts was 1 while the first game was open and is 0 now: a finished game
    // leaves this count and goes into the wins.
    EXPECT_EQ(s.nbStart, 0);
    EXPECT_EQ(s.nbWin, 6);
    ASSERT_EQ(s.games.size(), 6u);
    // Each game lasts as long as the fake clock was moved between its start and its finish, 1500
    // ms.
    EXPECT_EQ(s.games[0].playtime, 1500);
    EXPECT_EQ(s.games[5].status, "WIN");
}

TEST_F(KitStartupTest, AdCountersSendTheirMilestones) {
    Launch();
    Frames(1);
    QXDataManager& data = *kit->dataManager;
    // Both loops go one past their last expected milestone, 20 and 7, so an event sent on every
    // count beyond it would show in the list.
    for (int i = 0; i < 21; ++i) data.IncrementInterstitialsNb();
    for (int i = 0; i < 8; ++i) data.IncrementRewardedsNb();
    EXPECT_EQ(data.GetInterstitialsNb(), 21);
    EXPECT_EQ(data.GetRewardedsNb(), 8);
    std::vector<std::string> milestones;
    for (const std::string& e : kit->mmpManager->primary->recorded())
        if (e.find("_watched") != std::string::npos) milestones.push_back(e);
    EXPECT_EQ(milestones,
        (std::vector<std::string>{"10_interstitials_watched", "15_interstitials_watched", "20_interstitials_watched",
            "2_rewardeds_watched", "5_rewardeds_watched", "7_rewardeds_watched"}));
    // Stored under the kit's key scheme.
    EXPECT_EQ(PlayerPrefs::GetInt("INTERSTITIALS_NB1"), 21);
}

TEST_F(KitStartupTest, SessionRecordKeepsItsFieldsInOrderAndCountsFrames) {
    Launch();
    AnalyticsManager& analytics = *kit->analyticsManager;
    Frames(1);  // starts the session (and counts as a loading frame)
    // A session with no frames counted past loading reports fps 0.
    nlohmann::ordered_json empty = analytics.SessionEnd();
    // No frame time has been counted yet, so a plain division would be by zero; the record has to
    // hold 0 instead.
    EXPECT_EQ(empty["session"]["fps"], 0);
    EXPECT_EQ(empty["session"]["fps_ads"], 0);

    analytics.SessionStart();
    // The loading frames are left out of the rate. The 60 that follow last 2 s, which gives the 30
    // fps and the time_no_ads of 2 checked below.
    Frames(AnalyticsManager::TIME_LOAD_NB + 60);  // the rest of the loading frames, then 2 s at 30 fps
    analytics.InterstitialShow();
    analytics.InterstitialShow();
    analytics.AddCustomEvent(3);
    analytics.OnGameStarted(4);
    analytics.AddBannerAd({0.002, "FR", "house", "house-banner", "bottom", "MY_BANNER_PLACEMENT", "c1"});
    // Playtime follows this clock and not the frames: it comes out as 2500 ms although only 2 s of
    // frames were counted.
    nowMs += 2500;
    nlohmann::ordered_json record = analytics.SessionEnd();
    // The ordered JSON type keeps keys as they were inserted, where the default one would sort
    // them. Comparing the lists therefore checks the order as well as the names.
    std::vector<std::string> keys, sessionKeys;
    for (auto& [k, v] : record.items()) keys.push_back(k);
    for (auto& [k, v] : record["session"].items()) sessionKeys.push_back(k);
    EXPECT_EQ(keys,
        (std::vector<std::string>{"device_key", "device_platform", "device_advertising_id", "device_model", "device_os_version",
            "device_memory_size", "device_processor_count", "device_processor_frequency", "device_processor_type", "game_key",
            "game_version", "game_ab_testing", "sdk_version", "session"}));
    EXPECT_EQ(sessionKeys,
        (std::vector<std::string>{"key", "is_first", "nb_start", "nb_win", "nb_lose", "playtime", "time_load", "time_no_ads",
            "time_ads", "fps", "fps_no_ads", "fps_ads", "app_tracking_status", "push_notif_status", "attribution", "bundleID",
            "mmp", "mediation", "installerName", "events", "games", "ads_interstitial", "ads_rewarded", "ads_banner"}));
    const auto& s = record["session"];
    EXPECT_TRUE(QXUuid::IsV4(s["key"].get<std::string>()));
    EXPECT_NE(s["key"], empty["session"]["key"]) << "a new key per session";
    EXPECT_EQ(s["is_first"], true);
    EXPECT_EQ(s["fps"], 30);
    EXPECT_EQ(s["fps_no_ads"], 30);
    EXPECT_EQ(s["fps_ads"], 0);
    EXPECT_EQ(s["time_no_ads"], 2);
    EXPECT_EQ(s["playtime"], 2500);
    EXPECT_EQ(s["events"]["interstitial_show"], 2);
    EXPECT_EQ(s["events"]["custom_event_3"], 1);
    EXPECT_EQ(s["games"][0]["level"], 4);
    EXPECT_EQ(s["games"][0]["playtime"], 2500) << "an open game is closed with its playtime";
    // The game was closed by the end of the session and never finished, so it has neither a win
    // nor a loss to report.
    EXPECT_TRUE(s["games"][0]["status"].is_null());
    EXPECT_EQ(s["ads_banner"][0]["placement"], "MY_BANNER_PLACEMENT");
    EXPECT_EQ(s["mmp"], MmpSecondaryManager::NAME);
    EXPECT_EQ(s["attribution"]["is_init"], true);
    EXPECT_TRUE(record["device_advertising_id"].is_null()) << "no advertising id on this platform";
    EXPECT_EQ(record["device_platform"], 2);
    EXPECT_GE(record["device_processor_count"].get<int>(), 1);
    // Both sessions wait in the outbox (no back end is set).
    EXPECT_EQ(kit->requestManager->outbox()->Count(), 2);
    // Round half to even.
    EXPECT_EQ(AnalyticsManager::Fps(5, 2.0), 2);
    EXPECT_EQ(AnalyticsManager::Fps(7, 2.0), 4);
}

TEST_F(KitStartupTest, NothingGoesOutAgainstTheStoredConsent) {
    Launch();
    kit->dataManager->SetGdprAds(false);
    kit->dataManager->SetGdprAnalytics(false);
    CloseKit();  // the choice is stored: the next launch starts with it
    // With the launch above these make 20, the count on which the launch event would be sent. The
    // empty list is therefore due to the missing consent and not to the count.
    for (int i = 0; i < 19; ++i) {
        Launch();
        Frames(1);
    }
    EXPECT_EQ(kit->GetPlayerLaunchCount(), 20);
    EXPECT_TRUE(kit->mmpManager->primary->recorded().empty()) << "no partner event without ads consent";
    // A started game gives the session something to report, and still no record may reach the
    // outbox.
    kit->analyticsManager->OnGameStarted(1);
    kit->analyticsManager->SessionEnd();
    EXPECT_EQ(kit->requestManager->outbox()->Count(), 0) << "no session record without analytics consent";
    Analytics::LogEvent("custom_ad_impression_SM", {{"value", 0.001}});
    EXPECT_EQ(Analytics::eventsLogged(), 0);
    // A refused event is counted as dropped, so the refusal itself can be seen.
    EXPECT_EQ(Analytics::eventsDropped(), 1);
    // Consent given again: events flow from then on.
    kit->dataManager->SetGdprAds(true);
    kit->dataManager->IncrementLevelPlayed();
    // Only the new event is there; those held back earlier are not sent afterwards. Analytics
    // consent is still off, so the two entries in the outbox are this event, once for each
    // partner.
    EXPECT_EQ(kit->mmpManager->primary->recorded(), std::vector<std::string>{"1_level_played"});
    EXPECT_EQ(kit->requestManager->outbox()->Count(), 2) << "each partner keeps its event for the back end";
}

TEST_F(KitStartupTest, SamplesSplitPlayersInThirdsAndStayAcrossLaunches) {
    // Set before Launch, so the kit already finds the samples when it draws one. The spaces around
    // "b" must be trimmed, as the group is expected as "3-b".
    config->ABVersion = 3;
    config->ABSamples = {"a", " b "};
    std::map<std::string, int> players;
    for (int player = 0; player < 600; ++player) {
        PlayerPrefs::Use(Preferences::OpenInMemory());
        Launch();
        std::string sample = kit->abTestingManager->GetPlayerSample();
        players[sample]++;
        // The store is not replaced here, so this is the same player coming back.
        Launch();
        EXPECT_EQ(kit->abTestingManager->GetPlayerSample(), sample) << "kept across launches";
        // Cutting two characters removes the version and the dash, "3-control" becoming "control".
        // The check below it passes only the first letter, for a partial match.
        EXPECT_TRUE(kit->abTestingManager->IsPlayerSample(sample.substr(2)));
        EXPECT_TRUE(kit->abTestingManager->IsPlayerSampleContaine(sample.substr(2, 1)));
    }
    ASSERT_EQ(players.size(), 3u);
    // An even draw gives 200 players per group with a standard deviation of about 11.5, so a
    // margin of 40 is roughly three and a half of them and chance alone seldom breaks it.
    for (const char* s : {"3-control", "3-a", "3-b"}) EXPECT_NEAR(players[s], 200, 40) << s;
    // No samples configured: everyone has the empty one, and nothing is stored.
    config->ABSamples.clear();
    PlayerPrefs::Use(Preferences::OpenInMemory());
    Launch();
    EXPECT_EQ(kit->abTestingManager->GetPlayerSample(), "");
    EXPECT_FALSE(PlayerPrefs::HasKey(ABTestingManager::PLAYER_SAMPLE));
}

TEST_F(KitStartupTest, NoNetworkOverlayFollowsReachabilityAndRateStandInShows) {
    Launch();
    GameObject* overlay = GameObject::Create("Overlay");
    kit->noInternetManager->canvas = overlay;
    Reachability::SetOffline(true);
    kit->noInternetManager->CheckInternet();
    EXPECT_TRUE(overlay->activeSelf());
    Reachability::SetOffline(false);
    kit->noInternetManager->CheckInternet();
    // Without the override the real network state counts, and that depends on the machine running
    // the test. The expected value is therefore asked of the system instead of being fixed.
    EXPECT_EQ(overlay->activeSelf(), !Reachability::ProbeSystem()) << "shown exactly while the system has no network";

    RateManager& rate = *kit->rateManager;
    rate.OnGameFinished(true);
    EXPECT_EQ(rate.shown(), 0) << "RateBoxShow is off";
    // Show can be called directly although the automatic display after a game is off. Its argument
    // forces another display, which is refused otherwise once one was shown.
    EXPECT_TRUE(rate.Show(false));
    EXPECT_TRUE(rate.IsShow());
    EXPECT_FALSE(rate.Show(false)) << "once a run unless forced";
    EXPECT_TRUE(rate.Show(true));
    // Frames run at 30 per second, so this is the visible time in frames, with two more to get
    // past its end.
    Frames(static_cast<int>(RateManager::VISIBLE_SECONDS * 30) + 2);
    EXPECT_FALSE(rate.IsShow());
}

}  // namespace Tavrin::Mosskit
