// The program started on a data folder whose save is broken, or cannot be written: it either goes
// on (a bad file kept aside, named in the log) or stops with a message naming the path and a
// non-zero exit. It never crashes, and it never loses a save it could not read.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Reads in binary so that saves can be compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Sql(const fs::path& db, const char* sql) {
    sqlite3* handle = nullptr;
    // A failed ASSERT returns only from this helper; the calling test goes on, marked as failed.
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    // Closing the last connection makes SQLite move its write-ahead log into the main file, so the
    // change is normally in prefs.db itself afterwards.
    sqlite3_close(handle);
}

enum class Outcome {
    KeptAside,  // starts from defaults with the bad file beside the new one, and says so
    OpensAsIs,  // the file is usable; nothing is moved
    RunsOrStops  // may run (a user the permissions do not bind) or stop naming the path; loses nothing
};

struct BadSave {
    const char* name;
    // A plain function pointer, so the lambdas in the table below cannot capture anything.
    void (*make)(const fs::path& data);  // `data` holds the save of a first run
    Outcome outcome;
    const char* dataDirSuffix = "";  // the data path given to the program, under `data`
};

// GoogleTest finds this by its name and uses it to show the case in messages, instead of dumping
// the bytes of the struct.
void PrintTo(const BadSave& c, std::ostream* os) { *os << c.name; }

