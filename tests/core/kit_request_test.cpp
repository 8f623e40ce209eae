// The request layer against a real HTTP server on 127.0.0.1: answers reach their callbacks on the
// main thread as text or as nothing, bad answers are logged with what was wrong, only http and
// https are used, and records that could not go wait in the outbox and leave oldest first once the
// back end answers again; a damaged outbox file is moved aside.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KitFixture.h"
#include "kit/QXOutbox.h"
#include "platform/debug/Log.h"
#include "platform/net/HttpClient.h"

namespace Tavrin::Mosskit {
using namespace platform;
namespace fs = std::filesystem;

// A loopback server run on its own thread; it keeps what it was sent.
class LoopbackServer {
public:
    // Port 0 takes any free port; another number binds exactly that one, which lets a test bring a
    // back end up at an address already in use by the kit. `port` is -1 when that bind fails, so
    // tests assert on it before going on.
    explicit LoopbackServer(int port = 0) {
        // One request a connection: stopping never waits for an idle kept-alive client.
        server.set_keep_alive_max_count(1);
        server.Get(
            "/v6/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"a\":1}", "application/json"); });
        // The body is valid JSON, so the status must be what keeps it from the callbacks.
        server.Get("/v6/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{\"error\":\"down\"}", "application/json");
        });
        server.Get("/v6/garbage",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("<<<not json>>>", "text/html"); });
        server.Get("/v6/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "application/json"); });
        server.Get("/v6/truncated",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"a\": [1, 2", "application/json"); });
        server.Get(
            "/v6/array", [](const httplib::Request&, httplib::Response& res) { res.set_content("[1, 2]", "application/json"); });
        // The body is 4098 bytes with its quotes, well over the 1024 allowed in
        // KitRequestTest::SetUp.
        server.Get("/v6/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\"" + std::string(4096, 'x') + "\"", "application/json");
        });
        // 600 ms is more than twice the 0.25 s request timeout of the fixture, so the client gives
        // up before this answer is sent.
        server.Get("/v6/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            res.set_content("{}", "application/json");
        });
        // Handlers run on server threads, hence the lock. Posts are appended as they arrive, and
        // the tests rely on that order to check which record left first.
        server.Post(R"(/v6/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            posts.push_back({req.path, req.body, req.get_header_value("Content-Type")});
            res.set_content("{}", "application/json");
        });
        this->port = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Up as soon as it listens; a short deadline covers a slow start.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (this->port > 0 && !server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    // The listening thread uses the members of this object, so it must have ended before they are
    // destroyed.
    ~LoopbackServer() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    struct Post {
        std::string path, body, contentType;
    };
    // Hands out a copy made under the lock, since more posts may arrive while the caller reads.
    std::vector<Post> Posts() {
        std::lock_guard<std::mutex> lock(mutex);
        return posts;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    httplib::Server server;
    int port = -1;
    std::thread thread;
    std::mutex mutex;
    std::vector<Post> posts;
};

class KitRequestTest : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // These go after the base SetUp, which provides the config, and before a test calls
        // Launch, so the kit starts with them.
        config->RequestTimeout = 0.25f;
        config->RequestMaxAnswerBytes = 1024;
        config->OutboxRetryInterval = 1000.0f;  // only an answer of the back end or a drain retries
        listener = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level != LogLevel::Message) warnings.emplace_back(line);
        });
    }
    // The listener writes to `warnings` through `this`, so it is removed first; what the kit logs
    // while closing down is no longer collected.
    void TearDown() override {
        Debug::RemoveListener(listener);
        KitFixture::TearDown();
    }
    bool Warned(const std::string& part) const {
        for (const std::string& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
    int listener = 0;
    std::vector<std::string> warnings;
};

TEST_F(KitRequestTest, AnswersComeBackOnTheMainThreadAsTextOrNothing) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    RequestManager::SetBackend(server.Url());
    Launch();
    RequestManager& requests = *kit->requestManager;
    // Text and object are judged apart. A body that is not JSON still reaches the plain callback,
    // and an empty body arrives there as an empty string, not as nothing. The JSON callback gets a
    // value only for an object, so even the valid [1, 2] gives it none.
    struct Case {
        const char* path;
        bool text;  // the plain callback gets text
        bool object;  // the JSON callback gets an object
        const char* log;  // what a warning says ("" = none)
    } cases[] = {
        {"ok", true, true, ""},
        {"fail", false, false, "HTTP 500"},
        {"garbage", true, false, "not JSON"},
        {"empty", true, false, "the answer is empty"},
        {"truncated", true, false, "not JSON"},
        {"array", true, false, "a JSON array, not an object"},
        {"huge", false, false, "larger than 1024 bytes"},
        {"slow", false, false, "/v6/slow"},
    };
    const std::thread::id mainThread = std::this_thread::get_id();
    for (const Case& c : cases) {
        // Emptied for each case, so a warning from an earlier path can neither satisfy nor spoil
        // the log checks below.
        warnings.clear();
        int plainCalls = 0, jsonCalls = 0;
        std::optional<std::string> text;
        std::optional<nlohmann::json> object;
        bool onMain = true;
        const std::string uri = requests.GetUrl(c.path);
        requests.SendGet(uri, [&](const std::optional<std::string>& answer) {
            ++plainCalls;
            text = answer;
            // Combined with the earlier value, so one call on a wrong thread is not covered up by
            // a later one on the right thread.
            onMain = onMain && std::this_thread::get_id() == mainThread;
        });
        requests.SendGetJson(uri, [&](const std::optional<nlohmann::json>& answer) {
            ++jsonCalls;
            object = answer;
            onMain = onMain && std::this_thread::get_id() == mainThread;
        });
        // Both requests have been made but no frame has run, so a callback seen here would have
        // come from inside SendGet or SendGetJson.
        EXPECT_EQ(plainCalls + jsonCalls, 0) << c.path << ": never from inside the call";
        ASSERT_TRUE(FramesUntil([&] { return plainCalls && jsonCalls; })) << c.path;
        // Two more frames after both callbacks have come, so that a second call of either would
        // show in the counts.
        Frames(2);
        EXPECT_EQ(plainCalls, 1) << c.path;
        EXPECT_EQ(jsonCalls, 1) << c.path;
        EXPECT_TRUE(onMain) << c.path;
        EXPECT_EQ(text.has_value(), c.text) << c.path;
        EXPECT_EQ(object.has_value(), c.object) << c.path;
        if (*c.log)
            EXPECT_TRUE(Warned(c.log)) << c.path << " logs \"" << c.log << "\"";
        else
            EXPECT_TRUE(warnings.empty()) << c.path;
        // The addresses from GetUrl carry identity parameters, device_key among them, and these
        // must not end up in the log.
        for (const std::string& w : warnings)
            EXPECT_EQ(w.find("device_key"), std::string::npos) << "warnings leave the query out: " << w;
    }
    EXPECT_EQ(requests.InFlight(), 0u);
}

