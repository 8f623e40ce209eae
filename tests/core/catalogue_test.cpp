// The catalogue over small fixture folders, and the weapon record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

#include "core/DataManager.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;
namespace fs = std::filesystem;

// Each test writes its own small resource folder, then calls Catalogue(), which loads what is
// there at that moment. Files written later are not seen by a catalogue already made. Preferences
// are held in memory and the random seed is fixed, so unlocks do not carry over and draws repeat
// from run to run.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name: tests running side by side do not share a folder.
        dir = fs::path(::testing::TempDir()) /
            ("wy-catalogue-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Resources::SetRoot(dir.string());
        Resources::ClearCache();
        PlayerPrefs::Use(Preferences::OpenInMemory());
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(&scene);
        // A fixed seed makes a failing draw fail again on the next run.
        Random::InitState(11);
        Utils::FORCE_WEAPON = "";
    }
    // The forced weapon, the registry and the active scene are static state that outlives the
    // fixture, so they are reset here as well as set in SetUp.
    void TearDown() override {
        Utils::FORCE_WEAPON = "";
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
        fs::remove_all(dir);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when this returns.
    void Write(const std::string& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative) << text;
    }
    // Weapon(file, "7") writes an object named "W7" with the identifier "7" and a child called
    // "Weapon", the model that an instance looks up. A magazine of 0 means that the weapon has
    // none.
    void Weapon(const std::string& file, const std::string& fixID, int magazine = 0) {
        Write(file,
            R"({"name": "W)" + fixID + R"(", "components": [{"type": "IWeapon", "fixID": ")" + fixID + R"(", "nbMaxMunition": )" +
                std::to_string(magazine) + R"(}], "children": [{"name": "Weapon"}]})");
    }
    // Both managers sit on one object. Each call makes a new pair and points data at the new
    // DataManager; before the first call data is null.
    ResourcesManager* Catalogue() {
        GameObject* root = GameObject::Create("Game");
        data = root->AddComponent<DataManager>();
        return root->AddComponent<ResourcesManager>();
    }
    // A set drops order and repeats, so random draws can be compared with a fixed list; it cannot
    // show that a weapon was drawn twice.
    static std::set<std::string> Ids(const std::vector<IWeapon*>& list) {
        std::set<std::string> out;
        for (IWeapon* w : list) out.insert(w->fixID);
        return out;
    }
    Scene scene{"catalogue"};
    fs::path dir;
    DataManager* data = nullptr;
};

TEST_F(CatalogueTest, SeriesEndAtTheFirstMissingNumberAndWithheldWeaponsNeverAppear) {
    // Car2 is absent, so Car3 is never reached and two cars are expected.
    for (int i : {0, 1, 3}) Write("Vehicules/Cars/Car" + std::to_string(i) + ".prefab.json", R"({"name": "Car"})");
    for (int i : {0, 1, 2})
        Write("Background/Background" + std::to_string(i) + ".prefab.json", R"({"name": "B)" + std::to_string(i) + R"("})");
    // File number and identifier are separate: Weapon2 holds "17". Of these five, "17" and "18"
    // are withheld, leaving 0, 7 and 11.
    const char* first[] = {"0", "7", "17", "11", "18"};
    for (int i = 0; i < 5; ++i) Weapon("Weapons/Weapon" + std::to_string(i) + ".prefab.json", first[i]);
    // "2V0" and "19" are withheld here, which leaves "2V3" alone.
    const char* second[] = {"2V0", "2V3", "19"};
    for (int i = 0; i < 3; ++i) Weapon("WeaponsV2/Weapon" + std::to_string(i) + ".prefab.json", second[i]);
    std::vector<std::string> logged;
    int listener = Debug::AddListener([&](LogLevel, std::string_view m) { logged.emplace_back(m); });
    // The load log is switched on just for the catalogue's creation, and the listener is in place
    // before it.
    AResourcesManager::activeLogs = AResourcesManager::MK_RESOURCE_LOAD;
    ResourcesManager* catalogue = Catalogue();
    AResourcesManager::activeLogs = 0;
    Debug::RemoveListener(listener);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "[Mosskit - Ressource Loader] [Vehicules/Cars/Car] : 2 GameObject load !"),
        logged.end());

    EXPECT_EQ(catalogue->cars.size(), 2u);
    ASSERT_EQ(catalogue->weapons.size(), 3u);
    EXPECT_EQ(catalogue->weapons[0]->fixID, "0");
    EXPECT_EQ(catalogue->weapons[1]->fixID, "7");
    EXPECT_EQ(catalogue->weapons[2]->fixID, "11") << "order kept around the removed ones";
    ASSERT_EQ(catalogue->weaponsV2.size(), 1u);
    EXPECT_EQ(catalogue->weaponsV2[0]->fixID, "2V3");
    // A withheld weapon cannot be fetched by its identifier either: it gives null, just like an
    // unknown one.
    EXPECT_EQ(catalogue->GetWeapon("17"), nullptr);
    EXPECT_EQ(catalogue->GetWeapon("2V3"), catalogue->weaponsV2[0].get());
    EXPECT_EQ(catalogue->GetWeapon("nope"), nullptr);

    // Sceneries wrap around: 7 with three sceneries is the second.
    EXPECT_EQ(catalogue->GetBKGDAtIndex(7)->name, "B1");
    EXPECT_EQ(catalogue->GetBKGDAtIndex(0)->name, "B0");
    // The remainder of a negative number is negative in C++, so -1 needs its own wrap to reach the
    // last scenery, index 2.
    EXPECT_EQ(catalogue->GetBKGDAtIndex(-1)->name, "B2");
}

