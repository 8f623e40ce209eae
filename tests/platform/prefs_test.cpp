/*
 * Checks the preference store against real SQLite files: values are written through the store, the
 * store is closed or its process is killed, and a second open or a raw SQL query shows what
 * reached the disk. The fixture gives each test its own temporary directory and collects log
 * messages, so tests assert on warnings and errors as well as on data. Damaged or foreign files
 * are built first and then opened, to tell those that get moved aside from those used in place.
 * Two tests fork a writer, count the writes it reports over a pipe, kill it and reopen the store
 * in the parent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"

using platform::Debug;
using platform::LogLevel;
using platform::PlayerPrefs;
using platform::Preferences;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Straight to SQLite, bypassing the store: what is really on disk.
Rows RawQuery(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    Rows rows;
    // The CREATE flag lets tests build a database from nothing with this helper. SQLite normally
    // hands back a handle even when opening fails, so the error text is read from it and it still
    // has to be closed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    const char* tail = sql.c_str();
    // The text may hold several statements: each prepare moves tail past the one it compiled, so a
    // CREATE followed by an INSERT runs both. Rows from all of them land in one list.
    while (*tail) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &statement, &tail) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            break;
        }
        // Trailing blanks compile to no statement with a success code; tail has moved on by then,
        // so continuing ends the loop.
        if (!statement) continue;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite converts numbers to text here, so integer 250 comes back as "250". SQL
                // NULL gives a null pointer and is recorded as the word NULL.
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.push_back(text ? text : "NULL");
            }
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// A file that cannot be opened yields an empty string and no failure, so an empty result has to be
// checked where content is expected.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the
// bytes are written out before the caller goes on.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The members are public because the file makers of the parameterized test get the fixture by
// reference and call OpenStore from outside the class.
class PrefsTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = ::testing::TempDir();
        if (pattern.empty() || pattern.back() != '/') pattern += '/';
        pattern += "prefs-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern itself becomes the name of
        // the new directory.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        dbPath = dir + "/prefs.db";
        // The listener captures this, so TearDown has to remove it before the fixture is
        // destroyed.
        _listener = Debug::AddListener(
            [this](LogLevel level, std::string_view message) { logged.emplace_back(level, std::string(message)); });
    }
    void TearDown() override {
        Debug::RemoveListener(_listener);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }

    // A failed open is recorded as a test failure with the store's error text, but null is still
    // returned, so callers assert on the result before using it.
    std::unique_ptr<Preferences> OpenStore() {
        std::string error;
        auto prefs = Preferences::Open(dbPath, &error);
        EXPECT_NE(prefs, nullptr) << error;
        return prefs;
    }
    std::vector<std::string> Logged(LogLevel level) const {
        std::vector<std::string> lines;
        for (const auto& [l, message] : logged)
            if (l == level) lines.push_back(message);
        return lines;
    }
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
    std::string dbPath;
    std::vector<std::pair<LogLevel, std::string>> logged;

private:
    int _listener = 0;
};

using Value = std::variant<int, float, std::string>;
// The alternative held by the variant decides which setter is called and which getter must return
// the value.
struct StoredCase {
    std::string key;
    Value value;
};

// Covers the edges of each type: integer limits, negative zero, the smallest subnormal, infinity,
// and text with quotes, non-ASCII characters or a zero byte, which needs an explicit length to get
// past the string constructor. Keys must stay unique, because the reopening test compares them
// with the store's complete key list.
const std::vector<StoredCase>& StoredCases() {
    static const std::vector<StoredCase> cases = {
        {"LEVEL1", -42},
        {"COINS1", INT_MAX},
        {"DEBT", INT_MIN},
        {"ZERO", 0},
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"smallest", std::numeric_limits<float>::denorm_min()},
        {"largest", FLT_MAX},
        {"infinite", -INFINITY},
        {"empty", std::string()},
        {"unicode", std::string("Grüße, ключ, 車 🚗")},
        {"embedded nul", std::string("a\0b", 3)},
        {"it's a \"key\"'; DROP TABLE prefs; --", std::string("'; DROP TABLE prefs; --")},
        {"", 7},
        {"ключ 🚗", 0.5f},
    };
    return cases;
}

TEST_F(PrefsTest, ValuesSurviveReopeningAndOtherTypesGiveTheDefault) {
    {
        auto prefs = OpenStore();
        ASSERT_TRUE(prefs);
        for (const auto& c : StoredCases()) {
            bool ok = std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The branch is chosen at compile time; with a plain if, all three setter
                    // calls would have to compile for each type.
                    if constexpr (std::is_same_v<T, int>)
                        return prefs->SetInt(c.key, v);
                    else if constexpr (std::is_same_v<T, float>)
                        return prefs->SetFloat(c.key, v);
                    else
                        return prefs->SetString(c.key, v);
                },
                c.value);
            EXPECT_TRUE(ok) << c.key;
        }
    }
    // The first store was destroyed at the brace above, so what follows is read back from the
    // file.
    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    std::vector<std::string> keys;
    for (const auto& c : StoredCases()) {
        SCOPED_TRACE("key: " + c.key);
        keys.push_back(c.key);
        EXPECT_TRUE(prefs->HasKey(c.key));
        // None of the three defaults occurs among the stored values, so a default that comes back
        // cannot be mistaken for a stored one.
        const int intDefault = -7;
        const float floatDefault = 123.5f;
        const std::string stringDefault = "fallback";
        int asInt = prefs->GetInt(c.key, intDefault);
        float asFloat = prefs->GetFloat(c.key, floatDefault);
        std::string asString = prefs->GetString(c.key, stringDefault);
        if (auto* i = std::get_if<int>(&c.value)) {
            EXPECT_EQ(asInt, *i);
            EXPECT_EQ(asFloat, floatDefault);
            EXPECT_EQ(asString, stringDefault);
        } else if (auto* f = std::get_if<float>(&c.value)) {
            // Bits are compared because -0.0f == 0.0f is true: a lost sign would pass an ordinary
            // comparison, while the bit patterns 0x80000000 and 0 differ.
            EXPECT_EQ(std::bit_cast<uint32_t>(asFloat), std::bit_cast<uint32_t>(*f));
            EXPECT_EQ(asInt, intDefault);
            EXPECT_EQ(asString, stringDefault);
        } else {
            EXPECT_EQ(asString, std::get<std::string>(c.value));
            EXPECT_EQ(asInt, intDefault);
            EXPECT_EQ(asFloat, floatDefault);
        }
    }
    // Keys() is expected in ascending byte order, which puts the empty key first and the Cyrillic
    // one last.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(prefs->Keys(), keys);

    EXPECT_FALSE(prefs->HasKey("absent"));
    EXPECT_EQ(prefs->GetInt("absent", 9), 9);
    EXPECT_EQ(prefs->GetFloat("absent", 2.5f), 2.5f);
    EXPECT_EQ(prefs->GetString("absent", "dflt"), "dflt");
    // Neither a missing key nor a read as another type counts as an error, so nothing may have
    // been logged.
    EXPECT_TRUE(Logged(LogLevel::Error).empty());
}

TEST_F(PrefsTest, DeleteKeyDeleteAllAndRetyping) {
    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->SetInt("LEVEL1", 3));
    ASSERT_TRUE(prefs->SetInt("LEVEL2", 4));
    ASSERT_TRUE(prefs->SetString("NAME", "ace"));

    // A key written again with another type now holds only the new type.
    ASSERT_TRUE(prefs->SetString("LEVEL2", "four"));
    EXPECT_EQ(prefs->GetInt("LEVEL2", -1), -1);
    EXPECT_EQ(prefs->GetString("LEVEL2"), "four");

    prefs->DeleteKey("LEVEL1");
    // Deleting an absent key must be quiet; the check of the error log at the end covers it.
    prefs->DeleteKey("never there");
    EXPECT_FALSE(prefs->HasKey("LEVEL1"));
    EXPECT_EQ(prefs->GetInt("LEVEL1", -1), -1);
    EXPECT_TRUE(prefs->HasKey("NAME"));
    EXPECT_EQ(prefs->Keys(), (std::vector<std::string>{"LEVEL2", "NAME"}));

    prefs->DeleteAll();
    EXPECT_TRUE(prefs->Keys().empty());
    // The old store is closed before the new one opens, so the emptiness seen next comes from
    // disk.
    prefs.reset();
    prefs = OpenStore();
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->Keys().empty());
    EXPECT_FALSE(prefs->HasKey("NAME"));
    EXPECT_TRUE(prefs->SetInt("LEVEL1", 1));
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 1);
    EXPECT_TRUE(Logged(LogLevel::Error).empty());
}

TEST_F(PrefsTest, OnDiskSchemaTypesAndJournalMode) {
    {
        auto prefs = OpenStore();
        ASSERT_TRUE(prefs);
        ASSERT_TRUE(prefs->SetInt("i", 1));
        ASSERT_TRUE(prefs->SetFloat("f", 1.5f));
        ASSERT_TRUE(prefs->SetString("s", "x"));
    }
    // The schema is compared as text, so a change to the table definition fails here. The second
    // row is the index SQLite makes by itself for a TEXT primary key; it has no SQL, which
    // RawQuery shows as NULL.
    EXPECT_EQ(RawQuery(dbPath, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"),
        (Rows{{"table", "prefs", "prefs",
                  "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK "
                  "(type IN ('int','float','string')), value NOT NULL)"},
            {"index", "sqlite_autoindex_prefs_1", "prefs", "NULL"}}));
    // The value column has no declared type, so SQLite keeps each value in the class it was bound
    // with; typeof shows that 1.5 was stored as a real and not as text.
    EXPECT_EQ(RawQuery(dbPath, "SELECT key, type, typeof(value) FROM prefs ORDER BY key"),
        (Rows{{"f", "float", "real"}, {"i", "int", "integer"}, {"s", "string", "text"}}));
    // WAL mode is recorded in the database file, so a new connection reports it after the store
    // has closed.
    EXPECT_EQ(RawQuery(dbPath, "PRAGMA journal_mode"), (Rows{{"wal"}}));
}

TEST_F(PrefsTest, SaveFoldsWritesIntoTheMainFile) {
    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->SetInt("COINS1", 250));
    prefs->Save();
    // The main file alone, without the WAL beside it, must already hold the write.
    std::string copy = dir + "/copy.db";
    // The copy is made while the store is still open, since closing the last connection makes
    // SQLite checkpoint and would hide whether Save had done it.
    fs::copy_file(dbPath, copy);
    EXPECT_EQ(RawQuery(copy, "SELECT value FROM prefs WHERE key = 'COINS1'"), (Rows{{"250"}}));
    EXPECT_TRUE(Logged(LogLevel::Error).empty());
    EXPECT_TRUE(Logged(LogLevel::Warning).empty());
}

struct UnusableCase {
    // Also becomes part of the generated test name, so it may hold only characters that are valid
    // there.
    const char* name;
    // A plain function pointer: the makers cannot capture anything and get the fixture and path as
    // arguments.
    void (*make)(PrefsTest& test, const std::string& path);
    bool withWal;  // a companion WAL file lies beside it
};
// googletest finds this overload and prints the case by name instead of dumping its bytes.
void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableFileTest : public PrefsTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableFileTest, IsMovedAsideIntactAndAFreshStoreStarts) {
    GetParam().make(*this, dbPath);
    const std::string original = ReadBytes(dbPath);
    ASSERT_FALSE(original.empty());
    const std::string originalWal = "wal bytes that belong to the damaged file";
    // Planted after the main file is built. The bytes are plain text that SQLite would not write,
    // so finding them beside the moved file shows that the WAL travelled with its database.
    if (GetParam().withWal) WriteBytes(dbPath + "-wal", originalWal);
    // A maker may itself open a store; clearing here leaves only messages from the open under
    // test.
    logged.clear();

    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->Keys().empty());

    std::string moved;
    // Only digits may follow the prefix, so prefs.db.corrupt-17 would count as the moved database
    // while prefs.db.corrupt-17-wal would not.
    const std::string prefix = "prefs.db.corrupt-";
    for (const auto& name : FileNames())
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            EXPECT_TRUE(moved.empty()) << "moved twice: " << moved << ", " << name;
            moved = dir + "/" + name;
        }
    ASSERT_FALSE(moved.empty()) << "nothing was moved aside";
    EXPECT_EQ(ReadBytes(moved), original);
    if (GetParam().withWal) { EXPECT_EQ(ReadBytes(moved + "-wal"), originalWal); }

    auto warnings = Logged(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'" + dbPath + "'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("'" + moved + "'"), std::string::npos) << warnings[0];

    ASSERT_TRUE(prefs->SetInt("LEVEL1", 2));
    prefs.reset();
    prefs = OpenStore();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 2);
    // The log was not cleared in between, so a count still at one means the second open accepted
    // the fresh file.
    EXPECT_EQ(Logged(LogLevel::Warning).size(), 1u) << "the fresh store was moved aside again";
}

INSTANTIATE_TEST_SUITE_P(Prefs, UnusableFileTest,
    ::testing::Values(UnusableCase{"RandomBytes",
                          [](PrefsTest&, const std::string& path) {
                              // The fixed seed gives the same bytes on every run.
                              std::mt19937 random(1234);
                              std::string bytes(8192, '\0');
                              for (char& b : bytes) b = static_cast<char>(random());
                              WriteBytes(path, bytes);
                          },
                          true},
        UnusableCase{"TruncatedDatabase",
            [](PrefsTest& test, const std::string& path) {
                {
                    auto prefs = test.OpenStore();
                    ASSERT_TRUE(prefs);
                    // 300 values of 200 characters come to at least 60000 bytes, so the database
                    // spans many pages and half of it is still more than a bare header.
                    for (int i = 0; i < 300; ++i) ASSERT_TRUE(prefs->SetString("KEY" + std::to_string(i), std::string(200, 'x')));
                }
                std::string bytes = ReadBytes(path);
                ASSERT_GT(bytes.size(), 8192u);
                // The first half keeps a valid header and the early pages, while pages they refer
                // to beyond the cut are gone.
                WriteBytes(path, bytes.substr(0, bytes.size() / 2));
            },
            false},
        UnusableCase{"KeyColumnOfAnotherType",
            [](PrefsTest&, const std::string& path) {
                // This is a healthy SQLite file, but an INTEGER PRIMARY KEY stands for the row id
                // and cannot hold text keys.
                RawQuery(path,
                    "CREATE TABLE prefs (key INTEGER PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
                    "INSERT INTO prefs VALUES (1, 'int', 5);");
            },
            false},
        UnusableCase{"PrefsIsAView",
            [](PrefsTest&, const std::string& path) {
                // Selecting key from this view works, so reading alone would not reveal the
                // problem; SQLite refuses to insert into a plain view.
                RawQuery(path, "CREATE TABLE other (a); CREATE VIEW prefs AS SELECT a AS key FROM other;");
            },
            true},
        UnusableCase{"EmptyHeaderOnly",
            [](PrefsTest&, const std::string& path) { WriteBytes(path, std::string("SQLite format 3\0", 16)); }, false},
        UnusableCase{"PrefsTableOfAnotherShape",
            [](PrefsTest&, const std::string& path) {
                // The key column fits, but there is no type column. The LEVEL1 row must survive in
                // the moved file and not show up in the fresh store.
                RawQuery(path,
                    "CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT);"
                    "INSERT INTO prefs VALUES ('LEVEL1', '5');");
            },
            false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrefsTest, ALockedStoreIsReportedNotMovedAside) {
    {
        auto prefs = OpenStore();
        ASSERT_TRUE(prefs);
        ASSERT_TRUE(prefs->SetInt("COINS1", 77));
    }
    // Another connection holding the file exclusively makes it look unreadable for a while.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string error;
    auto blocked = Preferences::Open(dbPath, &error);
    // The lock is let go only after the blocked open has returned, and before the reopening below,
    // which needs the file.
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_EQ(blocked, nullptr);
    EXPECT_NE(error.find(dbPath), std::string::npos) << error;
    // A lock says nothing about the content, so the file has to stay in place, with the failure
    // reported through the error string.
    EXPECT_TRUE(Logged(LogLevel::Warning).empty());
    for (const auto& name : FileNames()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetInt("COINS1"), 77);
}

TEST_F(PrefsTest, KilledWriterKeepsEveryWriteThatReturned) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int WRITES = 5;
    // The parent has no store open here, because a SQLite connection must not be carried across a
    // fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto prefs = Preferences::Open(dbPath);
        // _exit ends the child without running exit handlers or returning into the test framework
        // it inherited.
        if (!prefs) _exit(2);
        for (int i = 1; i <= WRITES; ++i) {
            // Odd rounds overwrite COINS1 with 100, 300 and 500; even rounds create NAME2 and
            // NAME4. The last COINS1 value is therefore 500.
            bool ok = i % 2 ? prefs->SetInt("COINS1", i * 100) : prefs->SetString("NAME" + std::to_string(i), "w");
            char report = ok ? 'y' : 'n';
            if (write(pipeFds[1], &report, 1) != 1) _exit(3);
        }
        // The store stays open until the kill, so its destructor never gets to tidy up the files.
        for (;;) pause();
    }
    // With its own write end open, the parent would wait forever if the child ended early, as the
    // pipe would never reach its end.
    close(pipeFds[1]);
    std::string reports;
    char report;
    while (reports.size() < WRITES && read(pipeFds[0], &report, 1) == 1) reports += report;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_EQ(reports, std::string(WRITES, 'y'));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetInt("COINS1"), 500);
    EXPECT_EQ(prefs->GetString("NAME2"), "w");
    EXPECT_EQ(prefs->GetString("NAME4"), "w");
}

TEST_F(PrefsTest, OpenInAMissingFolderFailsNamingThePath) {
    const std::string path = dir + "/no-such-folder/prefs.db";
    std::string error;
    EXPECT_EQ(Preferences::Open(path, &error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(Preferences::Open(path), nullptr);  // without an error string it goes to the log
    // The first call returned its message through the string, so only the second may have added a
    // log line.
    ASSERT_EQ(Logged(LogLevel::Error).size(), 1u);
    EXPECT_NE(Logged(LogLevel::Error)[0].find(path), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/no-such-folder"));
}

TEST_F(PrefsTest, FailuresOnALiveStoreAreLoggedAndGiveDefaults) {
    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->SetFloat("SPEED", 2.0f));
    // SQLite stores a NaN as NULL, which the value column forbids. The write must return false and
    // leave the earlier 2.0 in place.
    EXPECT_FALSE(prefs->SetFloat("SPEED", NAN));
    EXPECT_EQ(prefs->GetFloat("SPEED"), 2.0f);
    ASSERT_EQ(Logged(LogLevel::Error).size(), 1u);
    EXPECT_NE(Logged(LogLevel::Error)[0].find("'SPEED'"), std::string::npos);
    EXPECT_NE(Logged(LogLevel::Error)[0].find(dbPath), std::string::npos);

    // Someone else wrecks the table under the open store.
    RawQuery(dbPath, "DROP TABLE prefs");
    logged.clear();
    // Three reads fail in a row but share a single log line, and each falls back to its default or
    // to false.
    EXPECT_EQ(prefs->GetFloat("SPEED", -1.0f), -1.0f);
    EXPECT_EQ(prefs->GetInt("LEVEL1", 4), 4);
    EXPECT_FALSE(prefs->HasKey("SPEED"));
    EXPECT_EQ(Logged(LogLevel::Error).size(), 1u) << "read errors are logged once";
    logged.clear();
    // A failed write is still logged after a read error was, and its message names the key and the
    // file.
    EXPECT_FALSE(prefs->SetInt("LEVEL1", 5));
    ASSERT_EQ(Logged(LogLevel::Error).size(), 1u);
    EXPECT_NE(Logged(LogLevel::Error)[0].find("'LEVEL1'"), std::string::npos);
    EXPECT_NE(Logged(LogLevel::Error)[0].find(dbPath), std::string::npos);
}

TEST_F(PrefsTest, PlayerPrefsUsesTheInstalledStore) {
    PlayerPrefs::Use(nullptr);
    // Without an installed store the calls go to an in-memory SQLite database, so early writes
    // work but are not kept on disk.
    EXPECT_EQ(PlayerPrefs::Current().path(), ":memory:");
    ASSERT_TRUE(PlayerPrefs::SetInt("EARLY", 1));
    EXPECT_EQ(PlayerPrefs::GetInt("EARLY"), 1);

    PlayerPrefs::Use(OpenStore());
    EXPECT_EQ(PlayerPrefs::Current().path(), dbPath);
    // EARLY was written to the in-memory store; installing the file store does not carry it over.
    EXPECT_FALSE(PlayerPrefs::HasKey("EARLY"));
    ASSERT_TRUE(PlayerPrefs::SetInt("COINS1", 9));
    ASSERT_TRUE(PlayerPrefs::SetFloat("SPEED", 0.25f));
    ASSERT_TRUE(PlayerPrefs::SetString("NAME", "ace"));
    PlayerPrefs::DeleteKey("SPEED");
    PlayerPrefs::Save();
    PlayerPrefs::Use(nullptr);  // closes the file store

    auto prefs = OpenStore();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->Keys(), (std::vector<std::string>{"COINS1", "NAME"}));
    EXPECT_EQ(prefs->GetInt("COINS1"), 9);
    EXPECT_EQ(prefs->GetString("NAME"), "ace");
    EXPECT_EQ(PlayerPrefs::GetFloat("SPEED", 1.0f), 1.0f);
    // The file does hold NAME, so getting the default shows that PlayerPrefs no longer reads from
    // it.
    EXPECT_EQ(PlayerPrefs::GetString("NAME", "none"), "none");
    PlayerPrefs::DeleteAll();
    // The installed store is shared by the whole process, so the test leaves an empty in-memory
    // one behind.
    PlayerPrefs::Use(nullptr);
}

// Files that are databases the store can still use as they are: nothing is moved aside, and what
// the file holds that is not ours (or not readable as the type asked for) is left alone.
TEST_F(PrefsTest, UsableOddDatabasesOpenInPlaceAndKeepTheirRows) {
    struct Case {
        const char* name;
        const char* sql;
        std::vector<std::pair<std::string, int>> ints;  // key, what GetInt must give (default -1)
    } cases[] = {
        {"no prefs table", "CREATE TABLE notes (text); INSERT INTO notes VALUES ('kept');", {{"LEVEL1", -1}}},
        {"a row typed int that holds text",
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN ('int','float','string')), "
            "value NOT NULL); INSERT INTO prefs VALUES ('LEVEL1', 'int', 'seven'), ('COINS1', 'int', 40), "
            "('BIG', 'int', 99999999999), ('F', 'float', 'x'), ('S', 'string', 12);",
            {{"LEVEL1", -1}, {"COINS1", 40}, {"BIG", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dbPath);
        RawQuery(dbPath, c.sql);
        logged.clear();
        auto prefs = OpenStore();
        ASSERT_TRUE(prefs);
        // BIG holds 99999999999, beyond the int maximum of 2147483647, so the default is expected
        // and not a truncated number. The text 'seven' in a row typed int gives the default too.
        for (const auto& [key, expected] : c.ints) EXPECT_EQ(prefs->GetInt(key, -1), expected) << key;
        // In the first case F and S are absent; in the second they exist but hold a value of
        // another class than their type says. Both must give the default.
        EXPECT_EQ(prefs->GetFloat("F", 0.5f), 0.5f);
        EXPECT_EQ(prefs->GetString("S", "none"), "none");
        ASSERT_TRUE(prefs->SetInt("LEVEL2", 3));
        prefs.reset();
        EXPECT_TRUE(Logged(LogLevel::Warning).empty());
        for (const auto& name : FileNames()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
        EXPECT_EQ(RawQuery(dbPath, "SELECT value FROM prefs WHERE key = 'LEVEL2'"), (Rows{{"3"}}));
        if (std::string(c.name) == "no prefs table") { EXPECT_EQ(RawQuery(dbPath, "SELECT text FROM notes"), (Rows{{"kept"}})); }
    }
}

// The progress a writer saves, one write at a time: level, coins, cars and weapons, every value
// unique to its trial and write so that any row left on disk says which write put it there.
struct ProgressWrite {
    std::string key;
    std::string value;
};
// A pure function of its arguments, so the parent can work out what the child wrote. Trial 3,
// write 6 has stamp 3006 and 6 % 4 = 2, giving CAR1 = "owned-3006". Stamps stay unique while n is
// below 1000.
ProgressWrite NthWrite(int trial, int n) {
    std::string stamp = std::to_string(trial * 1000 + n);
    switch (n % 4) {
        case 0: return {"LEVEL1", stamp};
        case 1: return {"COINS1", stamp};
        case 2: return {"CAR" + std::to_string(n % 5), "owned-" + stamp};
        default: return {"WEAPON" + std::to_string(n % 7), stamp};
    }
}
using Progress = std::map<std::string, std::string>;

// The CAR prefix alone decides between text and integer, the same rule the writer uses. Integers
// become text so that the maps can be compared directly.
Progress ReadProgress(const Preferences& prefs) {
    Progress out;
    for (const std::string& key : prefs.Keys())
        out[key] = key.starts_with("CAR") ? prefs.GetString(key) : std::to_string(prefs.GetInt(key));
    return out;
}

// Runs in the child: opens the store and makes one write per token read from `go`, reporting each
// that returned on `done`; every tenth write also folds the journal into the file.
[[noreturn]] void ProgressWriter(const std::string& path, int trial, int go, int done) {
    auto prefs = Preferences::Open(path);
    if (!prefs) _exit(2);
    char token;
    // Once the tokens are used up the child blocks here, because the parent keeps its write end
    // open until after the kill.
    for (int n = 0; read(go, &token, 1) == 1; ++n) {
        ProgressWrite w = NthWrite(trial, n);
        bool ok = w.key.starts_with("CAR") ? prefs->SetString(w.key, w.value) : prefs->SetInt(w.key, std::stoi(w.value));
        if (!ok) _exit(3);
        // Happens at n = 9 and 19, before the report goes out, so a kill during a checkpoint
        // leaves a write that is stored but not reported.
        if (n % 10 == 9) prefs->Save();
        if (write(done, &token, 1) != 1) _exit(4);
    }
    _exit(0);
}

TEST_F(PrefsTest, AWriterKilledAtRandomMomentsLosesNoWriteThatReturned) {
    constexpr int TRIALS = 120;
    std::mt19937 random(20261226);
    Progress saved;  // what the store held after the previous trial
    for (int trial = 0; trial < TRIALS; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int go[2], done[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(done), 0);
        // Up to 25 writes may start; the kill comes after a random number of them returned, and a
        // random short spin after that, so it lands before, inside and after writes and checkpoints.
        const int allowed = std::uniform_int_distribution<int>(0, 25)(random);
        // Waiting for at most allowed - 1 reports leaves at least one write that may still be
        // under way at the kill: 5 allowed gives a wait for 0 to 4.
        const int waitFor = allowed == 0 ? 0 : std::uniform_int_distribution<int>(0, allowed - 1)(random);
        const int spin = std::uniform_int_distribution<int>(0, 200000)(random);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If the child kept its copy of this end, its read could never see the end of the
            // pipe.
            close(go[1]);
            close(done[0]);
            ProgressWriter(dbPath, trial, go[0], done[1]);
        }
        close(go[0]);
        close(done[1]);
        std::string tokens(static_cast<size_t>(allowed), 'w');
        // At most 25 bytes, which fit in the pipe, so this does not block even if the child has
        // not started reading.
        ASSERT_EQ(write(go[1], tokens.data(), tokens.size()), static_cast<ssize_t>(tokens.size()));
        int returned = 0;
        char token;
        while (returned < waitFor && read(done[0], &token, 1) == 1) ++returned;
        // volatile keeps the compiler from removing the delay loop.
        volatile int sink = 0;
        for (int i = 0; i < spin; ++i) sink = sink + 1;
        kill(child, SIGKILL);
        int status = 0;
        // After this the child can write no more, and with the parent's copy of done[1] closed the
        // draining loop ends once the pipe is empty.
        waitpid(child, &status, 0);
        // Reports already in the pipe are writes that returned before the kill too.
        while (read(done[0], &token, 1) == 1) ++returned;
        close(go[1]);
        close(done[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own: " << status;

        // The store holds every write that returned, and at most the one write after them.
        Progress expected = saved, oneMore;
        for (int n = 0; n < returned; ++n) {
            ProgressWrite w = NthWrite(trial, n);
            expected[w.key] = w.value;
        }
        oneMore = expected;
        // Write number returned may have been committed just before the kill without its report.
        // With 7 returned, writes 0 to 6 must be present and write 7 may be.
        ProgressWrite next = NthWrite(trial, returned);
        oneMore[next.key] = next.value;
        logged.clear();
        auto prefs = OpenStore();
        ASSERT_TRUE(prefs);
        Progress found = ReadProgress(*prefs);
        // Closed before the next round forks, so no child inherits an open connection.
        prefs.reset();
        // Once all allowed writes have returned no further one can have started, so the extra
        // write is accepted only below that limit.
        EXPECT_TRUE(found == expected || (returned < allowed && found == oneMore))
            << returned << " of " << allowed << " writes returned";
        // Nothing unexplained: a file moved aside would have its warning (and cost the progress).
        for (const auto& name : FileNames()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
        EXPECT_TRUE(Logged(LogLevel::Warning).empty());
        EXPECT_TRUE(Logged(LogLevel::Error).empty());
        // Stops at the first failing trial, since later ones build on what this one left.
        if (HasFailure()) return;
        // Takes what was found and not what was expected, because the unreported write may be in
        // the store and must then persist.
        saved = found;
    }
}

}  // namespace
