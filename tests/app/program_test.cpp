// The program as a player or CI runs it: flags, exit codes, the summary line, the trace, the data folder.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "platform/net/Reachability.h"

#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// The result of one finished run. The code stays -1 when the program did not exit by itself, so it
// cannot be mistaken for one of the codes tested here.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty text and raises no error of its own.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Summary keys, trace event names and the keys inside events are snake_case: lower-case words and digits joined by '_'.
bool IsSnakeCase(const std::string& name) {
    // The empty name has to be ruled out first, since front and back may not be called on an empty
    // string. The last condition asks for a letter at the start, which is what refuses "5ms".
    if (name.empty() || name.front() == '_' || name.back() == '_' || !(name[0] >= 'a' && name[0] <= 'z')) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        // Looking one character ahead stays inside the name because a final underscore was refused
        // above. In "ms__frame" the check stops at index 2, where one underscore follows another.
        if (!plain || (c == '_' && name[i + 1] == '_')) return false;
    }
    return true;
}

// The keys of `j`, and of every object inside it, that are not snake_case, each with where it is.
std::vector<std::string> KeysNotInSnakeCase(const nlohmann::json& j, const std::string& at = "") {
    std::vector<std::string> out;
    if (!j.is_object()) return out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!IsSnakeCase(it.key())) out.push_back(at + it.key());
        // The path grows by one key and a dot at each level, so {"a": {"bC": 1}} is reported as
        // "a.bC". An offending key does not stop the search below it.
        for (const std::string& inner : KeysNotInSnakeCase(it.value(), at + it.key() + ".")) out.push_back(inner);
    }
    return out;
}

TEST(SnakeCase, TellsSnakeCaseApart) {
    for (const char* good : {"frames", "ms_per_frame", "p50_ms", "read_back"}) EXPECT_TRUE(IsSnakeCase(good)) << good;
    for (const char* bad : {"", "msPerFrame", "Frames", "ms__frame", "_ms", "ms_", "ms-frame", "5ms"})
        EXPECT_FALSE(IsSnakeCase(bad)) << bad;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
            ("wy-program-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Passes the arguments to the shell as they are, so a caller quotes its own paths and names
    // its own data folder. Both streams are saved separately because stdout carries the summary,
    // which must parse as JSON by itself.
    RunResult Run(const std::string& args) {
        std::string cmd = std::string("'") + WY_BINARY + "' " + args + " >'" + (dir / "out.txt").string() + "' 2>'" +
            (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        RunResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(dir / "out.txt");
        r.err = ReadFile(dir / "err.txt");
        return r;
    }
    // Reads one number from the saved progress, or -1 if the database, the table or the key is
    // missing. It must be called when the program has ended, as Run ensures by waiting.
    int ReadPref(const fs::path& db, const std::string& key) {
        sqlite3* handle = nullptr;
        int value = -1;
        // Opened for reading so that a missing store is reported as missing and not created by the
        // test.
        if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, "SELECT value FROM prefs WHERE key = ?", -1, &stmt, nullptr);
            // The key is bound and not pasted into the statement. If preparing failed, the
            // statement is null; SQLite then answers the calls on it with an error code and the
            // value stays -1.
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
        }
        // SQLite may hand out a handle even when opening fails, so closing stands outside the
        // condition. The statement has to be finalised before this, or the connection would stay
        // open.
        sqlite3_close(handle);
        return value;
    }
    fs::path dir;
};

