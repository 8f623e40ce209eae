// The kit's sound and vibration players: throttling by element key, the feature flags and the
// player's switches, missing sounds, music pause and resume, the haptic presets, the stored
// settings and the configuration file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/SoundResourcesManager.h"
#include "kit/VibrationManager.h"
#include "platform/audio/AudioDevice.h"
#include "platform/debug/Log.h"
#include "platform/haptics/Haptics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/time/Time.h"

namespace Tavrin::Mosskit {
using namespace platform;
namespace fs = std::filesystem;

// The kit root as the main scene carries it.
const char* const KIT_SCENE = R"({"roots": [{
  "name": "Mosskit",
  "components": [{
    "type": "QXManager",
    "qxConfig": "QXConfigData",
    "adsManager": "Mosskit/Ads",
    "noInternetManager": "Mosskit/NoInternet",
    "soundManager": "Mosskit/Sound",
    "vibrationManager": "Mosskit/Vibration",
    "dataManager": "Mosskit/Data"
  }],
  "children": [
    {"name": "Ads", "components": [{"type": "AdsManager"}]},
    {"name": "NoInternet", "components": [{"type": "NoInternetManager"}]},
    {"name": "Data", "components": [{"type": "QXDataManager"}]},
    {"name": "Sound", "components": [{"type": "SoundManager"}]},
    {"name": "Vibration", "components": [{"type": "VibrationManager"}]}
  ]
}]})";

// Each test starts with empty in-memory preferences, an empty resource cache and no haptic
// history. LoadKit is left to the tests, because some must first point the resources at a
// configuration of their own with UseConfigText. Messages logged as errors are gathered in
// `errors`, which lets a test check both that a report came and that none did.
class KitSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        // An in-memory store begins empty, so the settings read as their defaults, and nothing is
        // written to the preferences of the machine running the tests.
        PlayerPrefs::Use(Preferences::OpenInMemory());
        Resources::ClearCache();
        Resources::SetRoot(WY_TEST_RESOURCES);
        Haptics::ClearHistory();
        std::string error;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(AudioDevice::Open(true, error)) << error;
        // The listener holds `this`, so TearDown has to remove it before the fixture is destroyed.
        _logId = Debug::AddListener([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) errors.emplace_back(text);
        });
    }
    void TearDown() override {
        // The scene is null when a test never loaded a kit or has already taken it down. Quit and
        // the destruction of the scene come first, while the audio device and the log listener
        // still exist; the static references to its objects are cleared after that.
        if (scene) scene->Quit();
        scene.reset();
        BaseManager::ClearReferences();
        Scene::SetActiveScene(nullptr);
        AudioDevice::Close();
        Debug::RemoveListener(_logId);
        Resources::ClearCache();
        Haptics::ClearHistory();
        if (!tempDir.empty()) fs::remove_all(tempDir);
    }
    // Builds the scene and borrows plain pointers to its managers. An ASSERT that fails in here
    // leaves only this helper, not the test that called it.
    void LoadKit() {
        scene = std::make_unique<Scene>("Kit");
        Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        std::string error;
        ASSERT_TRUE(SceneBuilder::BuildScene(*scene, nlohmann::json::parse(KIT_SCENE), "kit.scene.json", error)) << error;
        kit = QXManager::instance.get();
        ASSERT_NE(kit, nullptr);
        ASSERT_TRUE(kit->soundManager && kit->vibrationManager && kit->dataManager);
        sound = kit->soundManager.get();
        vibration = kit->vibrationManager.get();
        data = kit->dataManager.get();
        // A long silent clip, so a play cannot end on its own while a test looks at it.
        std::string why;
        // 22050 samples a second times 30 makes 30 s in one channel. The longest run in these
        // tests passes 300 frames of 0.05 s, which is 15 s, so the clip outlasts it.
        auto clip = AudioClip::Create("Long", std::vector<int16_t>(22050 * 30, 0), 1, 22050, why);
        ASSERT_TRUE(clip) << why;
        // Put straight into the catalogue's map, so PlayEffect finds it by name without a file
        // behind it.
        sound->resources()->effects["Long"] = clip;
    }
    // A resources folder of this test's own, holding only a configuration file with `text`.
    void UseConfigText(const std::string& text) {
        // One folder per process, emptied on each call, so a test can go through several texts in
        // turn. Its path is kept because TearDown deletes the folder.
        tempDir = fs::path(::testing::TempDir()) / ("wy-kit-" + std::to_string(::getpid()));
        fs::remove_all(tempDir);
        fs::create_directories(tempDir);
        std::ofstream(tempDir / "QXConfigData.json") << text;
        // From here on nothing but the configuration file can be found among the resources. SetUp
        // points the root back at the shared folder for the next test.
        Resources::SetRoot(tempDir.string());
    }
    // The full key is the effect's name followed by the element key, so "Long" with "a" is looked
    // up as "Longa". A missing source counts as 0, the same as a source with nothing playing.
    int Voices(const std::string& elementKey) {
        AudioSource* s = sound->GetEffectAudioSource(elementKey);
        return s ? s->voiceCount() : 0;
    }
    // Reduces the history to its types, so that a test can compare a whole sequence at once.
    std::vector<HapticType> Played() const {
        std::vector<HapticType> out;
        for (const HapticRecord& r : Haptics::History()) out.push_back(r.type);
        return out;
    }

    std::unique_ptr<Scene> scene;
    FrameLoop loop;
    // These four are borrowed from `scene` and are valid only while it lives; the next LoadKit
    // sets them again.
    QXManager* kit = nullptr;
    SoundManager* sound = nullptr;
    VibrationManager* vibration = nullptr;
    QXDataManager* data = nullptr;
    std::vector<std::string> errors;
    fs::path tempDir;

