// --check-content on content the game cannot use: every case must fail (exit 1) and say which
// file, object and field is wrong, where the content loads without a word otherwise.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files every case starts from: one car, one scenery and one weapon, so a case lists just what
// it changes. A case that touches one of them gives the whole new text, because files are replaced
// by path and not merged field by field.
const char* CAR = R"({"name": "Car", "components": [{"type": "DestructibleCar", "fixId": "c"}]})";
const char* YARD = R"({"name": "Yard", "children": [{"name": "Ground", "tag": "Ground", "layer": 10}]})";
const char* GUN = R"({"name": "Gun", "components": [{"type": "IWeapon", "fixID": "g"}]})";

// One content folder and the messages it must produce. The name ends up both in the folder's path
// and in the test's name, so it has to be unique and keep to letters, digits and underscores,
// which GoogleTest requires of generated names.
struct ContentCase {
    const char* name;
    std::map<std::string, std::string> files;  // relative path -> text; "" removes a default file
    // Pieces of text that must each occur somewhere in the program's output. Their order is not
    // compared, nor is whatever else gets printed.
    std::vector<std::string> expected;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// ContentCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class ContentCheckTest : public ::testing::TestWithParam<ContentCase> {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the case name does
        // the same for the cases within one process.
        dir = fs::path(::testing::TempDir()) / ("wy-content-" + std::to_string(::getpid()) + "-" + GetParam().name);
        // Leftovers of an earlier run under the same name would be checked as part of this case.
        // The folder is not created here; writing the first file does that.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(ContentCheckTest, FailsNamingFileObjectAndField) {
    std::map<std::string, std::string> files = {{"Vehicules/Cars/Car0.prefab.json", CAR},
        {"Background/Background0.prefab.json", YARD}, {"Weapons/Weapon0.prefab.json", GUN}};
    // Lays the case over the defaults: a known path gets the new text, an unknown one adds a file.
    // MissingMiddleNumber thus keeps Car0 and adds Car2 and Car3, which leaves the gap at 1.
    for (const auto& [path, text] : GetParam().files) files[path] = text;
    for (const auto& [path, text] : files) {
        if (text.empty()) continue;
        fs::create_directories((dir / path).parent_path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the program starts.
        std::ofstream(dir / path) << text;
    }
    // Both output streams go into one file, since a case does not say which stream carries its
    // message; the redirection of stderr must follow that of stdout to end up there. The shell
    // opens out.txt before the program starts, so the folder must already exist, which the files
    // written above ensure.
    std::string cmd = std::string("'") + WY_BINARY + "' --check-content --resources '" + dir.string() + "' >'" +
        (dir / "out.txt").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(dir / "out.txt");
    std::stringstream out;
    out << in.rdbuf();
    // The exit code has a meaning just for a normal exit, so a run ended by a signal stops the
    // test here with its output.
    ASSERT_TRUE(WIFEXITED(status)) << out.str();
    EXPECT_EQ(WEXITSTATUS(status), 1) << out.str();
    for (const std::string& e : GetParam().expected) EXPECT_NE(out.str().find(e), std::string::npos) << e << "\n" << out.str();
}

// The number cases sit on either side of a type's limit. 1e39 fits a double but not a float, whose
// largest value is about 3.4e38, so the file parses and the field is refused; 1e400 is too large
// even for a double, so the parser itself gives up. 4294967396 is 2^32 + 100, which would turn
// into a plausible price of 100 if it were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(Program, ContentCheckTest,
    ::testing::Values(ContentCase{"NoCars", {{"Vehicules/Cars/Car0.prefab.json", ""}},
                          {"Car0.prefab.json: missing, and the game needs at least one of the cars", "cars: 0"}},
        ContentCase{"NoWeapons", {{"Weapons/Weapon0.prefab.json", ""}},
            {"Weapon0.prefab.json: missing, and the game needs at least one of the weapons"}},
        ContentCase{"MissingMiddleNumber", {{"Vehicules/Cars/Car2.prefab.json", CAR}, {"Vehicules/Cars/Car3.prefab.json", CAR}},
            {"Car2.prefab.json: never loaded: the series stops at 1 because Vehicules/Cars/Car1 is missing",
                "Car3.prefab.json: never loaded"}},
        ContentCase{"NumberWithALeadingZero", {{"Weapons/Weapon01.prefab.json", GUN}}, {"Weapon01.prefab.json: never loaded"}},
        ContentCase{"PositionBeyondAFloat",
            {{"Background/Background0.prefab.json",
                R"({"name": "Yard", "children": [{"name": "Ground", "position": [0, 1e39, 0]}]})"}},
            {"Background0.prefab.json: object \"Yard/Ground\": \"position\": item 1: 1e+39 is out of range"}},
        ContentCase{"PositionTooLargeForAnyNumber",
            {{"Background/Background0.prefab.json", R"({"name": "Yard", "position": [0, 1e400, 0]})"}},
            {"Background0.prefab.json: not valid JSON", "number overflow parsing '1e400'"}},
        ContentCase{"ColourBeyondAFloat",
            {{"Background/Materials/Paint.mat.json", R"({"color": [1, 3.5e38, 0]})"},
                {"Background/Background0.prefab.json",
                    R"({"name": "Yard", "children": [{"name": "Ground", "tag": "Ground", "layer": 10,
                          "components": [{"type": "MeshRenderer", "materials": ["Background/Materials/Paint"]}]}]})"}},
            {"Background0.prefab.json: object \"Yard/Ground\": component MeshRenderer", "Paint.mat.json: \"color\""}},
        ContentCase{"IntegerCutToFit",
            {{"Vehicules/Cars/Car0.prefab.json",
                R"({"name": "Car", "components": [{"type": "DestructibleCar", "fixId": "c", "price": 4294967396}]})"}},
            {"Car0.prefab.json: object \"Car\": component DestructibleCar: field \"price\" (integer): 4294967396 is out of "
             "range"}},
        // Meshes are read when a car is first shown in play, but the check reads every one.
        ContentCase{"MeshThatIsNotAMesh",
            {{"Vehicules/Cars/Meshes/Bent.glb", "not a model"},
                {"Vehicules/Cars/Car0.prefab.json",
                    R"({"name": "Car", "components": [{"type": "DestructibleCar", "fixId": "c"}],
                          "children": [{"name": "Body", "components": [{"type": "MeshFilter", "mesh": "Vehicules/Cars/Meshes/Bent"}]}]})"}},
            {"Car0.prefab.json: object \"Car/Body\": component MeshFilter: field \"mesh\" (asset path): cannot load "
             "\"Vehicules/Cars/Meshes/Bent\""}},
        ContentCase{"MeshThatIsMissing",
            {{"Vehicules/Cars/Car0.prefab.json",
                R"({"name": "Car", "components": [{"type": "DestructibleCar", "fixId": "c"}],
                          "children": [{"name": "Body", "components": [{"type": "MeshFilter", "mesh": "Vehicules/Cars/Meshes/Gone"}]}]})"}},
            {"Car0.prefab.json: object \"Car/Body\": component MeshFilter: field \"mesh\" (asset path): cannot load "
             "\"Vehicules/Cars/Meshes/Gone\": no file for"}},
        ContentCase{"NameThatIsANumber", {{"Weapons/Weapon0.prefab.json", R"({"name": 12})"}},
            {"Weapon0.prefab.json: the root: \"name\" must be a string, not 12"}},
        ContentCase{"WalkerThatCannotBeHitOrGoAnywhere",
            {{"Background/Background0.prefab.json",
                R"({"name": "Yard", "children": [{"name": "Ground", "tag": "Ground", "layer": 10},
                          {"name": "Walkers", "children": [{"name": "Lost", "components": [{"type": "NavPoint"}]},
                            {"name": "Walker", "components": [{"type": "Animator"}, {"type": "Character"}]}]}]})"}},
            {"Background0.prefab.json: object \"Yard/Walkers/Walker\": walker not tagged \"Character\"",
                "\"Yard/Walkers/Walker\": walker without a collider", "\"Yard/Walkers/Walker\": walker without a first navPoint",
                "\"Yard/Walkers/Lost\": navigation point linked to no other"}},
        ContentCase{"CharacterWithoutHandOrSkins",
            {{"Crowd/Person.prefab.json", R"({"name": "Spectator", "children": [{"name": "Rig:Hips"}]})"}},
            {"Person.prefab.json: object \"Spectator\": has no hand bone \"Rig:RightHand\"",
                "Person.prefab.json: object \"Spectator\": has no skins under \"DeformationSystem\""}},
        ContentCase{"ClipWithNaNKey",
            {{"Animations/Idles/idle0.anim.json",
                R"({"length": 1, "curves": [{"property": "localScale", "keys": [{"t": 0, "value": [0, NaN, 0]}]}]})"}},
            {"idle0.anim.json: not valid JSON"}}),
    [](const ::testing::TestParamInfo<ContentCase>& param) { return std::string(param.param.name); });

}  // namespace