TEST_F(ProgramTest, HeadlessRunPrintsSummaryTracesHomeAndWritesTheGarage) {
    fs::path data = dir / "data";
    fs::path trace = dir / "trace.jsonl";
    RunResult r = Run("--headless --frames 60 --seed 3 --data-dir '" + data.string() + "' --trace '" + trace.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With the last argument false a parse error gives a discarded value and no exception, so the
    // test can fail with the text that was printed.
    nlohmann::json summary = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << r.out;
    EXPECT_EQ(summary["frames"], 60);
    // No step was given, so 60 frames taking 2 seconds means the game advances by 1/30 second a
    // frame.
    EXPECT_NEAR(summary["game_seconds"].get<double>(), 2.0, 1e-3);
    EXPECT_EQ(summary["level"], 1);
    EXPECT_EQ(summary["coins"], 100);
    EXPECT_EQ(summary["state"], "Home");
    EXPECT_EQ(summary["levels_won"], 0);
    EXPECT_EQ(summary["seed"], 3);
    EXPECT_TRUE(summary.contains("ms_per_frame"));
    EXPECT_EQ(KeysNotInSnakeCase(summary), std::vector<std::string>{}) << r.out;

    // Set by state events for Home, and a later one overrides an earlier one, so the last of them
    // must be at level 1.
    bool sawHome = false;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(e.is_discarded()) << "every trace line is JSON: " << line;
        // An event without a name yields an empty string here, which is not snake_case, so it
        // fails this check too.
        EXPECT_TRUE(IsSnakeCase(e.value("event", ""))) << line;
        EXPECT_EQ(KeysNotInSnakeCase(e), std::vector<std::string>{}) << line;
        if (e["event"] == "state" && e["state"] == "Home") sawHome = e["level"] == 1;
    }
    EXPECT_TRUE(sawHome);
    // The value comes from the database the finished run left, which shows that the garage was
    // saved and not just held in memory.
    EXPECT_EQ(ReadPref(data / "prefs.db", "GARAGE1"), 7);
}