private:
    int _logId = 0;
};

TEST_F(KitSoundTest, KitRootCollectsItsManagersAndTheShippedConfiguration) {
    LoadKit();
    // The link is checked in both directions: the root is registered for all managers, and a
    // manager finds its way back to the root.
    EXPECT_EQ(BaseManager::QXMANAGER.get(), kit);
    EXPECT_EQ(sound->qxManager(), kit);
    const QXConfig& config = kit->GetConfig();
    EXPECT_TRUE(config.SoundEffect);
    EXPECT_TRUE(config.SoundMusic);
    EXPECT_TRUE(config.Vibration);
    EXPECT_FALSE(config.VibrationDebugLog);
    // The catalogue sits on a child of the sound player and holds the generated clips.
    SoundResourcesManager* rc = sound->resources();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->gameObject()->transform()->parent(), sound->transform());
    for (const char* name : {"HitCar", "MachineGun", "PistolShot", "GlassBreak", "GlassHit", "TireBlow", "Explosion", "CanonShot",
             "BowShot", "LaserShot", "Woosh", "coin"})
        EXPECT_TRUE(rc->GetEffect(name)) << name;
    EXPECT_TRUE(rc->GetMusic("music0"));
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(KitSoundTest, EffectsPlayOncePerElementKeyAndDelta) {
    LoadKit();
    // The expected numbers are voices counted after both requests. In row "a" 0.02 s is under the
    // limit of 0.03 s and one voice remains; in row "b" 0.04 s is over it and a second voice joins
    // the first on the same source. Where both keys are equal, both columns describe that one
    // source.
    struct Case {
        const char* firstKey;
        const char* secondKey;
        float apart;  // seconds of frame time between the two requests
        float delta;
        float timeScale;  // 0 while an ad is on screen
        int firstPlays, secondPlays;
    } cases[] = {
        {"a", "a", 0.02f, 0.03f, 1.0f, 1, 1},  // the second request is dropped
        {"b", "b", 0.04f, 0.03f, 1.0f, 2, 2},
        {"c", "d", 0.02f, 0.03f, 1.0f, 1, 1},  // other key, other element: both play
        {"e", "e", 0.2f, 0.5f, 1.0f, 1, 1},
        {"f", "f", 0.04f, 0.03f, 0.0f, 2, 2},  // the game's clock is stopped, the limit still lifts
        {"g", "g", 0.02f, 0.03f, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        // With a scale of 0 the scaled clock stands still during the frame below. Row "f" still
        // expects two voices, so the limit has to be measured in unscaled time.
        Time::SetTimeScale(c.timeScale);
        std::string first = c.firstKey, second = c.secondKey;
        // The limit travels with each request. In row "e" 0.2 s would be ample for 0.03 s but is
        // too short for the 0.5 s asked for here.
        sound->PlayEffect("Long", 1.0f, first, c.delta);
        loop.Frame(c.apart);
        sound->PlayEffect("Long", 1.0f, second, c.delta);
        EXPECT_EQ(Voices("Long" + first), c.firstPlays) << first << "/" << second;
        EXPECT_EQ(Voices("Long" + second), c.secondPlays) << first << "/" << second;
    }
    Time::SetTimeScale(1.0f);

    // A real clip through the pitch overload: one source per element, named after the effect.
    sound->PlayEffect("HitCar", 0.7f, 1.3f, "42", 0.03f);
    // The lookup needs effect name and element key together, while the object's name carries only
    // the effect.
    AudioSource* hit = sound->GetEffectAudioSource("HitCar42");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->gameObject()->name, "AudioSourceEffects-HitCar");
    EXPECT_FLOAT_EQ(hit->volume, 0.7f);
    EXPECT_FLOAT_EQ(hit->pitch, 1.3f);
    EXPECT_EQ(hit->voiceCount(), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The parts of every car key their sounds with their own numbers: over a long run the sources of
// keys whose window has passed and whose sound has ended go, while playing ones and the unkeyed
// elements (paused and resumed by name) stay.
TEST_F(KitSoundTest, SilentKeyedEffectsAreForgottenSoALongRunKeepsFewSources) {
    LoadKit();
    std::string why;
    auto shortClip = AudioClip::Create("Short", std::vector<int16_t>(2205, 0), 1, 22050, why);  // 0.1 s
    ASSERT_TRUE(shortClip) << why;
    sound->resources()->effects["Short"] = shortClip;
    // The catalogue is a child of the sound player too, so the number of children is no plain
    // count of sources. It is therefore only compared with an earlier count.
    auto sources = [&] { return sound->transform()->childCount(); };
    // These two must survive the run. They start before the first count is taken, so the limit
    // below concerns only the 300 keys that follow.
    sound->PlayEffect("Long", 1.0f, "held", 0.03f);
    sound->PlayEffect("Short", 1.0f, "", 0.03f);
    const int before = sources();
    // Twenty new keys arrive per second of frame time, each with a 0.1 s clip and a 0.03 s window,
    // so only a few are needed at any moment. Without forgetting, 300 sources would pile up; the
    // limit of 30 leaves room for a cleanup that does not happen in every frame.
    for (int part = 0; part < 300; ++part) {
        sound->PlayEffect("Short", 1.0f, std::to_string(1000 + part), 0.03f);
        loop.Frame(0.05f);
    }
    EXPECT_LE(sources(), before + 30) << "about a second's worth of keys at most";
    EXPECT_NE(sound->GetEffectAudioSource("Longheld"), nullptr) << "still playing";
    EXPECT_NE(sound->GetEffectAudioSource("Short"), nullptr) << "an unkeyed element is kept";
    // A forgotten key plays again like a new one.
    sound->PlayEffect("Short", 1.0f, "1000", 0.03f);
    // Key 1000 was the first of the run, about 15 s of frame time ago. One voice shows that its
    // new request was neither throttled nor added to an old source.
    EXPECT_EQ(Voices("Short1000"), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(KitSoundTest, SwitchedOffEffectsPlayNothingAndReportNothing) {
    // All four combinations of the feature flag and the player's switch; an effect plays only when
    // both are on.
    struct Case {
        bool feature, setting;
        bool plays;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "feature " << c.feature << " setting " << c.setting);
        LoadKit();
        // The flag is changed after LoadKit, because the kit gets its configuration while it
        // loads.
        kit->GetConfig().SoundEffect = c.feature;
        // One toggle means off only because the setting starts at its default, on. The cleared
        // preferences at the end of each round keep that true.
        if (!c.setting) data->ToggleSoundEffect();
        // Drops whatever was logged while loading, so the count below covers only the two
        // requests.
        errors.clear();
        sound->PlayEffect("HitCar");
        // An unknown name shows whether the switches come before the lookup: with effects off it
        // must not even be reported as missing.
        sound->PlayEffect("NoSuchSound");
        EXPECT_EQ(sound->GetEffectAudioSource("HitCar") != nullptr, c.plays);
        EXPECT_EQ(sound->GetEffectAudioSource("NoSuchSound"), nullptr);
        if (c.plays) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "[SOUNDMANAGER] EFFECT NOT FOUND NoSuchSound");
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
        // Takes the kit down as TearDown does, so that the next round can build a new one.
        // Preferences and cache are emptied as well, to keep a switch changed in this round from
        // reaching the next. After the last round `scene` is null and TearDown skips it.
        scene->Quit();
        scene.reset();
        BaseManager::ClearReferences();
        PlayerPrefs::DeleteAll();
        Resources::ClearCache();
    }
}

TEST_F(KitSoundTest, LoopedAndSpatialEffectsFollowTheirObject) {
    LoadKit();
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition(Vector3(3, 0, 0));
    // After the volume and the pitch come the object to follow, the distance limit, the loop flag,
    // the element key and the throttling time.
    sound->PlayEffect("Long", 0.8f, 1.5f, car, 20.0f, true, "fire", 0.03f);
    AudioSource* s = sound->GetEffectAudioSource("Longfire");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->transform()->parent(), car->transform());
    // The source has no offset of its own, so its world position is that of the car.
    EXPECT_TRUE(s->transform()->position() == Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(s->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 20.0f);
    EXPECT_TRUE(s->loop);
    EXPECT_TRUE(s->isPlaying());

    // Pausing goes by the full key, effect name plus element key, not by the effect alone.
    sound->PauseEffect("Longfire");
    EXPECT_TRUE(s->isPaused());
    sound->UnPauseEffect("Longfire");
    EXPECT_TRUE(s->isPlaying());

    // The car goes, and its source with it: the next request makes a new, flat one on the kit.
    Object::DestroyImmediate(car);
    // From here on `car` and `s` point to destroyed objects and must not be used. The frame also
    // lets 0.05 s pass, more than the 0.03 s limit, so the request below cannot be dropped as a
    // repeat.
    loop.Frame(0.05f);
    EXPECT_EQ(sound->GetEffectAudioSource("Longfire"), nullptr);
    // This overload takes no object, so the source goes to the sound player itself and is not
    // spatial, although the same key was spatial before.
    sound->PlayEffect("Long", 1.0f, 1.0f, true, "fire", 0.03f);
    AudioSource* again = sound->GetEffectAudioSource("Longfire");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->transform()->parent(), sound->transform());
    EXPECT_FLOAT_EQ(again->spatialBlend, 0.0f);
    EXPECT_TRUE(again->isPlaying());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(KitSoundTest, MusicFollowsTheSettingAndResumesWhereItWas) {
    LoadKit();
    sound->PlayMusic("music0");
    AudioSource* music = sound->musicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->gameObject()->name, "AudioSourceMusics");
    EXPECT_TRUE(music->loop);
    // PlayMusic was called without a volume, so this is its default.
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    EXPECT_TRUE(music->isPlaying());
    // Moved away from the start, so that resuming can be told from starting over.
    music->SetTime(4.0f);

    data->ToggleSoundMusic();
    // The toggle changes the stored setting, and this call brings the music source in line with
    // it, which is why the two go together throughout.
    sound->CheckStartStopMusic();
    EXPECT_TRUE(music->isPaused());
    float held = music->time();
    EXPECT_NEAR(held, 4.0f, 0.1f);
    sound->UnPauseMusic();  // an ad closing while music is off leaves it paused
    EXPECT_TRUE(music->isPaused());

    data->ToggleSoundMusic();
    sound->CheckStartStopMusic();
    EXPECT_TRUE(music->isPlaying());
    // A restart would give a time near 0 and fail here, as `held` is about 4 s. The small
    // allowance downwards covers rounding of the position, and the upper bound rules out that the
    // music ran on unheard for long.
    EXPECT_GE(music->time(), held - 0.005f);
    EXPECT_LT(music->time(), held + 0.5f);

    sound->PlayMusic("nope");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "[SOUNDMANAGER] MUSIC NOT FOUND nope");
}

