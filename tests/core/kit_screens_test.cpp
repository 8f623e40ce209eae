// The kit's screens on the real main scene: translations that change every text at once, the
// settings panel and its switches, the consent screen's pages and stored choices, and the
// no-network overlay of the home screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScreensFixture.h"
#include "kit/GdprManager.h"
#include "kit/I18nManager.h"
#include "kit/NoInternetManager.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SettingManager.h"
#include "platform/debug/Log.h"
#include "platform/net/Reachability.h"
#include "platform/services/Browser.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ui/MenuBegin.h"

namespace Tavrin {
using namespace platform;
using Mosskit::GdprManager;
using Mosskit::I18nManager;
using Mosskit::SettingManager;

// Two process-wide values are changed by the tests here, the offline override and LC_ALL, and
// TearDown puts both back. That also happens when an ASSERT ends a test early, so the tests need
// no cleanup of their own for them.
class KitScreensTest : public ScreensFixture {
protected:
    void TearDown() override {
        Reachability::SetOffline(false);
        unsetenv("LC_ALL");
        ScreensFixture::TearDown();
    }
    Mosskit::QXDataManager* kitData() { return Mosskit::QXManager::instance->dataManager.get(); }
    Text* PlayLabel() { return game()->menuBegin->bPlay->GetComponentInChildren<Text>(true); }
};

TEST_F(KitScreensTest, EveryTranslatedTextChangesWithTheLanguage) {
    Load();
    I18nManager* i18n = I18nManager::instance.get();
    ASSERT_TRUE(i18n);
    ASSERT_GE(i18n->languages().size(), 6u);
    EXPECT_EQ(i18n->GetLanguage(), "EN");
    EXPECT_EQ(PlayLabel()->text, "PLAY");
    EXPECT_EQ(i18n->GetString("no such key"), "no such key") << "a key without a translation reads as itself";
    // Only the disappearance of the placeholder is checked, not the words that take its place.
    EXPECT_EQ(
        i18n->GetString("Ads keep [GAME] free. You choose what your data may be used for.").find("[GAME]"), std::string::npos);

    i18n->SetLanguage("FR");
    EXPECT_EQ(PlayLabel()->text, "JOUER") << "registered texts change at once";
    EXPECT_EQ(kitData()->GetLanguage(), "FR") << "the choice is kept";
    // Round the table and back to the start.
    for (size_t i = 0; i < i18n->languages().size(); ++i) i18n->NextLanguages();
    // The number of steps comes from the table itself, so a new language needs no change here. The
    // test passes only if NextLanguages wraps round from the last entry to the first.
    EXPECT_EQ(i18n->GetLanguage(), "FR");

    // The part before the underscore or dot decides: "pt_BR" gives "PT". "C", "POSIX" and an empty
    // name carry no language and give an empty code, and "fil_PH" does too, rather than being cut
    // to two letters.
    const struct {
        const char* locale;
        const char* code;
    } locales[] = {{"fr_FR.UTF-8", "FR"}, {"de", "DE"}, {"pt_BR", "PT"}, {"C", ""}, {"C.UTF-8", ""}, {"POSIX", ""}, {"", ""},
        {"fil_PH", ""}};
    for (const auto& l : locales) EXPECT_EQ(I18nManager::LanguageOfLocale(l.locale), l.code) << l.locale;
}

TEST_F(KitScreensTest, TheFirstLanguageIsTheSystemsWhenThePlayerChoseNone) {
    // Set before Load, so that the locale is in place when the first language is picked. The last
    // argument makes setenv replace a value inherited from the shell.
    setenv("LC_ALL", "es_ES.UTF-8", 1);
    Load();
    EXPECT_EQ(I18nManager::instance->GetLanguage(), "ES");
    EXPECT_EQ(PlayLabel()->text, "JUGAR");
}

TEST_F(KitScreensTest, ABrokenTableLeavesTheKeysShowingAndSaysWhere) {
    // The shipped table has to be read first, while the usual resources folder is still the root,
    // because the end of the test looks at what remains of it.
    Load();
    namespace fs = std::filesystem;
    // The process number keeps test processes running side by side out of each other's folder.
    fs::path dir = fs::path(::testing::TempDir()) / ("wy-i18n-" + std::to_string(::getpid()));
    fs::create_directories(dir / "I18n");
    // The text stops where the value of "strings" should begin, so it cannot be parsed. The
    // unnamed stream is destroyed at the end of the statement, which flushes and closes the file
    // before it is read.
    std::ofstream(dir / "I18n" / "Broken.json") << "{\"languages\": [\"EN\"], \"strings\": ";
    std::vector<std::string> errors;
    // The listener writes into the local `errors`, so it has to be removed before this function
    // returns. The text arrives as a view and is copied into a string.
    int id = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) errors.emplace_back(text);
    });
    Resources::SetRoot(dir.string());
    EXPECT_FALSE(I18nManager::instance->LoadTable("I18n/Broken"));
    EXPECT_FALSE(I18nManager::instance->LoadTable("I18n/Missing"));
    // The root and the listener are put back before the first ASSERT below, which would leave the
    // function at once on failure.
    Resources::SetRoot(WY_TEST_RESOURCES);
    Debug::RemoveListener(id);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Broken.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("I18n/Missing"), std::string::npos) << errors[1];
    EXPECT_EQ(I18nManager::instance->GetString("PLAY"), "PLAY") << "what was read before stays";
    fs::remove_all(dir);
}

