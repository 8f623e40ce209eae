// A model made in any tool, as the program takes it: previewed from disk, imported as a car or a
// scenery into the user content folder (names from the file and the command line kept inside it),
// checked like the shipped content, offered in the garage and played by the bot.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "GltfSceneFile.h"
#include "platform/net/Reachability.h"

namespace {
namespace fs = std::filesystem;
using testing_gltf::SceneFile;

// What one run of the program left behind. An exit code of -1 stands for a run that did not end
// normally, which no expected code matches.
struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Gives an empty string for a file that cannot be opened, so a missing file shows up later as a
// failed search or a failed parse.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A small car as a modelling tool exports it: glTF's axes with the front towards glTF's +Z (our -Z,
// so the importer turns it), the parts nested under a body group, tyres numbered as a tool
// numbers duplicate names.
SceneFile CarScene(int wheels = 4, bool body = true, bool rims = true) {
    // The defaults give a car that imports; each parameter takes away one thing the importer
    // insists on. The hood and headlight lie at positive z and the spoiler at negative z, which is
    // what makes the importer report a half turn.
    SceneFile f;
    int paint = f.AddMaterial("Paint", {0.8, 0.05, 0.05, 1});
    int glass = f.AddMaterial("Glass", {0.3, 0.5, 0.8, 0.5});
    // Index 1 is the glass because it was the second material added, so a material put in before
    // it would receive the blending instead.
    f.materials[1]["alphaMode"] = "BLEND";
    int rubber = f.AddMaterial("Rubber", {0.03, 0.03, 0.03, 1});
    // The car and its shell must stay the first two nodes: the cycle case links node 1 back to
    // node 0 by number.
    int car = f.AddNode("Car");
    int group = f.AddNode("Shell", car, {0, 0.8, 0});
    if (body) f.SetMesh(f.AddNode("Body_Main", group), f.AddMesh("Body", {SceneFile::Box(0.85f, 0.35f, 2.0f, paint)}));
    f.SetMesh(f.AddNode("Hood", group, {0, 0.36, 1.4}), f.AddMesh("Hood", {SceneFile::Box(0.8f, 0.03f, 0.55f, paint)}));
    // One mesh for both doors, so the preview counts 8 meshes although 15 nodes carry one.
    int door = f.AddMesh("Door", {SceneFile::Box(0.03f, 0.3f, 0.5f, paint)});
    f.SetMesh(f.AddNode("Door_FL", group, {-0.87, 0, 0.3}), door);
    f.SetMesh(f.AddNode("Door_FR", group, {0.87, 0, 0.3}), door);
    f.SetMesh(
        f.AddNode("Window_Front", group, {0, 0.55, 0.75}), f.AddMesh("Windshield", {SceneFile::Box(0.7f, 0.2f, 0.03f, glass)}));
    f.SetMesh(f.AddNode("Headlight_L_Break_", group, {-0.5, 0, 2.01}), f.AddMesh("Lamp", {SceneFile::Box(0.15f, 0.08f, 0.02f)}));
    f.SetMesh(f.AddNode("Spoiler", group, {0, 0.45, -1.9}), f.AddMesh("Spoiler", {SceneFile::Box(0.8f, 0.03f, 0.15f, paint)}));
    // The slash is deliberate input: a mesh name becomes a file name on import, and the test
    // expects Tyre_Mesh.glb.
    int tyre = f.AddMesh("Tyre/Mesh", {SceneFile::Box(0.12f, 0.35f, 0.35f, rubber)});
    int rim = f.AddMesh("Rim", {SceneFile::Box(0.13f, 0.22f, 0.22f)});
    // The x and z of each wheel. There are four rows, so the wheels parameter may be at most 4.
    const double mounts[4][2] = {{-0.8, -1.3}, {0.8, -1.3}, {-0.8, 1.3}, {0.8, 1.3}};
    for (int i = 0; i < wheels; ++i) {
        int w = f.AddNode("Wheel_" + std::to_string(i), car, {mounts[i][0], 0.35, mounts[i][1]});
        // The first tyre has no number and the next ones are Tire.1, Tire.2 and Tire.3, so the
        // importer has to see all four as the same kind of part.
        int t = f.AddNode(i ? "Tire." + std::to_string(i) : "Tire", w);
        f.SetMesh(t, tyre);
        // The rim hangs under the tyre, not beside it. Leaving it out keeps four wheels in place,
        // so that case is refused for the rim and not for the count.
        if (rims) f.SetMesh(f.AddNode("Metal", t), rim);
    }
    return f;
}

// A scenery recognised by its node names, with a chosen number of spectator places so that both
// sides of the minimum can be tried.
SceneFile SceneryScene(int places) {
    SceneFile f;
    int root = f.AddNode("Yard");
    f.SetMesh(f.AddNode("Ground", root, {0, -1, 0}), f.AddMesh("Ground", {SceneFile::Box(20, 0.1f, 20)}));
    // The box reaches 0.2 above its centre at -0.6, which puts the platform's top at -0.4. The
    // test's expected shift of -2 and 0.4 follows from this line, so the two must change together.
    f.SetMesh(f.AddNode("platform", root, {2, -0.6, 0}), f.AddMesh("Platform", {SceneFile::Box(3, 0.2f, 3)}));
    // Places stand at the ground's top, -1 + 0.1 = -0.9, on a circle of radius 6 with 0.6 radians
    // between neighbours. Twelve of them go slightly past a full turn, to 6.6 against 6.28, but
    // the last still falls between the first two and not on one.
    int characters = f.AddNode("Characters", root);
    for (int i = 0; i < places; ++i)
        f.AddNode("Place" + std::to_string(i), characters, {std::cos(i * 0.6) * 6, -0.9, std::sin(i * 0.6) * 6});
    f.SetMesh(f.AddNode("Fence", root), f.AddMesh("Fence", {SceneFile::Box(5, 0.5f, 0.1f)}));
    return f;
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
            ("wy-import-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Named here but not created; the program makes it. All runs of one test share it, so
        // imports and progress add up from one run to the next.
        data = dir / "data";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the program to its end on the shipped resources and this test's data folder. The
    // streams are kept apart because tests parse stdout as JSON and look for errors in stderr.
    // Each run overwrites both files, so their text is read back before returning.
    RunResult Run(const std::string& args) {
        std::string cmd = std::string("'") + WY_BINARY + "' --resources '" + WY_TEST_RESOURCES + "' --data-dir '" +
            data.string() + "' " + args + " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
    }
    fs::path Write(const SceneFile& f, const std::string& name) {
        fs::path file = dir / name;
        f.Write(file);
        return file;
    }
    // Changes the saved progress between two runs. The game must have run once before, since
    // opening a missing database would give an empty one without the prefs table. A failed ASSERT
    // leaves this helper but not the test that called it.
    void Sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "prefs.db").c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        // The message is allocated by SQLite and has to be released by it; on success the pointer
        // is null, which sqlite3_free accepts.
        sqlite3_free(message);
        sqlite3_close(db);
    }
    fs::path dir, data;
};