TEST_F(KitSoundTest, MusicAskedForWhileOffStartsWhenSwitchedOn) {
    LoadKit();
    // Music is off before it is first asked for, so no source may be made. The request is still
    // remembered with its volume: 0.3 comes back below, not the default 0.5.
    data->ToggleSoundMusic();
    sound->PlayMusic("music0", 0.3f);
    EXPECT_EQ(sound->musicSource(), nullptr);
    data->ToggleSoundMusic();
    sound->CheckStartStopMusic();
    ASSERT_NE(sound->musicSource(), nullptr);
    EXPECT_TRUE(sound->musicSource()->isPlaying());
    EXPECT_FLOAT_EQ(sound->musicSource()->volume, 0.3f);
}

TEST_F(KitSoundTest, VibrationPresetsReachTheHapticsInTheirOrder) {
    LoadKit();
    using Preset = void (*)(VibrationManager&);
    // Lambdas without captures convert to plain function pointers, which keeps the table simple.
    // The value column pins the numbers behind the enum, so reordering its entries fails the test.
    struct Case {
        Preset preset;
        HapticType type;
        int value;
    } cases[] = {
        {[](VibrationManager& v) { v.Selection(0.03f, "k"); }, HapticType::Selection, 0},
        {[](VibrationManager& v) { v.Success(0.03f, "k"); }, HapticType::Success, 1},
        {[](VibrationManager& v) { v.Warning(0.03f, "k"); }, HapticType::Warning, 2},
        {[](VibrationManager& v) { v.Failure(0.03f, "k"); }, HapticType::Failure, 3},
        {[](VibrationManager& v) { v.LightImpact(0.03f, "k"); }, HapticType::LightImpact, 4},
        {[](VibrationManager& v) { v.MediumImpact(0.03f, "k"); }, HapticType::MediumImpact, 5},
        {[](VibrationManager& v) { v.HeavyImpact(0.03f, "k"); }, HapticType::HeavyImpact, 6},
        {[](VibrationManager& v) { v.RigidImpact(0.03f, "k"); }, HapticType::RigidImpact, 7},
        {[](VibrationManager& v) { v.SoftImpact(0.03f, "k"); }, HapticType::SoftImpact, 8},
    };
    // All presets use the key "k" and no frame passes between them. Each one still has to arrive,
    // which already shows that the limit is kept per pattern.
    for (const Case& c : cases) {
        Haptics::ClearHistory();
        c.preset(*vibration);
        std::vector<HapticType> played = Played();
        ASSERT_EQ(played.size(), 1u) << c.value;
        EXPECT_EQ(played[0], c.type);
        EXPECT_EQ(static_cast<int>(played[0]), c.value);
    }

    // Per pattern and key: the same key 0.02 s later is dropped, another key or pattern is not.
    Haptics::ClearHistory();
    loop.Frame(0.1f);
    // Counted from this call, the repeat at 0.02 s is dropped and the one at 0.04 s plays. The
    // window of 0.03 s therefore runs from the last pulse that fired: had the dropped one
    // restarted it, only 0.02 s would have passed at the end.
    vibration->LightImpact(0.03f, "Money");
    loop.Frame(0.02f);
    vibration->LightImpact(0.03f, "Money");
    vibration->LightImpact(0.03f, "Other");
    vibration->HeavyImpact(0.03f, "Money");
    loop.Frame(0.02f);
    vibration->LightImpact(0.03f, "Money");
    EXPECT_EQ(Played(),
        (std::vector<HapticType>{
            HapticType::LightImpact, HapticType::LightImpact, HapticType::HeavyImpact, HapticType::LightImpact}));
}

