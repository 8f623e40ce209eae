// The boost on the real main scene: the offer's kinds never repeat, the offer slides in 4 s into a
// level and is taken only for a video watched to the end, the multipliers follow the held weapon
// across a switch and are given back, unlimited ammunition spends nothing, its switch button
// empties the weapon so the picker comes back, and leaving play ends everything.
#include <gtest/gtest.h>

#include <cmath>

#include "ScreensFixture.h"
#include "core/Boost.h"
#include "platform/math/Random.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "ui/MenuGame.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;
using Kind = Boost::Type;

class BoostTest : public ScreensFixture {
protected:
    void TearDown() override {
        ScreensFixture::TearDown();
        Utils::INFINITE_AMO = false;
    }
    Boost* boost() { return game()->menuGame->boost.get(); }
    IWeapon* held() { return player()->weapon.get(); }
    // A weapon other than the gun "0" that the catalogue holds (some are withheld from play).
    std::string OtherWeapon() {
        for (const Ref<IWeapon>& w : player()->weapons)
            if (w && w->fixID != "0" && catalogue()->GetWeapon(w->fixID)) return w->fixID;
        return "";
    }
    const IWeapon* Template(const IWeapon* w) { return catalogue()->GetWeapon(w->fixID); }
    // The offer has slid in (StartLevel leaves the HUD shown for about 1.2 s already).
    void WaitForOffer() {
        Seconds(4.0);
        ASSERT_FLOAT_EQ(boost()->offerX(), Boost::SHOWN_X);
    }
    // The offer, made of `kind`, pressed and its video sat through.
    void TakeBoost(Kind kind) {
        WaitForOffer();
        boost()->type = kind;
        ASSERT_TRUE(Tap(boost()->bBoost.get()));
        Seconds(network->showSeconds + 0.2);
        ASSERT_FALSE(ads()->IsInterstitialOrRewardedVisible());
    }
    // Rounds the held gun spends with a finger held on the screen's middle for `seconds`.
    int RoundsSpentHolding(double seconds) {
        const int before = held()->ammunition;
        const Vector2 middle(360, 640);
        Touch(PointerEvent::Type::Down, middle);
        Seconds(seconds);
        Touch(PointerEvent::Type::Up, middle);
        Frames(1);
        return before - held()->ammunition;
    }
};

TEST_F(BoostTest, ConsecutiveOffersNeverProposeTheSameKindAndAllKindsComeUp) {
    Load();
    for (int seed : {1, 2, 3, 4, 5}) {
        Random::InitState(seed);
        int seen[Boost::TYPE_COUNT] = {};
        Kind previous = boost()->type;
        for (int offer = 0; offer < 40; ++offer) {
            boost()->Hide();
            boost()->Display();
            const Kind now = boost()->type;
            ASSERT_NE(now, Kind::None);
            ASSERT_NE(now, previous) << "seed " << seed << ", offer " << offer;
            ++seen[static_cast<int>(now)];
            previous = now;
        }
        for (Kind k : {Kind::Damage, Kind::Speed, Kind::Ammo})
            EXPECT_GT(seen[static_cast<int>(k)], 5) << "seed " << seed << ": " << Boost::TypeName(k) << " is rarely offered";
    }
}

TEST_F(BoostTest, TheOfferSlidesInFourSecondsIntoTheLevelAndShowsItsKindsPicture) {
    Load();
    game()->state = S::WillPlaying;
    // The HUD is shown when play first begins, 0.3 s after the car is placed.
    int frames = 0;
    while (!game()->menuGame->gameObject()->activeInHierarchy() && frames++ < 60) Frames(1);
    ASSERT_TRUE(game()->menuGame->gameObject()->activeInHierarchy());
    struct Moment {
        double at;
        float x;  // NaN: somewhere on the way
    };
    const float onTheWay = std::nanf("");
    double elapsed = 0.0;
    for (Moment m : {Moment{3.9, Boost::HIDDEN_X}, Moment{4.35, onTheWay}, Moment{4.75, Boost::SHOWN_X}}) {
        Seconds(m.at - elapsed);
        elapsed = m.at;
        if (std::isnan(m.x)) {
            EXPECT_GT(boost()->offerX(), Boost::HIDDEN_X) << "at " << m.at << " s";
            EXPECT_LT(boost()->offerX(), Boost::SHOWN_X) << "at " << m.at << " s";
        } else {
            EXPECT_FLOAT_EQ(boost()->offerX(), m.x) << "at " << m.at << " s";
        }
    }
    const Kind kind = boost()->type;
    const std::shared_ptr<Texture>& picture = kind == Kind::Damage ? boost()->sDamage
        : kind == Kind::Speed                                      ? boost()->sSpeed
                                                                   : boost()->sAmmo;
    ASSERT_TRUE(picture);
    EXPECT_EQ(boost()->iBoost->sprite, picture);
    EXPECT_TRUE(boost()->bBoost->IsInteractable()) << "a video is ready";

    // Leaving play slides it out at once.
    game()->state = S::Home;
    Frames(2);
    EXPECT_FLOAT_EQ(boost()->offerX(), Boost::HIDDEN_X);
}