TEST_F(ProgramTest, BadInputGetsAClearMessageAndANonZeroExit) {
    // Two exit codes are told apart. A command line that is wrong in itself gives 2; one that
    // reads well but names a folder, file or weapon that cannot be used gives 1.
    struct Case {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"--bogus", 2, "unknown flag \"--bogus\""},
        {"--headless --frames", 2, "--frames needs a value"},
        {"--headless --frames ten", 2, "--frames needs a whole number"},
        {"--headless --seed -4", 2, "--seed needs a whole number"},
        {"--headless --fixed-dt 0", 2, "--fixed-dt needs a number"},
        {"--headless --offscreen", 2, "exclude each other"},
        {"--headless --frames 3 --seconds 1", 2, "not both"},
        {"--headless --frames 1 --resources '" + (dir / "nowhere").string() + "'", 1, "cannot read the resources folder"},
        {"--headless --frames 1 --resources '" + dir.string() + "'", 1, "has no Scenes/Main.scene.json"},
        {"--offscreen --window 10x10", 2, "--window needs a size like 720x1280"},
        {"--headless --touch-script '" + (dir / "missing.json").string() + "'", 1, "missing.json"},
        {"--headless --screenshot x.png", 2, "--screenshot needs rendering"},
        {"--headless --ads sometimes", 2, "--ads needs none, watched or skipped"},
        {"--headless --backend", 2, "--backend needs a value"},
        {"--headless --backend ftp://example.org", 2, "--backend needs an http:// or https:// address"},
        {"--headless --backend example.org:8080", 2, "--backend needs an http:// or https:// address"},
        {"--headless --snapshots pics", 2, "--snapshots needs rendering"},
        {"--headless --frames 1 --weapon 99", 1, "--weapon 99: the catalogue has no weapon"},
    };
    for (const Case& c : cases) {
        // The data folder is appended after the case's arguments, so in "--headless --frames" the
        // next word is another flag. The expected message shows that a flag is not swallowed as
        // the missing value.
        RunResult r = Run(c.args + " --data-dir '" + (dir / "d").string() + "'");
        EXPECT_EQ(r.exitCode, c.code) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        // Errors belong on stderr; a script reading the summary from stdout must find nothing
        // there when the run failed.
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // A data folder that is a file cannot be used.
    std::ofstream(dir / "file") << "x";
    RunResult r = Run("--headless --frames 1 --data-dir '" + (dir / "file").string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot use the data folder"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, TheSessionRecordReachesTheBackEndAtExitOrOnTheNextRun) {
    fs::path data = dir / "data";
    // A free port, closed again: the first run's connection is refused.
    int port = 0;
    {
        // Binding with port number zero lets the system pick a free port, and getsockname then
        // tells which one. The socket never listens and is closed again, so a connection to that
        // port is refused.
        int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(probe);
    }
    // The port is still 0 if binding or reading it back failed, and the rest of the test would
    // then mean nothing.
    ASSERT_GT(port, 0);
    const std::string backend = " --backend http://127.0.0.1:" + std::to_string(port);
    // An unreachable back end must not fail the run. The record is kept in the data folder, which
    // the second run shares.
    RunResult first = Run("--headless --frames 5 --data-dir '" + data.string() + "'" + backend);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(fs::exists(data / "outbox.db"));

    // The handler runs on the server's threads and appends to the list under this lock. The test
    // reads the list after the server has stopped, when no one else can touch it.
    std::mutex mutex;
    std::vector<std::string> sessions;
    httplib::Server server;
    // Each connection serves one request and closes, so no idle connection holds up the server
    // when it is stopped.
    server.set_keep_alive_max_count(1);
    server.Post("/v6/analytics/session", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.push_back(req.body);
        res.set_content("{}", "application/json");
    });
    // Bound on this thread, so a port taken in the meantime fails the test here, before the second
    // run starts looking for it.
    ASSERT_TRUE(server.bind_to_port("127.0.0.1", port));
    std::thread listening([&] { server.listen_after_bind(); });
    RunResult second = Run("--headless --frames 5 --data-dir '" + data.string() + "'" + backend);
    // Run waits for the program to end, so by now the second run has made whatever requests it was
    // going to make.
    server.stop();
    // Joined ahead of the asserts below: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole process.
    listening.join();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The second run has to deliver two records, the one left from the refused run and its own.
    // The list keeps their order of arrival, which the indices below rely on.
    ASSERT_EQ(sessions.size(), 2u) << second.err;
    nlohmann::json kept = nlohmann::json::parse(sessions[0], nullptr, false);
    nlohmann::json now = nlohmann::json::parse(sessions[1], nullptr, false);
    ASSERT_FALSE(kept.is_discarded() || now.is_discarded());
    EXPECT_EQ(kept["session"]["is_first"], true) << "the first run's record goes first";
    EXPECT_EQ(now["session"]["is_first"], false);
    EXPECT_EQ(kept["device_key"], now["device_key"]);
}

TEST_F(ProgramTest, ProgressSurvivesARestartAndACorruptSaveIsMovedAside) {
    fs::path data = dir / "data";
    fs::create_directories(data);
    // The sentence serves as a mark: finding part of it in the moved file shows that the old bytes
    // were kept and not replaced by an empty file.
    std::ofstream(data / "prefs.db") << "this is not a database at all, but it must not be lost";
    RunResult r = Run("--headless --frames 2 --data-dir '" + data.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool movedAside = false;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0)
            movedAside = ReadFile(entry.path()).find("must not be lost") != std::string::npos;
    EXPECT_TRUE(movedAside);
    EXPECT_NE(r.err.find("prefs.db.corrupt-"), std::string::npos) << "the log says so: " << r.err;
    // A new store was made in the old one's place and filled like that of a first run.
    EXPECT_EQ(ReadPref(data / "prefs.db", "GARAGE1"), 7);
}