TEST_F(ImportTest, AModelFilePreviewsWholeWithItsCounts) {
    fs::path file = Write(CarScene(), "car.gltf");
    RunResult r = Run("--offscreen --window 128x128 --frames 2 --preview '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = nlohmann::json::parse(r.out);
    // Nine nodes for the car, its shell and the seven parts in it, and three for each of the four
    // wheels: 9 + 12 = 21.
    EXPECT_EQ(summary["nodes"], 21);
    EXPECT_EQ(summary["meshes"], 8) << "the two doors share one mesh";
    // Triangles count per placed node, not per mesh: seven parts of the shell, four tyres and four
    // rims are 15 boxes of 12 triangles each.
    EXPECT_EQ(summary["triangles"], 15 * 12);
    EXPECT_EQ(summary["materials"], 3);
}

TEST_F(ImportTest, ACarSceneBecomesAGarageCarWithItsPartsNamedAndNothingLeavesTheFolder) {
    fs::path file = Write(CarScene(), "car.gltf");
    // The name tries to climb two folders up. Its dots and slashes each become an underscore, so
    // "../../" turns into six of them and the result is ______Shipped_Car0.
    RunResult r = Run("--import-car '" + file.string() + "' --price 600 --name '../../Shipped/Car0'");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    for (const char* said : {"body panels (2): Body_Main (Body), Hood (Hood)", "doors (2): Door_FL (Door), Door_FR (Door)",
             "glass (1): Window_Front (FrontGlass)", "wheels with rims (4): Wheel_0 (tyre Tire, rim Metal)", "Headlight_L_Break_",
             "not recognised (dented when hit, worth no health) (1): Spoiler", "turned half round", "made safe as a file name",
             "Mods/Vehicules/Cars/Car0"})
        EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
    // Everything written lies in the user content folder, under the made-safe name.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Skips the files lying directly in the test folder, which are the model and the captured
        // output, and those directly in the data folder, where the program keeps its stores.
        // Whatever remains must come from the import.
        if (!entry.is_regular_file() || entry.path().parent_path() == dir || entry.path().parent_path() == data) continue;
        EXPECT_EQ(entry.path().string().rfind((data / "mods").string(), 0), 0u) << entry.path();
    }
    fs::path folder = data / "mods" / "Vehicules" / "Cars" / "______Shipped_Car0";
    EXPECT_TRUE(fs::is_regular_file(folder / "Meshes" / "Tyre_Mesh.glb"));
    EXPECT_TRUE(fs::is_regular_file(folder / "Materials" / "Glass.mat.json"));
    // The prefab is numbered in the series the game loads, while its meshes and materials lie in a
    // folder under the chosen name.
    nlohmann::json car = nlohmann::json::parse(Slurp(data / "mods" / "Vehicules" / "Cars" / "Car0.prefab.json"));
    EXPECT_EQ(car["components"][0]["fixId"], "mod-______Shipped_Car0");
    EXPECT_EQ(car["components"][0]["price"], 600);

    // Checked like the shipped cars, and numbered on: a second car is Car1, the same name again
    // replaces its own.
    RunResult check = Run("--check-content");
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("user cars: 1"), std::string::npos) << check.out;
    ASSERT_EQ(Run("--import-car '" + file.string() + "' --price 900 --name Second").exitCode, 0);
    // The name decides between replacing and adding: Second already holds Car1, so the new price
    // goes there and no Car2 may appear.
    RunResult again = Run("--import-car '" + file.string() + "' --price 700 --name Second");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("replaced Mods/Vehicules/Cars/Car1"), std::string::npos) << again.out;
    EXPECT_FALSE(fs::exists(data / "mods" / "Vehicules" / "Cars" / "Car2.prefab.json"));
    EXPECT_FALSE(fs::exists(data / "mods" / "Vehicules" / "Cars" / "Second.previous"));
}