// A player's folder, mounted as Mods/: its cars and sceneries come after the shipped ones, numbered
// on, and a car claiming a shipped car's identifier (it would share that car's progress) stays out.
TEST_F(CatalogueTest, UserCarsAndSceneriesComeAfterTheShippedOnes) {
    auto car = [](const std::string& fixId) {
        return R"({"name": "C)" + fixId + R"(", "components": [{"type": "DestructibleCar", "fixId": ")" + fixId + R"("}]})";
    };
    Write("Vehicules/Cars/Car0.prefab.json", car("0"));
    Write("Background/Background0.prefab.json", R"({"name": "Shipped"})");
    // A sibling of the main folder, not a child, so its files are reached through the mount alone.
    // TearDown removes just the main folder, so this test deletes this one itself.
    fs::path mods = dir.parent_path() / (dir.filename().string() + "-mods");
    fs::remove_all(mods);
    auto mod = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((mods / relative).parent_path());
        std::ofstream(mods / relative) << text;
    };
    mod("Vehicules/Cars/Car0.prefab.json", car("mod-A"));
    // The refused car sits in the middle of the series on purpose: Car2 after it must still load.
    mod("Vehicules/Cars/Car1.prefab.json", car("0"));
    mod("Vehicules/Cars/Car2.prefab.json", car("mod-B"));
    mod("Background/Background0.prefab.json", R"({"name": "Mine"})");
    // Mounted before the catalogue is made, because that is when the series are read.
    Resources::Mount(ResourcesManager::MODS_ROOT, mods.string());
    std::vector<std::string> errors;
    int listener = Debug::AddListener([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    ResourcesManager* catalogue = Catalogue();
    Debug::RemoveListener(listener);
    Resources::Mount(ResourcesManager::MODS_ROOT, "");
    fs::remove_all(mods);
    // Four car files, one refused: the shipped car first, then the two others in file order with
    // no gap.
    ASSERT_EQ(catalogue->cars.size(), 3u);
    EXPECT_EQ(catalogue->cars[0]->name, "C0");
    EXPECT_EQ(catalogue->cars[1]->name, "Cmod-A");
    EXPECT_EQ(catalogue->cars[2]->name, "Cmod-B");
    // The refusal is logged once as an error naming the identifier, and the two accepted cars log
    // none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("fixId \"0\" is another car's"), std::string::npos) << errors[0];
    ASSERT_EQ(catalogue->bkgd.size(), 2u);
    EXPECT_EQ(catalogue->bkgd[1]->name, "Mine");
}

TEST_F(CatalogueTest, LockedWeaponsOfTheFirstListComeFirstAndTheForcedOneWins) {
    const char* first[] = {"0", "7", "3"};
    for (int i = 0; i < 3; ++i) Weapon("Weapons/Weapon" + std::to_string(i) + ".prefab.json", first[i]);
    const char* second[] = {"2V3", "2V4"};
    for (int i = 0; i < 2; ++i) Weapon("WeaponsV2/Weapon" + std::to_string(i) + ".prefab.json", second[i]);
    ResourcesManager* catalogue = Catalogue();

    data->UnlockWeapon("0");
    data->UnlockWeapon("7");
    // The pick is random, so one right answer could be luck. Each pass draws twice, once for the
    // null check and once for the identifier.
    for (int draw = 0; draw < 10; ++draw) {
        ASSERT_NE(catalogue->GetRandomLockedWeapon(), nullptr);
        EXPECT_EQ(catalogue->GetRandomLockedWeapon()->fixID, "3") << "the first list's locked weapon before the second's";
    }
    data->UnlockWeapon("3");
    // rfind with position 0 gives npos unless the name starts with "2V". With the first list all
    // unlocked, either weapon of the second may come.
    EXPECT_NE(catalogue->GetRandomLockedWeapon()->fixID.rfind("2V", 0), std::string::npos);
    // Asking for more than there are gives what is unlocked, without the two weapons still locked.
    EXPECT_EQ(Ids(catalogue->GetRandomUnlockedWeapon(10)), (std::set<std::string>{"0", "7", "3"}));
    EXPECT_EQ(catalogue->GetRandomUnlockedWeapon(2).size(), 2u);

    // With all five weapons unlocked there is nothing left to offer, and the answer is null.
    data->UnlockWeapon("2V3");
    data->UnlockWeapon("2V4");
    EXPECT_EQ(catalogue->GetRandomLockedWeapon(), nullptr) << "everything unlocked";

    Utils::FORCE_WEAPON = "7";
    ASSERT_NE(catalogue->GetRandomLockedWeapon(), nullptr);
    EXPECT_EQ(catalogue->GetRandomLockedWeapon()->fixID, "7") << "forced even though it is unlocked";
    // Ten is more than the five weapons there are, so the forced one is missing because it is left
    // out, not because the draw was short.
    for (int draw = 0; draw < 10; ++draw) EXPECT_EQ(Ids(catalogue->GetRandomUnlockedWeapon(10)).count("7"), 0u);
}

TEST_F(CatalogueTest, SpectatorClipsArePickedAtRandomFromTheirSeries) {
    // Made while the folder is still empty: a series without clips must give null and not fail on
    // an empty list.
    ResourcesManager* empty = Catalogue();
    EXPECT_EQ(empty->GetIdle(), nullptr) << "no clips: none";
    EXPECT_EQ(empty->GetDance(), nullptr);
    for (int i = 0; i < 3; ++i)
        Write("Animations/Dances/dance" + std::to_string(i) + ".anim.json", R"({"length": 1.0, "loop": true, "curves": []})");
    Write("Animations/Idles/idle0.anim.json", R"({"length": 2.0, "loop": true, "curves": []})");
    // The first catalogue has already looked for these clips, so the cache is cleared before the
    // second looks again.
    Resources::ClearCache();
    ResourcesManager* catalogue = Catalogue();
    ASSERT_EQ(catalogue->spectatorsDances.size(), 3u);
    ASSERT_EQ(catalogue->spectatorsIdles.size(), 1u);
    EXPECT_EQ(catalogue->GetIdle(), catalogue->spectatorsIdles[0]);
    std::set<const AnimationClip*> seen;
    // With equal chances, 40 draws miss one of three dances about three times in ten million, and
    // the fixed seed gives the same draws each run.
    for (int draw = 0; draw < 40; ++draw) seen.insert(catalogue->GetDance().get());
    EXPECT_EQ(seen.size(), 3u) << "every dance comes up";
}

TEST_F(CatalogueTest, WeaponRecord) {
    Weapon("Weapons/Weapon0.prefab.json", "0", 10);
    // The blade lists its targets: they include Hood and not Wheel. The gun's template names none
    // and gets the default.
    Write("Weapons/Weapon1.prefab.json", R"({"name": "Blade", "components": [{"type": "IWeapon", "fixID": "9",
        "target": [1, 6], "highLightTarget": 16, "nbMaxMunition": 0}]})");
    ResourcesManager* catalogue = Catalogue();
    IWeapon* gun = catalogue->GetWeapon("0");
    IWeapon* blade = catalogue->GetWeapon("9");
    // Fatal, because both pointers are used from here on.
    ASSERT_TRUE(gun && blade);
    using T = DestructiblePartData::Type;
    EXPECT_TRUE(gun->ValidTarget(T::Wheel)) << "the default target is All";
    EXPECT_FALSE(blade->ValidTarget(T::Wheel));
    EXPECT_TRUE(blade->ValidTarget(T::Hood));
    EXPECT_EQ(blade->highLightTarget, T::Glass);
    // Three rounds with a magazine of 0: the percentage must come out as 1 and not from a division
    // by zero.
    blade->ammunition = 3;
    EXPECT_FLOAT_EQ(blade->GetMunitionsPercentage(), 1.0f) << "no magazine: always full";
    EXPECT_EQ(gun->nbMaxMunition, 10) << "a template keeps its authored magazine";
    EXPECT_EQ(gun->_weapon.get(), nullptr);

    // Instantiating is enough to prepare the weapon: 10 grows to 15, the rounds start full and
    // _weapon is set. The template above keeps its 10 and an empty _weapon.
    GameObject* copy = Object::Instantiate(gun->gameObject(), nullptr);
    IWeapon* held = copy->GetComponent<IWeapon>();
    EXPECT_EQ(held->nbMaxMunition, 15) << "an instance's magazine grows by half";
    EXPECT_EQ(held->ammunition, 15);
    // The model must be the copy's own child, not the template's.
    EXPECT_EQ(held->_weapon.get(), copy->transform()->Find("Weapon")->gameObject());
    held->ammunition = 6;
    // 6 of 15 is 0.4; measured against the authored 10 it would be 0.6.
    EXPECT_FLOAT_EQ(held->GetMunitionsPercentage(), 0.4f);
    // Reloading fills up to the grown magazine of 15, not to the authored 10.
    held->ReloadAmminitions();
    EXPECT_EQ(held->ammunition, 15);
}

}  // namespace Tavrin
