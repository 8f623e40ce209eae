// The cross-promotion box: with no back end it shows a bundled promotion, playing its clip, and
// hides off screen asking for the next one; a tap reports the click and opens the game's page;
// the back end's promotion is used when it is valid and refused (for the bundled list) when not;
// without any promotion the box asks again 5 s later.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KitFixture.h"
#include "kit/Ads.h"
#include "kit/UtilsAds.h"
#include "platform/debug/Log.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Transform.h"
#include "platform/services/Browser.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"

namespace Tavrin::Mosskit {
using namespace platform;

namespace {
// A back end for the promotion service on loopback: "request" answers `answer`, every call is kept.
class PromoServer {
public:
    PromoServer() {
        // Serving one request per connection keeps an idle kept-alive client from holding up
        // stop() in the destructor.
        server.set_keep_alive_max_count(1);
        // The handler runs on a server thread while the test reads from its own, so it holds the
        // mutex that Calls and Answer also take. The captured word becomes `what`: a GET of
        // /v6/ads/click is kept as "click".
        server.Get(R"(/v6/ads/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            Call call{req.matches[1], {}};
            for (const auto& [key, value] : req.params) call.params[key] = value;
            calls.push_back(call);
            if (call.what == "request") {
                res.status = status;
                res.set_content(answer, "application/json");
            } else {
                res.set_content("{}", "application/json");
            }
        });
        // Posts are answered but not kept, so records the kit posts do not show up in Calls.
        server.Post(
            R"(/v6/(.*))", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        // Binding comes before the thread starts, so Url() already knows the port. A failed bind
        // leaves the port not above 0, which the tests assert on first.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits for the listener to run, for 5 s at most. After a failed bind the wait is skipped,
        // as the server would never come up.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (port > 0 && !server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    // stop() makes listen_after_bind return, which lets the join finish. Destroying a thread that
    // is still joinable would end the whole test program.
    ~PromoServer() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    struct Call {
        std::string what;
        std::map<std::string, std::string> params;
    };
    // Returns copies in order of arrival, so the caller can look at them without the lock while
    // the handler goes on appending.
    std::vector<Call> Calls(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what) out.push_back(c);
        return out;
    }
    // Status and body change under one lock, so a request cannot see the new status with the old
    // body.
    void Answer(int code, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex);
        status = code;
        answer = body;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    httplib::Server server;
    int port = -1;
    std::thread thread;
    std::mutex mutex;
    std::vector<Call> calls;
    int status = 200;
    std::string answer = "{}";
};

// The bad-answer test edits this text by exact match, spaces included, so a change of spelling
// here must be repeated in its cases.
const char* BACKEND_RECORD = R"({"game_key": "yardking", "game_id": 41, "video_id": 7, "device_id": 12345,
    "link": "https://tavrin.example/games/yardking", "video": "https://cdn.tavrin.example/yardking.mp4", "name": "Yard King"})";
}  // namespace

class KitCrossPromoTest : public KitFixture {
protected:
    const Vector3 PLACE = Vector3(100.0f, 50.0f, 0.0f);

    void SetUp() override {
        KitFixture::SetUp();
        Resources::SetRoot(WY_TEST_RESOURCES);
        Reachability::SetAssumeOnline(true);
        // Collects what is logged above plain messages. Lines logged during KitFixture::SetUp come
        // too early to be caught.
        listener = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level != LogLevel::Message) problems.emplace_back(line);
        });
    }
    // The listener holds `this`, so it has to go before the fixture does. The online assumption is
    // static and would otherwise carry over into later tests.
    void TearDown() override {
        Debug::RemoveListener(listener);
        KitFixture::TearDown();
        Reachability::SetAssumeOnline(false);
        Resources::ClearCache();
    }
    // The kit, then the box as a screen would hold it: the button with the video's image and the
    // game's name inside; `beforeWake` runs before the box wakes.
    Ads* LaunchWithBox(const std::function<void(Ads*)>& beforeWake = nullptr) {
        Launch();
        GameObject* root = GameObject::Create("CrossPromo");
        // The root stays inactive while its parts are wired up. Waking earlier would run the box
        // without its player, button and texts, and beforeWake would come too late to influence
        // the first request.
        root->SetActive(false);
        GameObject* box = GameObject::Create("Box", root->transform());
        box->transform()->SetLocalPosition(PLACE);
        auto* ads = root->AddComponent<Ads>();
        ads->videoPlayer = root->AddComponent<VideoPlayer>();
        ads->button = box->AddComponent<Button>();
        ads->view = box->AddComponent<RawImage>();
        ads->nameGame = GameObject::Create("Name", box->transform())->AddComponent<Text>();
        if (beforeWake) beforeWake(ads);
        root->SetActive(true);
        return ads;
    }
    // The comparison has no tolerance, so showing must restore the exact position the box had
    // before it was hidden.
    bool OnScreen(Ads* ads) const { return ads->button->transform()->localPosition() == PLACE; }
    bool Logged(const std::string& part) const {
        for (const std::string& line : problems)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    int listener = 0;
    std::vector<std::string> problems;
};