TEST_F(BoostTest, OnlyAVideoWatchedToTheEndGivesTheBoost) {
    struct Case {
        const char* name;
        TestAdNetwork::Answer answer;
        bool boosted;
    };
    for (Case c : {Case{"skipped", TestAdNetwork::Answer::Skipped, false}, Case{"no video", TestAdNetwork::Answer::None, false},
             Case{"watched", TestAdNetwork::Answer::Watched, true}}) {
        SCOPED_TRACE(c.name);
        network->answer = c.answer;
        StartLevel();
        WaitForOffer();
        boost()->type = Kind::Damage;
        const int damage = held()->damage;
        Tap(boost()->bBoost.get());
        Seconds(network->showSeconds + 0.2);
        EXPECT_EQ(player()->isBoost, c.boosted);
        EXPECT_EQ(held()->damage, c.boosted ? damage * 2 : damage);
        EXPECT_EQ(boost()->bBoost->gameObject()->activeSelf(), !c.boosted) << "the offer stays until taken";
        EXPECT_EQ(boost()->effectDamage->activeSelf(), c.boosted);
        EXPECT_EQ(boost()->bBoost->IsInteractable(), c.answer != TestAdNetwork::Answer::None && !c.boosted);
        game()->state = S::Home;
        Frames(2);
        TearDown();
        SetUp();
    }
}

TEST_F(BoostTest, MultipliersFollowTheHeldWeaponAcrossASwitchAndAreGivenBack) {
    struct Case {
        Kind kind;
        int damageTemplate;  // 0: the catalogue's own
        int boostedDamage;  // -2: same as the template
        float cooldownFactor;  // of the template's attackSpeed while boosted
    };
    for (Case c : {Case{Kind::Damage, 10, 20, 1.0f}, Case{Kind::Damage, 7, 14, 1.0f}, Case{Kind::Damage, -1, -1, 1.0f},
             Case{Kind::Speed, 0, -2, 0.5f}, Case{Kind::Ammo, 0, -2, 1.0f}}) {
        SCOPED_TRACE(std::string(Boost::TypeName(c.kind)) + " " + std::to_string(c.damageTemplate));
        StartLevel("0");
        const std::string other = OtherWeapon();
        ASSERT_FALSE(other.empty());
        // The templates are the catalogue's for the whole run: their damage is put back below.
        std::vector<std::pair<IWeapon*, int>> authored;
        for (const std::string& id : {std::string("0"), other})
            if (c.damageTemplate != 0) {
                IWeapon* t = const_cast<IWeapon*>(catalogue()->GetWeapon(id));
                authored.emplace_back(t, t->damage);
                t->damage = c.damageTemplate;
                for (const Ref<IWeapon>& w : player()->weapons)
                    if (w && w->fixID == id) w->damage = c.damageTemplate;
            }
        IWeapon* first = held();
        TakeBoost(c.kind);
        if (HasFatalFailure()) return;
        auto expectBoosted = [&](const IWeapon* w) {
            const IWeapon* t = Template(w);
            EXPECT_EQ(w->damage, c.boostedDamage == -2 ? t->damage : c.boostedDamage) << w->fixID;
            EXPECT_FLOAT_EQ(w->attackSpeed, t->attackSpeed * c.cooldownFactor) << w->fixID;
        };
        auto expectTemplate = [&](const IWeapon* w) {
            EXPECT_EQ(w->damage, Template(w)->damage) << w->fixID;
            EXPECT_FLOAT_EQ(w->attackSpeed, Template(w)->attackSpeed) << w->fixID;
        };
        expectBoosted(first);
        boost()->BoostWeapon();
        expectBoosted(first);  // computed from the template: boosting again does not compound

        player()->SelectWeapon(other);
        ASSERT_EQ(held()->fixID, other);
        expectTemplate(first);
        expectBoosted(held());

        // Winning ends the boost on the next frame, and the weapon in hand is itself again.
        game()->state = S::WillWinning;
        Frames(1);
        EXPECT_FALSE(player()->isBoost);
        expectTemplate(held());
        EXPECT_FALSE(Utils::INFINITE_AMO);
        for (GameObject* fx : {boost()->effectDamage.get(), boost()->effectSpeed.get(), boost()->effectAmmo.get()})
            EXPECT_FALSE(fx->activeSelf());
        for (auto [t, damage] : authored) t->damage = damage;
        TearDown();
        SetUp();
    }
}