TEST_F(KitRequestTest, RecordsWaitWhileTheBackEndIsDownAndLeaveOldestFirst) {
    int port = 0;
    {
        LoopbackServer probe;  // a free port, closed again: connections to it are refused
        port = probe.port;
    }
    // The slash at the end must not be doubled: the warning expected below has a single one before
    // v6.
    RequestManager::SetBackend("http://127.0.0.1:" + std::to_string(port) + "/");
    Launch();
    RequestManager& requests = *kit->requestManager;
    // All three are handed over before a frame runs. The number in the body is what later shows
    // their order.
    for (int i = 1; i <= 3; ++i) requests.PostRecord("analytics/session", "{\"n\":" + std::to_string(i) + "}");
    // Waits until the attempts are over, so the count below is that of records which failed and
    // were kept.
    ASSERT_TRUE(FramesUntil([&] { return requests.InFlight() == 0; }));
    EXPECT_TRUE(Warned("[POST][ERROR] http://127.0.0.1:" + std::to_string(port) + "/v6/analytics/session"));
    EXPECT_EQ(requests.outbox()->Count(), 3);

    // The back end returns on the very port the kit already uses. Another program could have taken
    // it meanwhile, hence the assert on the port.
    LoopbackServer server(port);
    ASSERT_EQ(server.port, port);
    // Any answer of the back end lets the outbox go.
    bool answered = false;
    requests.SendGet(requests.GetUrl("ok"), [&](const std::optional<std::string>& a) { answered = a.has_value(); });
    ASSERT_TRUE(FramesUntil([&] { return requests.outbox()->Count() == 0; }));
    EXPECT_TRUE(answered);
    std::vector<LoopbackServer::Post> posts = server.Posts();
    // Exactly three, so no record was lost and none was sent twice.
    ASSERT_EQ(posts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(posts[i].path, "/v6/analytics/session");
        EXPECT_EQ(posts[i].body, "{\"n\":" + std::to_string(i + 1) + "}");
        EXPECT_EQ(posts[i].contentType, "application/json");
    }
}