// The bot plays three levels through the screens; every sale grows the purse by exactly the offer
// taken, each car played is owned, and a restart on the same data goes on at level 4.
TEST_F(ProgramTest, TheBotPlaysThreeLevelsAndTheProgressSurvivesARestart) {
    if (!platform::Reachability::ProbeSystem())
        GTEST_SKIP() << "this machine has no network: the game covers its home screen then, and no one can press PLAY";
    fs::path data = dir / "data";
    fs::path trace = dir / "trace.jsonl";
    RunResult r =
        Run("--headless --autoplay --levels 3 --seed 3 --data-dir '" + data.string() + "' --trace '" + trace.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["levels_won"], 3);
    EXPECT_EQ(summary["level"], 4);
    EXPECT_EQ(summary["state"], "Home");
    // One entry for each level played, checked against the saved garage at the end.
    ASSERT_EQ(summary["cars"].size(), 3u);

    // Replay the purse from the trace: a sale's particles add up to the offer taken.
    std::ifstream lines(trace);
    std::string line;
    // The replay's state. A start of -1 means that no sale is open, and a purse of -1 that no
    // event has told its value yet.
    int sales = 0, purse = -1, saleStart = -1, saleTaken = 0, particles = 0, adsShown = 0, adsClosed = 0;
    double adShownAt = -1;
    std::vector<std::string> screens;
    // Settles the open sale, if there is one. A sale has no closing event of its own, so this runs
    // when the next sale begins, when a car is paid and when the trace ends. If the purse held 100
    // at the sale and 250 were taken, it must now hold 350.
    auto closeSale = [&] {
        if (saleStart < 0) return;
        EXPECT_EQ(purse - saleStart, saleTaken) << "sale " << sales;
        EXPECT_GE(particles, 50);
    };
    while (std::getline(lines, line)) {
        nlohmann::json e = nlohmann::json::parse(line);
        const std::string event = e["event"];
        EXPECT_TRUE(IsSnakeCase(event)) << line;
        EXPECT_EQ(KeysNotInSnakeCase(e), std::vector<std::string>{}) << line;
        if (event == "sale") {
            // The previous sale has to be settled before its numbers are overwritten just below.
            closeSale();
            ++sales;
            // The trace reports a sale before its coins arrive, so this is the purse without them.
            saleStart = purse;
            saleTaken = e["coins"];
            particles = 0;
            EXPECT_EQ(saleTaken, e["taken"] == "high" ? e["high"].get<int>() : e["low"].get<int>());
            EXPECT_EQ(e["taken"], "high") << "a video was ready and the ads are watched";
        } else if (event == "coins_credited") {
            // Every credit carries the purse after it, whatever its source, but just those of a
            // sale count as its particles. A credit from elsewhere during a sale would therefore
            // upset the exact sum.
            purse = e["purse"];
            if (e["source"] == "sale") ++particles;
        } else if (event == "car_paid") {
            // Settled while the purse still holds the proceeds, then marked as closed, so that
            // paying for the car is not taken for a loss in the sale.
            closeSale();
            saleStart = -1;
            purse = e["coins"];
        } else if (event == "ad_shown") {
            ++adsShown;
            adShownAt = e["game_time"];
        } else if (event == "ad_closed") {
            ++adsClosed;
            // An exact comparison is right here: a clock that stands still gives the very same
            // number twice, while even one step in between would differ.
            EXPECT_DOUBLE_EQ(e["game_time"].get<double>(), adShownAt) << "the game's clock stands still under an ad";
        } else if (event == "screen" && e["visible"] == true) {
            screens.push_back(e["screen"]);
        }
    }
    // The last sale may have no later event to settle it.
    closeSale();
    EXPECT_EQ(sales, 3);
    EXPECT_GE(adsShown, 3) << "house ads between the actions: the videos for the high offers at least";
    EXPECT_EQ(adsClosed, adsShown) << "the bot closed every one";
    EXPECT_EQ(purse, summary["coins"]) << "the summary's purse is the last credited";
    for (const char* screen : {"MenuBegin", "MenuGame", "UIItemMenu", "MenuWin", "MenuHome"})
        EXPECT_NE(std::find(screens.begin(), screens.end(), screen), screens.end()) << screen;
    // The key is built from the fixId with a 1 after it, so car 3 is read from CAR31. A missing
    // key gives -1 and fails as well as a wrong value.
    for (const auto& fixId : summary["cars"]) EXPECT_EQ(ReadPref(data / "prefs.db", "CAR" + fixId.get<std::string>() + "1"), 1);

    // A plain run without the bot, so level and coins can come from nowhere but the saved data.
    RunResult again = Run("--headless --frames 5 --data-dir '" + data.string() + "'");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    nlohmann::json next = nlohmann::json::parse(again.out);
    EXPECT_EQ(next["level"], 4);
    EXPECT_EQ(next["coins"], summary["coins"]);
}