TEST_F(BoostTest, AGunFiresTwiceAsOftenUnderTheSpeedBoostAndSpendsNothingUnderTheAmmunitionOne) {
    int plain = 0;
    for (Kind kind : {Kind::None, Kind::Speed, Kind::Ammo}) {
        SCOPED_TRACE(Boost::TypeName(kind));
        StartLevel("0");  // a gun: it fires every attackSpeed while the finger is down
        if (kind != Kind::None) TakeBoost(kind);
        if (HasFatalFailure()) return;
        held()->ammunition = held()->nbMaxMunition - 1;  // under the ammunition boost, anything but empty stays
        const int before = held()->ammunition;
        const int spent = RoundsSpentHolding(2.0);
        if (kind == Kind::None) {
            plain = spent;
            EXPECT_GE(plain, 8) << "0.2 s between rounds";
        } else if (kind == Kind::Speed) {
            // Twice the rate, within the frames a cooldown rounds to (not the same, nor compounded).
            EXPECT_NEAR(static_cast<double>(spent) / plain, 2.0, 0.4) << spent << " against " << plain;
        } else {
            EXPECT_EQ(held()->ammunition, before);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(BoostTest, TheAmmunitionBoostsSwitchButtonComesAfterEightSecondsAndBringsThePickerBack) {
    StartLevel("0");
    held()->ammunition = 3;
    TakeBoost(Kind::Ammo);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Utils::INFINITE_AMO);
    EXPECT_EQ(held()->ammunition, held()->nbMaxMunition) << "filled when taken";
    EXPECT_TRUE(boost()->effectAmmo->activeSelf());
    Button* change = boost()->bBoostSwitchWeapon.get();
    // The boost began when the video closed, 0.2 s before TakeBoost returned.
    Seconds(Boost::SWITCH_WEAPON_DELAY - 0.5);
    EXPECT_FALSE(change->gameObject()->activeSelf());
    Seconds(0.5);
    ASSERT_TRUE(change->gameObject()->activeSelf());
    Seconds(Boost::SWITCH_WEAPON_FADE + 0.1);
    for (Graphic* g : change->gameObject()->GetComponentsInChildren<Graphic>(true)) EXPECT_FLOAT_EQ(g->alpha(), 1.0f);

    ASSERT_TRUE(Tap(change));
    Seconds(network->showSeconds + 0.2);  // the interstitial, if one was shown
    EXPECT_EQ(game()->state.get(), S::PickWeapon) << "the emptied weapon brings the picker back";
    EXPECT_FALSE(change->gameObject()->activeSelf());
    EXPECT_TRUE(player()->isBoost) << "the boost runs on through the pick";

    game()->uIItemMenu->PickWeapon(OtherWeapon());
    Seconds(0.5);
    ASSERT_EQ(game()->state.get(), S::Playing);
    EXPECT_TRUE(Utils::INFINITE_AMO);
    Seconds(Boost::SWITCH_WEAPON_DELAY);
    EXPECT_TRUE(change->gameObject()->activeSelf()) << "again 8 s after the boosted pick";

    // Back home: everything ends, and a pending button never comes.
    Tap(game()->menuGame->bBack.get());
    Seconds(1.0);
    EXPECT_FALSE(Utils::INFINITE_AMO);
    EXPECT_FALSE(player()->isBoost);
    EXPECT_FALSE(change->gameObject()->activeSelf());
}

}  // namespace Tavrin