TEST_F(KitSoundTest, SmartImpactChoosesByStrength) {
    LoadKit();
    // The values sit on both sides of each step: 0.33 is still light and 0.34 medium, 0.66 still
    // medium and 0.67 heavy. The two ends of the range are included.
    struct Case {
        float impact;
        HapticType type;
    } cases[] = {{0.0f, HapticType::LightImpact}, {0.33f, HapticType::LightImpact}, {0.34f, HapticType::MediumImpact},
        {0.66f, HapticType::MediumImpact}, {0.67f, HapticType::HeavyImpact}, {1.0f, HapticType::HeavyImpact}};
    for (const Case& c : cases) {
        Haptics::ClearHistory();
        // A limit of 0 lets the same key fire again although no frame has passed since the last
        // case.
        vibration->SmartImpact(c.impact, 0.0f, "smart");
        ASSERT_EQ(Played().size(), 1u) << c.impact;
        EXPECT_EQ(Played()[0], c.type) << c.impact;
    }
}

TEST_F(KitSoundTest, SwitchedOffVibrationFiresNothing) {
    LoadKit();
    // Each switch is turned off alone, first the feature and then the player's, because either
    // must be enough to silence the pulse.
    kit->GetConfig().Vibration = false;
    vibration->HeavyImpact();
    kit->GetConfig().Vibration = true;
    data->ToggleVibration();
    vibration->HeavyImpact();
    EXPECT_TRUE(Played().empty());
    data->ToggleVibration();
    vibration->HeavyImpact();
    // Exactly one pulse, so the two refused before were dropped and not kept for later.
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(KitSoundTest, SettingsAreStoredUnderTheirVersionedKeys) {
    LoadKit();
    struct Case {
        const char* key;
        bool (*get)(const QXDataManager&);
        void (*toggle)(QXDataManager&);
    } cases[] = {
        {"VIBRATION1", [](const QXDataManager& d) { return d.GetVibration(); }, [](QXDataManager& d) { d.ToggleVibration(); }},
        {"SOUNDEFFECT1", [](const QXDataManager& d) { return d.GetSoundEffect(); },
            [](QXDataManager& d) { d.ToggleSoundEffect(); }},
        {"SOUNDMUSIC1", [](const QXDataManager& d) { return d.GetSoundMusic(); }, [](QXDataManager& d) { d.ToggleSoundMusic(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Nothing is stored before the first toggle, so "on" comes from the default and not from a
        // saved value.
        EXPECT_FALSE(PlayerPrefs::HasKey(c.key));
        EXPECT_TRUE(c.get(*data)) << "on by default";
        c.toggle(*data);
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 0);
        EXPECT_FALSE(c.get(*data));
        c.toggle(*data);
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 1);
        // What an earlier run stored is what the player gets; only 1 means on.
        PlayerPrefs::SetInt(c.key, 0);
        // The value was written past the data manager, so the getter has to read the store again
        // instead of answering from a copy.
        EXPECT_FALSE(c.get(*data));
        PlayerPrefs::SetInt(c.key, 2);
        EXPECT_FALSE(c.get(*data));
        PlayerPrefs::SetInt(c.key, 1);
    }
}

TEST_F(KitSoundTest, BrokenConfigurationIsReportedWithItsFileAndKeepsDefaults) {
    // Text that does not parse, or whose top level is no object, leaves everything at its default,
    // off. A single field of the wrong type costs only itself: in the third row SoundEffect stays
    // off while Vibration is still read as on.
    struct Case {
        const char* text;
        const char* mentions;  // besides the file
        bool soundEffect, vibration;
    } cases[] = {
        {R"({"SoundEffect": true, "Vibration": true)", "not valid JSON", false, false},
        {R"([true, true])", "JSON object", false, false},
        {R"({"SoundEffect": "yes", "Vibration": true})", "field \"SoundEffect\": expected true or false", false, true},
        {R"({"SoundEffect": true, "activeLogs": 1.5})", "field \"activeLogs\": expected an integer", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UseConfigText(c.text);
        // The asset has the same name in each round, so without this an earlier text could be
        // answered from the cache.
        Resources::ClearCache();
        errors.clear();
        // Called without a kit. The result must be usable even when the file is not, so a broken
        // file is reported in the log and not by a null pointer.
        std::shared_ptr<QXConfig> config = QXConfig::LoadDefault();
        ASSERT_TRUE(config);
        EXPECT_EQ(config->SoundEffect, c.soundEffect);
        EXPECT_EQ(config->Vibration, c.vibration);
        // None of the texts mentions this field, so it shows the built-in default, which differs
        // from the shipped configuration.
        EXPECT_FALSE(config->SoundMusic);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("[Mosskit][CONFIG]"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find((tempDir / "QXConfigData.json").string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.mentions), std::string::npos) << errors[0];
    }

    // No file at all: the error names the asset, and the kit still gets a configuration.
    fs::remove(tempDir / "QXConfigData.json");
    Resources::ClearCache();
    errors.clear();
    std::shared_ptr<QXConfig> none = QXConfig::LoadDefault();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->SoundEffect);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"QXConfigData\""), std::string::npos) << errors[0];
}

TEST_F(KitSoundTest, BrokenConfigurationDoesNotStopTheKit) {
    // Has to come before LoadKit, because the kit reads its configuration while it is built.
    UseConfigText("{ broken");
    LoadKit();
    EXPECT_FALSE(kit->GetConfig().SoundEffect);
    ASSERT_FALSE(errors.empty());
    // Only the first error is examined here; the list is then emptied so that the calls below are
    // judged on their own.
    EXPECT_NE(errors[0].find("QXConfigData.json"), std::string::npos) << errors[0];
    errors.clear();
    // With the features at their default, off, even an unknown effect passes without a report.
    sound->PlayEffect("NoSuchSound");
    vibration->HeavyImpact();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(Played().empty());
}

}  // namespace Tavrin::Mosskit
