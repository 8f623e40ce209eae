// The progress store over the real preferences.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DataManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Scene.h"

namespace Tavrin {
using namespace platform;

// Checks the progress store by writing through DataManager and reading the raw keys in
// PlayerPrefs, or the other way round. Each test gets an empty in-memory store and a component in
// its own scene; one test swaps in a database file to prove that values outlive a close. The store
// is global, so the tests depend on SetUp replacing it.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is put in place before the component is created, so the component cannot meet
        // the preferences of an earlier test.
        PlayerPrefs::Use(Preferences::OpenInMemory());
        Scene::SetActiveScene(&scene);
        data = GameObject::Create("Data")->AddComponent<DataManager>();
    }
    void TearDown() override { Scene::SetActiveScene(nullptr); }
    Scene scene{"data"};
    DataManager* data = nullptr;
};

TEST_F(DataManagerTest, FreshInstallReadsDefaults) {
    EXPECT_EQ(data->GetLevel(), 1);
    EXPECT_EQ(data->GetCoins(), 100);
    EXPECT_EQ(data->GetGarage(), 1);
    for (const char* id : {"0", "3", "7", "11"}) {
        EXPECT_FALSE(data->IsUnlockCar(id));
        EXPECT_FALSE(data->IsUnlockWeapon(id));
    }
}

TEST_F(DataManagerTest, PhysicalKeysCarryPrefixAndVersion) {
    data->NextLevel();
    data->AddCoins(20);
    data->UnlockWeapon("7");
    data->UnlockCar("3");
    data->NextGarage();
    EXPECT_EQ(PlayerPrefs::GetInt("LEVEL1"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("COINS1"), 120);
    // A physical key is the name, then the id, then the version: "WEAPON" + "7" + "1". Changing
    // this layout would lose the progress already saved on devices.
    EXPECT_EQ(PlayerPrefs::GetInt("WEAPON71"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("CAR31"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("GARAGE1"), 2);
    EXPECT_EQ(data->GetKey("LEVEL"), "LEVEL1");
    // A second manager with its own prefix and version shows that neither part is fixed.
    ADataManager kit("QX_", 3);
    EXPECT_EQ(kit.GetKey("SOUND"), "QX_SOUND3");
}

TEST_F(DataManagerTest, CoinsNeverGoBelowZeroNorWrap) {
    struct Case {
        // The last row has room for only 647 more before the int limit, so adding 2000 must stop
        // at 2147483647 instead of wrapping to a negative balance.
        int start, add, expected;
    } cases[] = {{120, -500, 0}, {120, -120, 0}, {120, 30, 150}, {0, -1, 0}, {2147483000, 2000, 2147483647}};
    for (const Case& c : cases) {
        // Writes the physical key directly, since AddCoins could not set an arbitrary start.
        PlayerPrefs::SetInt("COINS1", c.start);
        data->AddCoins(c.add);
        EXPECT_EQ(data->GetCoins(), c.expected) << c.start << " + " << c.add;
    }
}

TEST_F(DataManagerTest, OnlyExactlyOneCountsAsUnlocked) {
    PlayerPrefs::SetInt("WEAPON71", 2);
    PlayerPrefs::SetInt("CAR31", 2);
    EXPECT_FALSE(data->IsUnlockWeapon("7"));
    EXPECT_FALSE(data->IsUnlockCar("3"));
    data->SetBool("FLAG", true);
    EXPECT_EQ(PlayerPrefs::GetInt("FLAG1"), 1);
    EXPECT_TRUE(data->GetBool("FLAG"));
    EXPECT_TRUE(data->GetBool("ABSENT", true));
    // A stored 2 reads as false, not as "non-zero is true".
    PlayerPrefs::SetInt("FLAG1", 2);
    EXPECT_FALSE(data->GetBool("FLAG"));
}

TEST_F(DataManagerTest, DeleteAllNeedsForce) {
    data->NextLevel();
    data->DeleteAll();
    EXPECT_EQ(data->GetLevel(), 2);
    data->DeleteAll(true);
    EXPECT_EQ(data->GetLevel(), 1);
    EXPECT_FALSE(data->HasKey("LEVEL"));
    data->SetString("NAME", "x");
    data->DeleteKey("NAME");
    EXPECT_EQ(data->GetString("NAME", "fallback"), "fallback");
}

TEST_F(DataManagerTest, ProgressSurvivesReopeningTheDatabase) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::path(::testing::TempDir()) / ("wy-data-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "prefs.db").string();
    PlayerPrefs::Use(Preferences::Open(path));
    data->NextLevel();
    data->AddCoins(-40);
    data->UnlockWeapon("11");
    data->SetFloat("VOLUME", 0.3f);
    PlayerPrefs::Use(nullptr);  // closes the file
    PlayerPrefs::Use(Preferences::Open(path));
    EXPECT_EQ(data->GetLevel(), 2);
    // The default of 100 less 40.
    EXPECT_EQ(data->GetCoins(), 60);
    EXPECT_TRUE(data->IsUnlockWeapon("11"));
    EXPECT_FLOAT_EQ(data->GetFloat("VOLUME"), 0.3f);
    // Switching back to memory lets go of the file before its directory is removed.
    PlayerPrefs::Use(Preferences::OpenInMemory());
    std::filesystem::remove_all(dir);
}

}  // namespace Tavrin
