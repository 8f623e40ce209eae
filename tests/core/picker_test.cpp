// The weapon picker on the real main scene: two owned offers and one locked one for a video, the
// forced third offer, one pick per showing, videos that fail or are skipped, and the slide.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ScreensFixture.h"
#include "platform/math/Mathf.h"
#include "ui/UIItemMenuElement.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

// Opens the weapon picker in the loaded scene and checks what it offers, which picks it accepts
// and what they change. OpenPicker requests play and lets time run until the state is PickWeapon;
// Shown then keeps the active entries in the picker's own order, so an index into it is an offer's
// place. Picks enter through OnClick, through a tap on the entry's Button or straight through
// PickWeapon. Results are read from the game state, the player's weapon, the stored unlocks and
// the recorded events.
class PickerTest : public ScreensFixture {
protected:
    UIItemMenu* picker() { return game()->uIItemMenu.get(); }
    // Home, PLAY, and the picker up.
    void OpenPicker() {
        Load();
        game()->state = S::WillPlaying;
        Seconds(1.4);
        // ASSERT_EQ leaves the enclosing function with a bare return, so this helper has to stay
        // void.
        ASSERT_EQ(game()->state.get(), S::PickWeapon);
    }
    std::vector<UIItemMenuElement*> Shown() {
        std::vector<UIItemMenuElement*> shown;
        for (UIItemMenuElement* e : picker()->GetUIItemMenuElement())
            if (e->gameObject()->activeSelf()) shown.push_back(e);
        return shown;
    }
    UIItemMenuElement* EntryOf(const std::string& fixId) {
        for (UIItemMenuElement* e : picker()->GetUIItemMenuElement())
            if (e->weapon && e->weapon->fixID == fixId) return e;
        return nullptr;
    }
    Button* ButtonOf(UIItemMenuElement* e) { return e ? e->GetComponent<Button>() : nullptr; }
};

TEST_F(PickerTest, AFirstRunOffersTwoStartingWeaponsAndALockedOneLast) {
    OpenPicker();
    EXPECT_EQ(picker()->GetUIItemMenuElement().size(), player()->weapons.size()) << "one entry per weapon, made once";
    std::vector<UIItemMenuElement*> shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    const std::set<std::string> starting(UIItemMenu::STARTING_WEAPONS.begin(), UIItemMenu::STARTING_WEAPONS.end());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(starting.count(shown[i]->weapon->fixID)) << shown[i]->weapon->fixID;
        EXPECT_FALSE(shown[i]->Ads->activeSelf());
    }
    EXPECT_FALSE(data()->IsUnlockWeapon(shown[2]->weapon->fixID)) << "the video offer is the last one shown";
    EXPECT_TRUE(shown[2]->Ads->activeSelf());
    EXPECT_TRUE(picker()->backgroundAds->activeSelf());
    // The comparison is exact, so the slide must have come to rest on SHOWN_Y within the 1.4 s
    // that OpenPicker waits.
    EXPECT_EQ(picker()->scrollView->transform()->localPosition().y, UIItemMenu::SHOWN_Y) << "slid in";
}

TEST_F(PickerTest, EveryWeaponOwnedOffersThreeOwnedAndHidesTheVideoMarker) {
    // Each key is the id between WEAPON and a final 1: id 3 gives WEAPON31, id 11 gives WEAPON111.
    for (const char* id : {"0", "1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"})
        PlayerPrefs::SetInt(std::string("WEAPON") + id + "1", 1);
    OpenPicker();
    // Works from the player's own list, so it also reaches weapons the ids above leave out, such
    // as 2. The offers were already drawn when the picker opened, hence the second draw below.
    for (const auto& w : player()->weapons) data()->UnlockWeapon(w->fixID);
    picker()->LoadThreeWeapon();
    std::vector<UIItemMenuElement*> shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    for (UIItemMenuElement* e : shown) EXPECT_TRUE(e->IsOwned());
    EXPECT_FALSE(picker()->backgroundAds->activeSelf());
}