TEST_F(ImportTest, AFileThatIsNotACarIsRefusedAndNothingIsWritten) {
    SceneFile cycle = CarScene();
    // Node 0 is the parent of node 1, so making it a child as well closes a loop that an unguarded
    // walk would follow for ever.
    cycle.nodes[1]["children"].push_back(0);
    // Each case pairs a scene and its flags with a piece of the reason expected on stderr; the
    // first field is just the label shown on failure.
    struct Case {
        const char* what;
        SceneFile scene;
        std::string flags;
        std::string said;
    };
    const Case cases[] = {
        {"three wheels", CarScene(3), "--price 600", "3 whole wheels, 4 needed"},
        {"no body", CarScene(4, false), "--price 600", "no body"},
        {"wheels without rims", CarScene(4, true, false), "--price 600", "has no rim"},
        {"a price worth no coins", CarScene(), "--price 10", "--price 10"},
        {"a node cycle", cycle, "--price 600", "reached twice"},
    };
    for (const Case& c : cases) {
        // The cases reuse one file name and one data folder. As no case may write a car, Car0 has
        // to be absent after each of them.
        fs::path file = Write(c.scene, "model.gltf");
        RunResult r = Run("--import-car '" + file.string() + "' " + c.flags);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(data / "mods" / "Vehicules" / "Cars" / "Car0.prefab.json")) << c.what;
    }
    RunResult missing = Run("--import-car '" + (dir / "nowhere.glb").string() + "' --price 600");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nowhere.glb"), std::string::npos) << missing.err;
    // The file left here is the last case's cyclic scene, which fails with 1 when a price is
    // given. Getting 2 shows that the missing flag decides, as an error of the command line.
    EXPECT_EQ(Run("--import-car '" + (dir / "model.gltf").string() + "'").exitCode, 2) << "a car needs its price";
}