// Fired shots fly as bodies: the bot must finish the first car with a pistol (fast shots that
// graze roofs and panels) and with the energy gun (one full-force shot per charge).
TEST_F(ProgramTest, TheBotDestroysTheFirstCarWithShotsThatFly) {
    if (!platform::Reachability::ProbeSystem())
        GTEST_SKIP() << "this machine has no network: the game covers its home screen then, and no one can press PLAY";
    for (const char* weapon : {"12", "15"}) {
        SCOPED_TRACE(weapon);
        // Each weapon gets its own data folder, so the second run also starts as a new player at
        // the first car and not where the first one stopped.
        fs::path data = dir / (std::string("data-") + weapon);
        RunResult r = Run("--headless --autoplay --levels 1 --seconds 240 --seed 1 --weapon " + std::string(weapon) +
            " --data-dir '" + data.string() + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        nlohmann::json summary = nlohmann::json::parse(r.out);
        EXPECT_EQ(summary["levels_won"], 1);
        EXPECT_EQ(summary["weapon"], weapon);
    }
}

// Level 19 with the screwdriver (car 18): a jab hits along the camera ray through the finger, and a
// cracked pane is reached only through the pieces still in it. A bot that aimed from the weapon's
// own position found none of the eight panes and stood still with four tyres at their last point.
TEST_F(ProgramTest, TheBotFinishesACarWithTheScrewdriverThroughItsCrackedPanes) {
    if (!platform::Reachability::ProbeSystem())
        GTEST_SKIP() << "this machine has no network: the game covers its home screen then, and no one can press PLAY";
    fs::path data = dir / "data";
    // A short run creates the store with its table, so that the rows below have somewhere to go.
    ASSERT_EQ(Run("--headless --frames 2 --data-dir '" + data.string() + "'").exitCode, 0);
    std::string progress = "INSERT OR REPLACE INTO prefs VALUES ('LEVEL1', 'int', 19), ('COINS1', 'int', 76038)";
    for (const char* weapon : {"0", "7", "11"}) progress += std::string(", ('WEAPON") + weapon + "1', 'int', 1)";
    // Cars 0 to 17 are owned, which leaves car 18 as the next one for the garage; the summary is
    // checked for it below.
    for (int car = 0; car < 18; ++car) progress += ", ('CAR" + std::to_string(car) + "1', 'int', 1)";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((data / "prefs.db").c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, progress.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    // Closed before the program starts, so the game finds the new rows without a second connection
    // on the file.
    sqlite3_close(handle);

    fs::path trace = dir / "trace.jsonl";
    RunResult r = Run("--headless --autoplay --levels 1 --seconds 120 --seed 1 --weapon 11 --data-dir '" + data.string() +
        "' --trace '" + trace.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["levels_won"], 1) << r.out;
    ASSERT_EQ(summary["cars"].size(), 1u);
    EXPECT_EQ(summary["cars"][0], "18");
    std::ifstream lines(trace);
    std::string line;
    int glassHits = 0;
    while (std::getline(lines, line)) {
        nlohmann::json e = nlohmann::json::parse(line);
        // Events of other kinds may have no type, and the default keeps the lookup from throwing
        // on them.
        const std::string type = e.value("type", "");
        // The kind of event is tested first, so the weapon is looked up on hits alone.
        if (e["event"] == "hit" && e["weapon"] == "11" && type.find("Glass") != std::string::npos) ++glassHits;
    }
    // With eight panes, a ninth hit on glass has to be a second hit on one of them, which the bot
    // manages just by finding the pieces left in the frame.
    EXPECT_GT(glassHits, 8) << "every pane is jabbed again after it cracks";
}

TEST_F(ProgramTest, OffscreenRunPlaysATouchScriptAndWritesThePicture) {
    // A tap on the begin screen's play button (bottom centre; the 720x1280 layout at half size), then a drag.
    std::ofstream(dir / "tap.json") << R"({"events": [{"t": 0.2, "type": "down", "x": 180, "y": 110},
        {"t": 0.3, "type": "up", "x": 180, "y": 110},
        {"t": 1.0, "type": "drag", "from": [200, 700], "to": [500, 650], "duration": 0.3}]})";
    // The tap's x of 180 is half the window's width of 360, and its y of 110 is measured from the
    // bottom edge. Both are pixels of this window, so another size in the command needs another
    // script.
    fs::path picture = dir / "out.png";
    fs::path trace = dir / "trace.jsonl";
    RunResult r =
        Run("--offscreen --window 360x640 --frames 45 --seed 1 --data-dir '" + (dir / "data").string() + "' --touch-script '" +
            (dir / "tap.json").string() + "' --trace '" + trace.string() + "' --screenshot '" + picture.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string events = ReadFile(trace);
    // Searched as plain text, so the match depends on the trace having no spaces around its
    // colons.
    EXPECT_NE(events.find("\"state\":\"WillPlaying\""), std::string::npos) << "the play button was pressed";
    EXPECT_NE(events.find("\"state\":\"PickWeapon\""), std::string::npos);

    int w = 0, h = 0, channels = 0;
    // Asking for 3 channels gives red, green and blue bytes whatever the file holds, which the
    // offsets below count on; the file's own number goes to channels.
    unsigned char* pixels = stbi_load(picture.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "the screenshot is a PNG";
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    // The sky is light blue at the top; the middle of the frame (the car on its platform) is not.
    const unsigned char* top = pixels + (static_cast<size_t>(20) * w + 20) * 3;
    // The sample lies 20 pixels in from the top left corner, at byte (20 * 360 + 20) * 3 = 21660.
    // Comparing blue with red leaves room for changes in the sky's exact shade.
    EXPECT_GT(top[2], top[0]) << "blue sky above";
    const unsigned char* middle = pixels + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    // Three channels add up to at most 765, so 30 rules out a black or nearly black pixel and
    // little else. The next check rules out a frame filled with sky alone.
    EXPECT_GT(static_cast<int>(middle[0]) + middle[1] + middle[2], 30) << "the scene is drawn, not black";
    EXPECT_FALSE(middle[0] == top[0] && middle[1] == top[1] && middle[2] == top[2]);
    stbi_image_free(pixels);
}

TEST_F(ProgramTest, ProfileAddsTheFrameDistributionAndEveryStageToTheSummary) {
    // The full list, including "other" for the rest of the frame. The shares below are added up
    // from these names, so a stage added to the program has to be added here too or the sum falls
    // short of 1.
    const char* stages[] = {"scripts", "physics", "deformation_upload", "particles", "culling", "shadow", "opaque", "transparent",
        "interface", "read_back", "other"};
    for (const char* mode : {"--headless", "--offscreen --window 360x640"}) {
        // Both modes use the same data folder, so the second run goes on from the first one's
        // progress; the checks below do not depend on it.
        RunResult r = Run(std::string(mode) + " --frames 20 --seed 2 --profile --data-dir '" + (dir / "data").string() + "'");
        ASSERT_EQ(r.exitCode, 0) << mode << ": " << r.err;
        nlohmann::json summary = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_TRUE(summary.contains("profile")) << r.out;
        EXPECT_EQ(KeysNotInSnakeCase(summary), std::vector<std::string>{}) << mode << ": " << r.out;
        const nlohmann::json& p = summary["profile"];
        EXPECT_EQ(p["frames"], 20) << mode;
        // The budget is one frame at 30 frames a second, about 33.3 ms.
        EXPECT_NEAR(p["budget_ms"].get<double>(), 1000.0 / 30.0, 1e-9);
        // Timings differ from machine to machine, so no limit is set on them. What must hold
        // anywhere is their order, from the median up to the maximum.
        EXPECT_LE(p["p50_ms"].get<double>(), p["p95_ms"].get<double>()) << mode;
        EXPECT_LE(p["p95_ms"].get<double>(), p["p99_ms"].get<double>()) << mode;
        EXPECT_LE(p["p99_ms"].get<double>(), p["max_ms"].get<double>()) << mode;
        EXPECT_GT(p["startup_ms"].get<double>(), 0.0) << mode;
        EXPECT_GT(p["peak_memory_mb"].get<double>(), 0.0) << mode;
        EXPECT_TRUE(p.contains("frames_over_budget") && p.contains("first_frame_ms")) << mode;
        double shares = 0;
        for (const char* stage : stages) {
            ASSERT_TRUE(p["stages"].contains(stage)) << mode << ": " << stage;
            shares += p["stages"][stage]["share_of_frame"].get<double>();
        }
        EXPECT_NEAR(shares, 1.0, 1e-6) << mode;
        const bool drawn = std::string(mode) != "--headless";
        // Works in both directions: a drawn run must have spent time in this stage, and a headless
        // one must report none at all.
        EXPECT_EQ(p["stages"]["opaque"]["mean_ms"].get<double>() > 0.0, drawn) << mode;
        EXPECT_EQ(p["stages"]["interface"]["mean_ms"].get<double>() > 0.0, drawn) << mode;
    }
    RunResult plain = Run("--headless --frames 5 --data-dir '" + (dir / "data").string() + "'");
    EXPECT_FALSE(nlohmann::json::parse(plain.out, nullptr, false).contains("profile")) << "only when asked";
}

TEST_F(ProgramTest, CheckContentIsCleanOnTheShippedContent) {
    RunResult r = Run(std::string("--check-content --resources '") + WY_TEST_RESOURCES + "'");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("cars: "), std::string::npos);
    EXPECT_NE(r.out.find("sceneries: "), std::string::npos);
    EXPECT_NE(r.out.find("0 problems"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, CheckContentNamesEveryBrokenFileAndObject) {
    // Creates the folders on the way to the file. The stream closes within the statement, so the
    // content is complete before the check runs.
    auto write = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative) << text;
    };
    // The hood's part type is the fault to find in this file. The fixId is fine by itself and
    // becomes a problem with Car1, which uses it again and is the one named.
    write("Vehicules/Cars/Car0.prefab.json", R"({"name": "Car0", "components": [{"type": "DestructibleCar", "fixId": "0"}],
        "children": [{"name": "Hood", "components": [{"type": "DestructiblePartData", "partType": 42}]}]})");
    write("Vehicules/Cars/Car1.prefab.json", R"({"name": "Car1", "components": [{"type": "DestructibleCar", "fixId": "0"}]})");
    write("Background/Background0.prefab.json",
        R"({"name": "Yard", "children": [{"name": "Ground", "tag": "Ground", "layer": 10}]})");
    write("Weapons/Weapon0.prefab.json", R"({"name": "Gun", "components": [{"type": "IWeapon", "fixID": "0"}]})");
    // A number where a string is expected keeps this weapon from loading, unlike Weapon0, which
    // loads but lacks a child.
    write("Weapons/Weapon1.prefab.json", R"({"name": "Bad", "components": [{"type": "IWeapon", "fixID": 7}]})");
    RunResult r = Run("--check-content --resources '" + dir.string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    // The counts separate two kinds of trouble: both cars have problems yet load, so they count as
    // 2, while the weapon that cannot be read is left out of the 1 and given as broken.
    for (const char* expected : {"Car0.prefab.json: object \"Car0/Hood\": part type 42 is not a part kind",
             "Car1.prefab.json: object \"Car1\": fixId \"0\" is used by another car",
             "Background0.prefab.json: object \"Yard\": has no \"platform\"",
             "Background0.prefab.json: object \"Yard\": has no \"Characters\" group",
             "Weapon0.prefab.json: object \"Gun\": has no \"Weapon\" child",
             "Weapon1.prefab.json: object \"Bad\": component IWeapon: field \"fixID\" (string): expected a string", "cars: 2",
             "weapons: 1 (1 broken)"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST_F(ProgramTest, PreviewShowsOneTemplateTurning) {
    fs::path picture = dir / "car.png";
    RunResult r = Run("--offscreen --window 256x256 --frames 5 --data-dir '" + (dir / "d").string() +
        "' --preview Vehicules/Cars/Car0 --screenshot '" + picture.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(picture.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    // The subject fills the middle of the frame, so the centre differs from the background corner.
    const unsigned char* corner = pixels;
    // Just a difference from the corner is asked for, so the model's look and the angle it has
    // turned to by the fifth frame do not matter.
    const unsigned char* centre = pixels + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    EXPECT_FALSE(corner[0] == centre[0] && corner[1] == centre[1] && corner[2] == centre[2]);
    stbi_image_free(pixels);
    // A template that does not exist passes the command line and fails on loading, hence 1 and not
    // 2, with the flag repeated in the message.
    RunResult missing = Run("--headless --frames 1 --data-dir '" + (dir / "d").string() + "' --preview Nowhere/Thing");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("--preview Nowhere/Thing"), std::string::npos) << missing.err;
}

TEST_F(ProgramTest, VersionAndHelp) {
    RunResult v = Run("--version");
    EXPECT_EQ(v.exitCode, 0);
    // The match is at position 0, so the program's name must come first; the version after it is
    // left open.
    EXPECT_EQ(v.out.rfind("wreckyard ", 0), 0u);
    RunResult h = Run("--help");
    EXPECT_EQ(h.exitCode, 0);
    EXPECT_NE(h.out.find("--data-dir"), std::string::npos);
}

TEST(CommandLine, ParsesEveryFlag) {
    Tavrin::App::Options o;
    std::string error;
    // Parsed in this process, without starting the program. It has to be an ASSERT: the checks
    // below read optional values, which must not be done if parsing stopped before setting them.
    ASSERT_TRUE(Tavrin::App::ParseCommandLine({"--offscreen", "--seed", "9", "--fixed-dt", "0.05", "--seconds", "2.5", "--trace",
                                                  "t", "--log", "l", "--data-dir", "d", "--resources", "r"},
        o, error))
        << error;
    EXPECT_EQ(o.mode, Tavrin::App::RunMode::Offscreen);
    EXPECT_EQ(*o.seed, 9u);
    EXPECT_FLOAT_EQ(*o.fixedDt, 0.05f);
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_EQ(o.trace, "t");
    EXPECT_EQ(o.log, "l");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.resourcesDir, "r");
    EXPECT_FALSE(Tavrin::App::ParseCommandLine({"--levels", "2"}, o, error)) << "--levels needs --autoplay";
    // A fresh set of options, so nothing accepted above can stand in for the missing flag. The
    // same set is used again after the refusal, and the corrected command line must then pass.
    Tavrin::App::Options crowd;
    EXPECT_FALSE(Tavrin::App::ParseCommandLine({"--shoot-crowd"}, crowd, error)) << "--shoot-crowd needs --autoplay";
    EXPECT_NE(error.find("--shoot-crowd"), std::string::npos) << error;
    ASSERT_TRUE(Tavrin::App::ParseCommandLine({"--autoplay", "--shoot-crowd"}, crowd, error)) << error;
    EXPECT_TRUE(crowd.shootCrowd);
}

}  // namespace