TEST_F(PickerTest, TheForcedWeaponIsTheThirdOfferOwnedOrNot) {
    // Must be set before OpenPicker, because the offers are chosen while the picker opens.
    Utils::FORCE_WEAPON = "7";  // owned from the start
    OpenPicker();
    std::vector<UIItemMenuElement*> shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2]->weapon->fixID, "7");
    EXPECT_NE(shown[0]->weapon->fixID, "7");
    EXPECT_NE(shown[1]->weapon->fixID, "7");
}

TEST_F(PickerTest, TwoQuickTapsPickOnlyTheFirst) {
    OpenPicker();
    std::vector<UIItemMenuElement*> shown = Shown();
    const std::string first = shown[0]->weapon->fixID;
    shown[0]->OnClick();
    shown[1]->OnClick();  // before the panel is gone: its interstitial's completion finds the pick made
    Seconds(1.0);
    EXPECT_EQ(player()->weapon->fixID, first);
    int picks = 0;
    // Only pick events that carry a "picked" field count as a completed pick.
    for (const auto& e : events)
        if (e["event"] == "pick" && e.contains("picked")) ++picks;
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(game()->state.get(), S::Playing);
    EXPECT_EQ(picker()->scrollView->transform()->localPosition().y, UIItemMenu::HIDDEN_Y) << "slid away";
}

TEST_F(PickerTest, AnAdCoversThePickerFromTaps) {
    OpenPicker();
    // Longer than the one second waited below, so the ad is still up when the state is checked.
    network->showSeconds = 2.0f;
    ASSERT_TRUE(ads()->ShowRewarded({}));
    // OnClick is called directly, past the touch routing, so the refusal has to come from the code
    // behind the click.
    Shown()[0]->OnClick();
    Seconds(1.0);
    EXPECT_EQ(game()->state.get(), S::PickWeapon) << "a tap under a full-screen ad reaches nothing";
}

TEST_F(PickerTest, TheLockedOfferNeedsTheWholeVideo) {
    struct Case {
        TestAdNetwork::Answer answer;
        bool unlocked;
    };
    for (const Case& c : {Case{TestAdNetwork::Answer::Skipped, false}, Case{TestAdNetwork::Answer::None, false},
             Case{TestAdNetwork::Answer::Watched, true}}) {
        SCOPED_TRACE(TestAdNetwork::AnswerName(c.answer));
        network->answer = c.answer;
        OpenPicker();
        UIItemMenuElement* locked = Shown().back();
        const std::string id = locked->weapon->fixID;
        ASSERT_TRUE(Tap(ButtonOf(locked)));
        Seconds(1.0);
        EXPECT_EQ(data()->IsUnlockWeapon(id), c.unlocked);
        EXPECT_EQ(game()->state.get(), c.unlocked ? S::Playing : S::PickWeapon) << "a failed video leaves the picker open";
        if (c.unlocked) { EXPECT_EQ(player()->weapon->fixID, id); }
        // Runs the fixture's cycle by hand so that an unlock or an open picker does not carry over
        // to the next answer. SetUp comes last, which leaves the framework's closing TearDown a
        // fixture to take down.
        TearDown();
        SetUp();
        network->answer = c.answer;
    }
}

TEST_F(PickerTest, AReleaseDuringThePickEndsTheWeaponsSteering) {
    StartLevel();
    DestructibleCar* car = map()->car.get();
    // The finger is down, firing and steering, when the magazine runs dry.
    Touch(PointerEvent::Type::Down, Vector2(360, 500));
    Frames(2);
    ASSERT_TRUE(car->rotate);
    // Emptying the magazine with the finger still down makes the next frame open the picker in the
    // middle of a touch.
    player()->weapon->ammunition = 0;
    Frames(1);
    ASSERT_EQ(game()->state.get(), S::PickWeapon);
    Touch(PointerEvent::Type::Up, Vector2(360, 500));
    Frames(1);
    EXPECT_FALSE(car->rotate) << "the lift reached no weapon, yet the platform must be free again";
    picker()->PickWeapon("0");
    const float before = game()->GetRotationContainer()->localEulerAngles().y;
    Seconds(1.0);
    // DeltaAngle takes the short way round the circle: from 355 to 15 degrees it gives 20, not
    // -340. The absolute value accepts a turn in either direction.
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(before, game()->GetRotationContainer()->localEulerAngles().y)), 10.0f)
        << "the platform turns on its own again";
}

}  // namespace Tavrin
