// Choosing the scene the program runs: the name is checked before any file is touched, matched
// without regard to case, and an unknown one is a clear error; the shooting range runs headless.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"

namespace fs = std::filesystem;
using Tavrin::App::Options;
using Tavrin::App::ParseCommandLine;

namespace {

// Checks scene selection at two levels. The first test calls the parser in-process with a table of
// argument lists and looks at the result, the stored name and the error text. The fixture then
// starts the built program through the shell, each test in its own scratch folder, and keeps its
// exit code, stdout and stderr for the test to examine.
TEST(SceneOption, TheNameMustBeAPlainSceneName) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string scene;
    };
    const Case cases[] = {
        {{}, true, "Main"},
        {{"--scene", "shooter"}, true, "shooter"},
        {{"--scene", "Test_Range-2"}, true, "Test_Range-2"},
        {{"--scene", "../Main"}, false, ""},
        {{"--scene", "Scenes/Main"}, false, ""},
        {{"--scene", "/etc/passwd"}, false, ""},
        {{"--scene", "Main.scene"}, false, ""},
        {{"--scene", "two words"}, false, ""},
        {{"--scene", std::string(65, 'a')}, false, ""},
        {{"--scene"}, false, ""},
        {{"--scene", ""}, false, ""},
        {{"--scene", "Shooter", "--preview", "Weapons/Weapon0"}, false, ""},
    };
    for (const Case& c : cases) {
        Options options;
        std::string error;
        bool ok = ParseCommandLine(c.args, options, error);
        // A lone "--scene" has no second argument, so the label falls back to "(none)" instead of
        // reading past the end.
        std::string shown = c.args.size() > 1 ? c.args[1] : "(none)";
        EXPECT_EQ(ok, c.ok) << shown << ": " << error;
        // The scene is compared only after a successful parse; a refusal must instead mention an
        // option, recognised by its "--".
        if (ok)
            EXPECT_EQ(options.scene, c.scene);
        else
            EXPECT_NE(error.find("--"), std::string::npos) << error;
    }
    EXPECT_NE(Tavrin::App::UsageText().find("--scene NAME"), std::string::npos);
}

class SceneProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders.
        dir = fs::path(::testing::TempDir()) /
            ("wy-scene-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The paths are quoted but args is not, so the shell splits it into separate words. Each run
    // overwrites both output files, so out and err hold the latest run only.
    int Run(const std::string& args) {
        std::string cmd = std::string("'") + WY_BINARY + "' --data-dir '" + (dir / "data").string() + "' " + args + " >'" +
            (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        out = Read(dir / "out.txt");
        err = Read(dir / "err.txt");
        // std::system returns a wait status, not the exit code, so it is unpacked here; anything
        // but a normal exit becomes -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
    std::string out, err;
};

TEST_F(SceneProgramTest, TheShootingRangeRunsHeadlessWhateverTheCaseAndUnknownScenesAreRefused) {
    for (const char* name : {"shooter", "Shooter", "SHOOTER"}) {
        ASSERT_EQ(Run(std::string("--headless --frames 5 --scene ") + name), 0) << name << ": " << err;
        // Only the first line of stdout is parsed. With exceptions off, bad JSON gives a discarded
        // value, which the is_object check turns into a failure showing the output.
        auto summary = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
        ASSERT_TRUE(summary.is_object()) << out;
        EXPECT_EQ(summary["frames"], 5);
        EXPECT_EQ(summary["state"], "None");  // no game controller in the range
    }

    // A well-formed name that matches no scene exits with 1, while a malformed one, below, exits
    // with 2.
    EXPECT_EQ(Run("--headless --frames 1 --scene Nowhere"), 1);
    EXPECT_NE(err.find("Nowhere"), std::string::npos) << err;
    EXPECT_NE(err.find("Shooter"), std::string::npos) << err;  // what there is instead
    EXPECT_TRUE(out.empty()) << out;

    EXPECT_EQ(Run("--headless --frames 1 --scene ../Scenes/Main"), 2);
    EXPECT_NE(err.find("--scene"), std::string::npos) << err;
}

}  // namespace