TEST_F(KitRequestTest, AtExitTheSessionRecordIsSentOrKeptForTheNextRun) {
    // The process id keeps test runs at the same time apart, and remove_all clears what an earlier
    // process with the same id may have left.
    fs::path dir = fs::path(::testing::TempDir()) / ("wy-outbox-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Records must outlive a CloseKit in this test, so the outbox is given a file that the next
    // Launch opens again.
    RequestManager::SetOutboxFile((dir / "outbox.db").string());
    RequestManager::SetBackend("http://127.0.0.1:9");  // nothing listens there
    Launch();
    Frames(3);
    CloseKit();  // the session ends at quit and cannot go
    int port = 0;
    {
        LoopbackServer server;
        port = server.port;
        RequestManager::SetBackend(server.Url());
        Launch();
        Frames(3);
        CloseKit();  // last run's record first, then this run's
        // Read straight after CloseKit with no frames in between, so closing must have delivered
        // both records before it returned.
        std::vector<LoopbackServer::Post> posts = server.Posts();
        ASSERT_EQ(posts.size(), 2u);
        auto key = [](const LoopbackServer::Post& p) { return nlohmann::json::parse(p.body)["session"]["key"]; };
        // Different keys show two separate sessions, not one record sent twice. The is_first
        // values then tell their order: true for the run that could not send, false for the one
        // after it.
        EXPECT_NE(key(posts[0]), key(posts[1]));
        EXPECT_EQ(nlohmann::json::parse(posts[0].body)["session"]["is_first"], true);
        EXPECT_EQ(nlohmann::json::parse(posts[1].body)["session"]["is_first"], false);
    }
    // Opened directly, now that the kit is closed, to see the file itself: delivered records must
    // be gone from it, or the next run would send them again.
    std::unique_ptr<QXOutbox> outbox = QXOutbox::Open((dir / "outbox.db").string(), nullptr);
    ASSERT_TRUE(outbox);
    EXPECT_EQ(outbox->Count(), 0);
    // Closes the file before the next step overwrites it.
    outbox.reset();

    // A damaged file is moved aside with its bytes, and a fresh outbox takes its place.
    std::ofstream(dir / "outbox.db", std::ios::trunc) << "these bytes are not a database";
    warnings.clear();
    RequestManager::SetBackend("");
    Launch();
    EXPECT_TRUE(Warned("is not a readable outbox"));
    ASSERT_TRUE(kit->requestManager->outbox());
    kit->requestManager->PostRecord("analytics/session", "{}");
    // One record means the fresh outbox works and holds just what was posted here.
    EXPECT_EQ(kit->requestManager->outbox()->Count(), 1);
    CloseKit();
    int moved = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // The prefix is 18 characters long, so the search for another dash starts right after it.
        // A name with a further dash, such as outbox.db.corrupt-1-wal, is not counted as the moved
        // file.
        if (name.rfind("outbox.db.corrupt-", 0) == 0 && name.find('-', 18) == std::string::npos) {
            ++moved;
            std::ifstream in(entry.path());
            // The extra parentheses around the first iterator matter: without them the line would
            // declare a function and not a string.
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, "these bytes are not a database");
        }
    }
    EXPECT_EQ(moved, 1);
    (void)port;
    fs::remove_all(dir);
}

TEST_F(KitRequestTest, OnlyHttpAndHttpsAddressesAndNoRequestsWithoutANetwork) {
    // The scheme is matched whatever its case, and a host must follow it. Spaces and line breaks
    // are refused; a line break would end the request line, and the rest would be read as a
    // header.
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://example.org/v", true},
        {"HTTP://example.org", true},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"example.org/v", false},
        {"http://", false},
        {"http://exa mple.org", false},
        {"", false},
        {"gopher://example.org:70", false},
        {"http://example.org/\r\nX: y", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpClient::IsAllowedUrl(c.url), c.allowed) << c.url;

    RequestManager::SetBackend("file:///etc/passwd");
    Launch();
    // A refused address leaves the kit without a back end, and the launch still succeeds.
    EXPECT_FALSE(kit->requestManager->HasBackend());
    EXPECT_TRUE(Warned("is not used"));
    RequestManager::SetBackend("http://127.0.0.1:9/v");
    // The address may already end in "/v": it is completed to "/v6/", not followed by a second
    // part. A bare host and port gets the same path, as the outbox test shows.
    EXPECT_EQ(RequestManager::GetUrlEmptyStatic("ads/request"), "http://127.0.0.1:9/v6/ads/request");
    // Empty extra query: "?" is followed directly by the identity parameters, values encoded.
    config->gameQxId = "a&b=c";
    std::string url = kit->requestManager->GetUrl("ads/request");
    // rfind from position 0 that returns 0 means "starts with". The & and = of the game key must
    // come out as %26 and %3D, or the server would read a separate parameter b.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9/v6/ads/request?&game_key=a%26b%3Dc&game_version=", 0), 0u) << url;
    EXPECT_NE(url.find("&device_platform=2&device_key="), std::string::npos) << url;

    Reachability::SetOffline(true);
    // Both start at the opposite of what is expected, so a callback that never runs cannot pass.
    bool called = false, gotText = true;
    kit->requestManager->SendGet(url, [&](const std::optional<std::string>& a) {
        called = true;
        gotText = a.has_value();
    });
    // Even with no network the callback is owed: it comes within one frame, with nothing in it.
    Frames(1);
    EXPECT_TRUE(called);
    EXPECT_FALSE(gotText);
    EXPECT_TRUE(Warned("no network"));
}

}  // namespace Tavrin::Mosskit