TEST_F(ImportTest, ASceneryByItsNodeNamesIsPlayedAfterTheShippedOnes) {
    // Nine places are one short of the minimum. The refused scenery must not use up a number
    // either: the next import is still expected as Background0.
    RunResult thin = Run("--import-scenery '" + Write(SceneryScene(9), "thin.gltf").string() + "'");
    EXPECT_EQ(thin.exitCode, 1);
    EXPECT_NE(thin.err.find("at least 10 places in \"Characters\" (it has 9)"), std::string::npos) << thin.err;
    RunResult r = Run("--import-scenery '" + Write(SceneryScene(12), "yard.gltf").string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("spectator places in Characters: 12"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Mods/Background/Background0"), std::string::npos) << r.out;
    nlohmann::json scenery = nlohmann::json::parse(Slurp(data / "mods" / "Background" / "Background0.prefab.json"));
    // The platform (at x 2, its top at y -0.4 in the file) is moved where the game stands the car.
    EXPECT_NEAR(scenery["children"][0]["position"][0].get<double>(), -2.0, 1e-5);
    EXPECT_NEAR(scenery["children"][0]["position"][1].get<double>(), 0.4, 1e-5);
    RunResult check = Run("--check-content");
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("user sceneries: 1"), std::string::npos) << check.out;
}

// The imported car is the one car of the garage never destroyed: the bot buys it and wrecks it.
TEST_F(ImportTest, TheBotDestroysAnImportedCar) {
    if (!platform::Reachability::ProbeSystem())
        GTEST_SKIP() << "this machine has no network: the game covers its home screen then, and no one can press PLAY";
    ASSERT_EQ(Run("--import-car '" + Write(CarScene(), "car.gltf").string() + "' --price 600 --name Mine").exitCode, 0);
    // One frame is enough to create the prefs table that the statement below writes to.
    ASSERT_EQ(Run("--headless --frames 1").exitCode, 0);  // makes the progress store
    std::string owned;
    // Marks cars 0 to 39 as owned, with keys from CAR01 to CAR391: the car's id followed by a 1.
    // Each piece starts with a comma because the list is appended to a VALUES clause that already
    // has two rows.
    for (int i = 0; i < 40; ++i) owned += ", ('CAR" + std::to_string(i) + "1', 'int', 1)";
    // With 1000 coins the bot can pay the imported car's price of 600.
    Sql("INSERT OR REPLACE INTO prefs VALUES ('LEVEL1', 'int', 2), ('COINS1', 'int', 1000)" + owned);
    RunResult r = Run("--headless --autoplay --levels 1 --seconds 120 --seed 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = nlohmann::json::parse(r.out);
    // The summary lists cars by fixId, which the importer forms from "mod-" and the given name.
    EXPECT_EQ(summary["cars"], nlohmann::json::array({"mod-Mine"}));
    EXPECT_EQ(summary["levels_won"], 1);
    EXPECT_FLOAT_EQ(summary["completion"].get<float>(), 1.0f);
}

}  // namespace