class BadSavesTest : public ::testing::TestWithParam<BadSave> {
protected:
    void SetUp() override {
        // Process number and case name together keep cases apart when they run in parallel.
        dir = fs::path(::testing::TempDir()) / ("wy-badsave-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Errors go into ec and are ignored: a failed clean-up must not fail the test.
        std::error_code ec;
        // Some cases take away write permission, and without it on the folder remove_all could not
        // delete what is inside.
        for (auto& entry : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir / "data", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // Exit code, or -1 when the program did not exit by itself (a signal).
    int Run(const fs::path& data, std::string& err) {
        // The paths stand in single quotes so that spaces survive the shell; they must not contain
        // a single quote themselves. err.txt lies beside the data folder, not in it, so it can be
        // written even when that folder is read-only.
        std::string cmd = std::string("'") + WY_BINARY + "' --headless --frames 2 --resources '" + WY_TEST_RESOURCES +
            "' --data-dir '" + data.string() + "' >/dev/null 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        err = ReadAll(dir / "err.txt");
        if (!WIFEXITED(status)) return -1;
        int code = WEXITSTATUS(status);
        // system waits for the shell, which reports a program killed by signal N as 128 + N:
        // signal 11 arrives as 139 and becomes -1.
        return code >= 128 ? -1 : code;  // the shell's report of a signal
    }
    fs::path dir;
};

// Runs the program once to get a genuine save, damages it with the case's make, runs it again and
// compares exit code, log and files with the expected outcome.
TEST_P(BadSavesTest, RecoverOrStopWithAMessageAndNeverCrash) {
    const BadSave& c = GetParam();
    fs::path data = dir / "data";
    std::string err;
    ASSERT_EQ(Run(data, err), 0) << "the first run makes a save: " << err;
    fs::path db = data / "prefs.db";
    ASSERT_TRUE(fs::exists(db));
    c.make(data);
    // Taken after the damage and before the second run, as the bytes that must survive. Empty when
    // prefs.db is no longer a regular file.
    const std::string before = fs::is_regular_file(db) ? ReadAll(db) : "";

    // Only the second run may get a different path; the search for kept files below still looks in
    // the data folder.
    fs::path given = std::string(c.dataDirSuffix).empty() ? data : data / c.dataDirSuffix;
    int code = Run(given, err);
    ASSERT_NE(code, -1) << "crashed: " << err;
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().starts_with("prefs.db.corrupt-") &&
            entry.path().filename().string().find('-', 17) == std::string::npos)
            aside.push_back(entry.path());

    switch (c.outcome) {
        case Outcome::KeptAside:
            EXPECT_EQ(code, 0) << err;
            // Must stop here on failure, since the next checks read aside[0].
            ASSERT_EQ(aside.size(), 1u) << err;
            EXPECT_EQ(ReadAll(aside[0]), before) << "the bad file is kept as it was";
            EXPECT_NE(err.find(aside[0].string()), std::string::npos) << "the log names it: " << err;
            break;
        case Outcome::OpensAsIs:
            EXPECT_EQ(code, 0) << err;
            EXPECT_TRUE(aside.empty()) << err;
            break;
        case Outcome::RunsOrStops:
            EXPECT_TRUE(aside.empty()) << "a save that could not be written is not damaged: " << err;
            // Both endings are accepted, but a stop has to be the program's own exit code 1 with
            // the given path in its message.
            if (code != 0) {
                EXPECT_EQ(code, 1) << err;
                EXPECT_NE(err.find(given.string()), std::string::npos) << "the message names the path: " << err;
            }
            // Checks that the file is still there, not that its content is the same, since a run
            // that succeeds may write to it.
            if (!before.empty()) { EXPECT_TRUE(fs::exists(db)); }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Program, BadSavesTest,
    ::testing::Values(BadSave{"Truncated",
                          [](const fs::path& data) {
                              fs::path db = data / "prefs.db";
                              // 2000 rows of 80 hex characters bring the file to at least 160,000
                              // bytes, so cutting it in half loses many pages. The checkpoints
                              // empty the write-ahead log into the main file, so the rows are
                              // there to be cut.
                              Sql(db,
                                  "PRAGMA wal_checkpoint(TRUNCATE); CREATE TABLE filler (x); "
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                  "INSERT INTO filler SELECT hex(randomblob(40)) FROM n; PRAGMA wal_checkpoint(TRUNCATE);");
                              // The start of the file stays intact, so it still looks like a
                              // database but is shorter than it claims.
                              fs::resize_file(db, fs::file_size(db) / 2);
                          },
                          Outcome::KeptAside},
        BadSave{"RandomBytes",
            [](const fs::path& data) {
                // The fixed seed writes the same bytes on each run, so a failure can be repeated.
                std::mt19937 random(7);
                std::string bytes(4096, '\0');
                for (char& b : bytes) b = static_cast<char>(random());
                // A log left over from the first run must not be combined with the new content.
                fs::remove(data / "prefs.db-wal");
                fs::remove(data / "prefs.db-shm");
                std::ofstream(data / "prefs.db", std::ios::binary | std::ios::trunc) << bytes;
            },
            Outcome::KeptAside},
        BadSave{"NoPrefsTable", [](const fs::path& data) { Sql(data / "prefs.db", "DROP TABLE prefs"); }, Outcome::OpensAsIs},
        BadSave{"WrongColumnTypes",
            [](const fs::path& data) {
                // A sound database with a prefs table of the wrong shape: type is an INTEGER here,
                // while the rows of the case below hold words such as 'int'.
                Sql(data / "prefs.db",
                    "DROP TABLE prefs; CREATE TABLE prefs (key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                    "value NOT NULL); INSERT INTO prefs VALUES ('LEVEL1', 1, 3);");
            },
            Outcome::KeptAside},
        BadSave{"IntRowHoldingText",
            [](const fs::path& data) {
                // The table keeps its shape and only the values do not match their declared type,
                // so the file as a whole is expected to stay in use.
                Sql(data / "prefs.db",
                    "INSERT OR REPLACE INTO prefs VALUES ('LEVEL1', 'int', 'three'), ('COINS1', 'int', 'lots')");
            },
            Outcome::OpensAsIs},
        BadSave{"ReadOnlyFile", [](const fs::path& data) { fs::permissions(data / "prefs.db", fs::perms::owner_read); },
            Outcome::RunsOrStops},
        BadSave{"ReadOnlyFolder",
            [](const fs::path& data) { fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec); },
            Outcome::RunsOrStops},
        BadSave{"FolderWhereTheFileShouldBe",
            [](const fs::path& data) {
                // The log files go too, so that nothing of the old save remains beside the folder;
                // remove does not complain about a name that is absent.
                for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) fs::remove(data / name);
                fs::create_directories(data / "prefs.db");
            },
            Outcome::RunsOrStops},
        BadSave{"DataPathIsAFile", [](const fs::path& data) { std::ofstream(data / "plain-file") << "x"; }, Outcome::RunsOrStops,
            "plain-file"}),
    [](const ::testing::TestParamInfo<BadSave>& param) { return std::string(param.param.name); });

}  // namespace