TEST_F(KitCrossPromoTest, WithoutABackEndTheBundledPromotionPlaysAfterShowAndHideAsksForTheNext) {
    Ads* ads = LaunchWithBox();
    // Checked before any frame runs, so waking alone must move the box. Hiding shifts it along x
    // and leaves y at 50.
    EXPECT_EQ(ads->button->transform()->localPosition(), PLACE - Vector3(Ads::HIDDEN_OFFSET, 0, 0)) << "hidden from the start";
    Frames(1);
    ASSERT_TRUE(ads->ad);
    EXPECT_EQ(ads->ad->name, "Scrap Rally");
    EXPECT_EQ(ads->nameGame->text, "Scrap Rally");
    // The clip is prepared while the box is still hidden, so Show only has to start it.
    EXPECT_TRUE(ads->videoPlayer->isPrepared());
    EXPECT_FALSE(OnScreen(ads)) << "not shown before Show";
    EXPECT_FALSE(ads->videoPlayer->isPlaying());

    ads->Show();
    Frames(1);
    EXPECT_TRUE(OnScreen(ads));
    EXPECT_TRUE(ads->videoPlayer->isPlaying());
    EXPECT_FALSE(ads->willShow());
    // A frame is 1/30 s here (140 of them make 4.67 s in the last test), so this runs one second,
    // in which the clip must reach at least frame 14.
    Frames(30);
    EXPECT_EQ(ads->view->texture, ads->videoPlayer->texture()) << "the image shows the video";
    EXPECT_EQ(ads->view->texture->width(), 240);
    EXPECT_GE(ads->videoPlayer->frame(), 14) << "the clip runs at its own pace";

    // No frame runs between Hide and the checks: the move, the stop of the clip and the switch to
    // the next bundled promotion all happen inside the call. Show, in contrast, is given a frame
    // to take effect.
    ads->Hide();
    EXPECT_FALSE(OnScreen(ads));
    EXPECT_FALSE(ads->videoPlayer->isPlaying()) << "nothing is decoded off screen";
    ASSERT_TRUE(ads->ad);
    EXPECT_EQ(ads->ad->name, "Crusher Yard") << "the next promotion, asked for on hiding";
    EXPECT_EQ(ads->nameGame->text, "Crusher Yard");
    ads->Hide();
    EXPECT_EQ(ads->ad->name, "Crusher Yard") << "hiding a box that was not shown asks for nothing";

    ads->Show();
    ads->Hide();
    Frames(1);
    EXPECT_FALSE(OnScreen(ads)) << "Hide cancels a Show not yet played";
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(KitCrossPromoTest, TheBackEndsPromotionIsReportedShownAndClicked) {
    PromoServer server;
    ASSERT_GT(server.port, 0);
    server.Answer(200, BACKEND_RECORD);
    // The address and the game key are set before the launch, because the box sends its first
    // request soon after waking.
    RequestManager::SetBackend(server.Url());
    config->gameQxId = "wreckyard";
    Ads* ads = LaunchWithBox();
    ASSERT_TRUE(FramesUntil([&] { return ads->ad.has_value(); }));
    EXPECT_EQ(ads->ad->name, "Yard King");
    EXPECT_EQ(ads->nameGame->text, "Yard King");
    // The https clip does not make the record invalid: name, link and ids are kept and just the
    // clip is replaced. The next test has video addresses that get the whole record refused.
    EXPECT_EQ(ads->videoPlayer->url, UtilsAds::DEFAULT_CLIP) << "a remote clip is not played: the bundled one is";
    EXPECT_TRUE(Logged("only bundled clips are played"));
    ASSERT_EQ(server.Calls("request").size(), 1u);
    EXPECT_EQ(server.Calls("request")[0].params.count("ads_game_key"), 0u) << "no promotion held yet: no extra query";
    // Calls returns a copy, so operator[] adding a missing key would not alter what the server
    // kept.
    EXPECT_EQ(server.Calls("request")[0].params["game_key"], "wreckyard");

    ads->Show();
    ASSERT_TRUE(FramesUntil([&] { return !server.Calls("display").empty(); }));
    EXPECT_TRUE(OnScreen(ads));
    // The report repeats the ids of the promotion as text, so 41 comes back as "41". The device id
    // is the one from the record, not that of this device.
    auto display = server.Calls("display")[0].params;
    EXPECT_EQ(display["ads_game_key"], "yardking");
    EXPECT_EQ(display["ads_game_id"], "41");
    EXPECT_EQ(display["ads_device_id"], "12345");
    EXPECT_EQ(display["ads_video_id"], "7");

    // The counter is compared with its value before the click, so pages opened earlier do not
    // matter. Opening the page is checked at once, while the click report needs frames to reach
    // the server.
    const int pages = Browser::requests();
    ads->button->Click();
    EXPECT_EQ(Browser::requests(), pages + 1) << "the promoted game's page is opened";
    ASSERT_TRUE(FramesUntil([&] { return !server.Calls("click").empty(); }));
    EXPECT_EQ(server.Calls("click")[0].params["ads_game_id"], "41");

    ads->Hide();
    // The first request came from the launch and the second from Hide.
    ASSERT_TRUE(FramesUntil([&] { return server.Calls("request").size() == 2; }));
    EXPECT_EQ(server.Calls("request")[1].params["ads_video_id"], "7") << "the next request names the promotion held";
}

TEST_F(KitCrossPromoTest, ABadAnswerFromTheBackEndFallsBackToTheBundledList) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const std::string record = BACKEND_RECORD;
    // `from` must occur in the record to the letter, since replacing at npos throws
    // std::out_of_range. Example: "game_id": 41 becomes "game_id": "41", still valid JSON but of
    // the wrong type.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string r = record;
        return r.replace(r.find(from), from.size(), to);
    };
    // The server error carries a valid record, so the status alone must cause its refusal. The
    // other cases answer 200 and must fail on their content.
    const Case cases[] = {
        {"server error", 500, record},
        {"empty", 200, ""},
        {"not JSON", 200, "<html>oops</html>"},
        {"a list", 200, "[1, 2]"},
        {"a number as text", 200, with("\"game_id\": 41", "\"game_id\": \"41\"")},
        {"a missing name", 200, with(", \"name\": \"Yard King\"", "")},
        {"a local file for the video", 200, with("https://cdn.tavrin.example/yardking.mp4", "file:///etc/passwd")},
        {"a path out of the resources", 200, with("https://cdn.tavrin.example/yardking.mp4", "../../home/secret")},
        {"a script for the link", 200, with("https://tavrin.example/games/yardking", "javascript:alert(1)")},
    };
    PromoServer server;
    ASSERT_GT(server.port, 0);
    RequestManager::SetBackend(server.Url());
    config->gameQxId = "wreckyard";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer(c.status, c.body);
        // Cleared before the launch, so the refusal found below belongs to this case. Each launch
        // also starts the bundled list afresh, which is why "Scrap Rally" is expected every time.
        problems.clear();
        Ads* ads = LaunchWithBox();
        ASSERT_TRUE(FramesUntil([&] { return ads->ad.has_value(); }));
        EXPECT_EQ(ads->ad->name, "Scrap Rally");
        EXPECT_TRUE(ads->videoPlayer->isPrepared());
        EXPECT_TRUE(Logged("a bundled promotion is used")) << "the refusal is logged";
    }
}