TEST_F(KitScreensTest, TheSettingsPanelSwitchesAndRemembers) {
    Load();
    ASSERT_TRUE(Tap(game()->menuBegin->bSettings.get()));
    SettingManager* settings = SettingManager::instance.get();
    ASSERT_TRUE(settings && settings->content->activeSelf()) << "the begin screen's settings button opens the panel";
    EXPECT_NE(settings->tVersion->text.find("  sdk"), std::string::npos);
    ASSERT_TRUE(settings->bSoundEffect->gameObject()->activeInHierarchy());
    EXPECT_TRUE(kitData()->GetSoundEffect());
    // A switch is checked in two places, the stored setting and the colour the player sees, once
    // before the tap and once after it.
    EXPECT_EQ(settings->bSoundEffect->graphic()->color, SettingManager::COLOR_ON);
    ASSERT_TRUE(Tap(settings->bSoundEffect.get()));
    EXPECT_FALSE(kitData()->GetSoundEffect());
    EXPECT_EQ(settings->bSoundEffect->graphic()->color, SettingManager::COLOR_OFF);
    ASSERT_TRUE(Tap(settings->bVibration.get()));
    EXPECT_FALSE(kitData()->GetVibration());

    // The language button steps through the table and shows the language's code.
    ASSERT_TRUE(settings->bLang->gameObject()->activeInHierarchy());
    ASSERT_TRUE(Tap(settings->bLang.get()));
    // Compared with the manager's current language instead of a fixed code, so the table's order
    // may change. The next check makes sure the tap really moved away from English.
    EXPECT_EQ(settings->bLang->GetComponentInChildren<Text>(true)->text, I18nManager::instance->GetLanguage());
    EXPECT_NE(I18nManager::instance->GetLanguage(), "EN");

    // Two taps on the version 0.25 s apart open the ads' test panel; 0.35 s apart do not.
    EXPECT_FALSE(settings->OnVersionTap(10.0f));
    EXPECT_TRUE(settings->OnVersionTap(10.25f));
    EXPECT_FALSE(settings->OnVersionTap(10.60f));
    EXPECT_EQ(settings->testPanelOpened, 1);

    ASSERT_TRUE(Tap(settings->bClose.get()));
    EXPECT_FALSE(settings->content->activeSelf());
}

TEST_F(KitScreensTest, TheConsentScreenStoresWhatThePlayerChose) {
    Load();
    GdprManager* consent = GdprManager::instance.get();
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->page(), 0);
    EXPECT_EQ(consent->gridPrivacies->childCount(), static_cast<int>(consent->privacies.size())) << "a button per partner";
    // The privacy button belongs to the settings panel, so the panel is opened and given a frame
    // before the tap.
    SettingManager::ShowPanel();
    Frames(1);
    ASSERT_TRUE(Tap(SettingManager::instance->bDataPrivacy.get()));
    EXPECT_EQ(consent->page(), 1) << "the privacy button opens the consent screen";

    // Decline, read on, switch both off, save: both consents stored as false.
    ASSERT_TRUE(Tap(consent->bS1No.get()));
    EXPECT_EQ(consent->page(), 2);
    ASSERT_TRUE(Tap(consent->bS2Next.get()));
    EXPECT_EQ(consent->page(), 3);
    // A tap flips a switch, so one that is already off must not be tapped or it would go on.
    for (Toggle* toggle : {consent->togAnalytics.get(), consent->togAds.get()}) {
        if (toggle->isOn()) { ASSERT_TRUE(Tap(toggle->GetComponent<Button>())); }
        EXPECT_FALSE(toggle->isOn());
    }
    ASSERT_TRUE(Tap(consent->bS3Accept.get()));
    // Page 0 stands for a closed screen, the same value as before it was opened.
    EXPECT_EQ(consent->page(), 0);
    EXPECT_FALSE(kitData()->GetGdprAnalytics());
    EXPECT_FALSE(kitData()->GetGdprAds());

    // Shown again, the switches start from what was stored; accepting on page 1 takes everything.
    bool closed = false;
    consent->Show([&] { closed = true; });
    EXPECT_FALSE(consent->togAds->isOn());
    ASSERT_TRUE(Tap(consent->bS1Accept.get()));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(kitData()->GetGdprAnalytics());
    EXPECT_TRUE(kitData()->GetGdprAds());

    // A partner's button asks for its policy page (opened only with a display).
    const int asked = Browser::requests();
    Button* partner = consent->gridPrivacies->GetChild(0)->gameObject()->GetComponent<Button>();
    // An empty callback is enough when nobody waits for the screen to close. The two taps after it
    // walk to page 3 by the way already checked above.
    consent->Show({});
    Tap(consent->bS1No.get());
    Tap(consent->bS2Next.get());
    ASSERT_TRUE(Tap(partner));
    EXPECT_EQ(Browser::requests(), asked + 1);
}

TEST_F(KitScreensTest, TheHomeScreenIsCoveredWhileThereIsNoNetwork) {
    Load();
    auto* overlay = Mosskit::QXManager::instance->noInternetManager->canvas.get();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->activeSelf());
    Reachability::SetOffline(true);
    Frames(1);
    EXPECT_TRUE(overlay->activeSelf()) << "offline at home: the overlay in the next frame";
    Reachability::SetOffline(false);
    Frames(1);
    EXPECT_FALSE(overlay->activeSelf()) << "it goes by itself when the network is back";

    // The state is set by hand, with no level loaded. Half a second gives the overlay many frames
    // in which it could wrongly appear, where one was enough at home.
    game()->state = S::WillPlaying;
    Reachability::SetOffline(true);
    Seconds(0.5);
    EXPECT_FALSE(overlay->activeSelf()) << "not during a level";
}

}  // namespace Tavrin