TEST_F(KitCrossPromoTest, WithoutAnyPromotionTheBoxAsksAgainFiveSecondsLater) {
    // The list is swapped before the box wakes, so its very first request finds nothing.
    Ads* ads = LaunchWithBox([](Ads* box) { box->utilsAds->bundledList = "CrossPromo/missing"; });
    Frames(1);
    EXPECT_FALSE(ads->ad);
    EXPECT_TRUE(ads->needRequesting());
    EXPECT_TRUE(Logged("CrossPromo/missing")) << "the missing list is named";
    // With no promotion held this Show cannot play yet. It stays pending and is carried out when
    // the retry brings one.
    ads->Show();
    ads->utilsAds->bundledList = UtilsAds::DEFAULT_LIST;  // the list is back
    // Five seconds are 150 frames. With the one above, 141 have run here (4.7 s), and the 12 below
    // make 153 (5.1 s), so the retry must fall between the two checks.
    Frames(140);  // 4.67 s
    EXPECT_FALSE(ads->ad) << "no request before the 5 s";
    EXPECT_FALSE(OnScreen(ads));
    Frames(12);
    ASSERT_TRUE(ads->ad) << "asked again after 5 s";
    EXPECT_EQ(ads->ad->name, "Scrap Rally");
    EXPECT_TRUE(OnScreen(ads)) << "the Show waiting for a promotion plays it";
    // Once a promotion is held, no further retry may be left scheduled.
    EXPECT_FALSE(ads->IsInvoking("RequestAd"));
}

}  // namespace Tavrin::Mosskit
