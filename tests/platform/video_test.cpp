// Video: the generated promotion clip decodes to its size, rate and frames, a known frame shows
// its pixels the right way up, playback follows unscaled time and loops, and broken files are
// refused with an error naming them while a damaged one still plays through. The generator writes
// the same bytes at every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/video/VideoClip.h"
#include "platform/video/VideoDecoder.h"
#include "platform/video/VideoPlayer.h"

#include "../../tools/contentgen/PromoClip.h"
// The generator lives in the content tool, not in the engine library: compiled in here.
#include "../../tools/contentgen/PromoClip.cpp"

namespace platform {
namespace {
namespace fs = std::filesystem;
using namespace contentgen;

const std::string CLIP = "CrossPromo/wreck_promo";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Colour distance in 0-255 units, largest channel.
int Distance(const Color& c, const unsigned char rgb[3]) {
    int d = 0;
    const float ch[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(static_cast<int>(std::lround(ch[i] * 255.0f)) - rgb[i]));
    return d;
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Resources::SetRoot(WY_TEST_RESOURCES);
        dir = fs::path(::testing::TempDir()) / ("wy-video-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        scene = std::make_unique<Scene>("Video");
        Scene::SetActiveScene(scene.get());
        loop.SetScene(scene.get());
        listener = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        Debug::RemoveListener(listener);
        scene.reset();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
        Time::SetTimeScale(1.0f);
        fs::remove_all(dir);
    }
    VideoPlayer* Player(const std::string& url) {
        auto* player = GameObject::Create("Box")->AddComponent<VideoPlayer>();
        player->url = url;
        return player;
    }
    // The pixel at (x, y) counted from the clip's top-left, as the encoder drew it.
    static Color At(const VideoPlayer& player, int x, int yFromTop) {
        return player.texture()->GetPixel(x, player.texture()->height() - 1 - yFromTop);
    }
    static constexpr int BAR_Y = PROMO_HEIGHT - PROMO_BAR_HEIGHT / 2;

    fs::path dir;
    std::unique_ptr<Scene> scene;
    FrameLoop loop;
    int listener = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoTest, TheGeneratedClipDecodesToItsSizeRateAndFrames) {
    std::shared_ptr<VideoClip> clip = Resources::Load<VideoClip>(CLIP);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->width(), PROMO_WIDTH);
    EXPECT_EQ(clip->height(), PROMO_HEIGHT);
    EXPECT_DOUBLE_EQ(clip->frameRate(), PROMO_FPS);
    EXPECT_EQ(clip->frameCount(), PROMO_FRAMES);
    EXPECT_NEAR(clip->length(), 4.0, 1e-9);

    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Create();
    std::string error;
    ASSERT_TRUE(decoder->Open(clip->filePath, error)) << error;
    int frames = 0;
    while (decoder->Next(error) == VideoDecoder::Result::Frame) ++frames;
    EXPECT_EQ(frames, PROMO_FRAMES) << "every frame the container counts decodes";
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_TRUE(decoder->Rewind(error)) << error;
    EXPECT_EQ(decoder->Next(error), VideoDecoder::Result::Frame) << "the clip starts over after a rewind";
}

TEST_F(VideoTest, KnownFramesShowTheirPixelsTheRightWayUp) {
    VideoPlayer* player = Player(CLIP);
    ASSERT_TRUE(player->Prepare());
    ASSERT_EQ(player->texture()->width(), PROMO_WIDTH);
    ASSERT_EQ(player->texture()->height(), PROMO_HEIGHT);
    EXPECT_EQ(player->frame(), 0);
    // Lossy coding: colours within a few units, sampled away from edges.
    EXPECT_LE(Distance(At(*player, 10, 150), PROMO_BACKGROUND), 8) << "the background";
    EXPECT_LE(Distance(At(*player, 120, BAR_Y), PROMO_BAR_EMPTY), 8) << "frame 0: the bar at the bottom is nearly empty";
    EXPECT_FLOAT_EQ(player->texture()->GetPixel(10, 150).a, 1.0f);

    // Frame 29 of 60: the bar is half full.
    player->Play();
    player->Step(29.0f / PROMO_FPS + 0.01f);
    EXPECT_EQ(player->frame(), 29);
    EXPECT_LE(Distance(At(*player, 60, BAR_Y), PROMO_BAR_FILL), 12);
    EXPECT_LE(Distance(At(*player, 180, BAR_Y), PROMO_BAR_EMPTY), 12);
}

TEST_F(VideoTest, PlaybackFollowsUnscaledTimeAndLoops) {
    VideoPlayer* player = Player(CLIP);
    ASSERT_TRUE(player->Prepare());
    player->Play();
    const uint64_t version = player->texture()->version();
    Time::SetTimeScale(0.0f);  // a full-screen ad freezes the game, not the box's video
    for (int i = 0; i < 30; ++i) loop.Frame(1.0f / 30.0f);
    EXPECT_EQ(player->frame(), 15) << "one second of frames, at 15 frames a second";
    EXPECT_GT(player->texture()->version(), version) << "the texture is marked for upload; nothing needs GL before it is drawn";

    // Past the end: frames 60 + 5 of the run are frame 5 of the second pass.
    for (int i = 0; i < 100; ++i) loop.Frame(1.0f / 30.0f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->loops(), 1);
    EXPECT_EQ(player->frame(), 5);
    EXPECT_LE(Distance(At(*player, 120, BAR_Y), PROMO_BAR_EMPTY), 12) << "the bar starts over with the clip";

    // A long stall does not decode for ever: it catches up and goes on.
    player->Step(1000.0f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_LT(player->frame(), PROMO_FRAMES);

    // Without looping the player stops on the last frame.
    VideoPlayer* once = Player(CLIP);
    once->isLooping = false;
    once->Play();
    once->Step(10.0f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->frame(), PROMO_FRAMES - 1);
    EXPECT_LE(Distance(At(*once, 200, BAR_Y), PROMO_BAR_FILL), 12);
    once->Stop();
    EXPECT_EQ(once->frame(), 0);
    EXPECT_LE(Distance(At(*once, 120, BAR_Y), PROMO_BAR_EMPTY), 12) << "Stop shows the first frame again";
}

TEST_F(VideoTest, BrokenFilesAreRefusedNamingTheFile) {
    const std::string real = ReadAll(Resources::FindFile(CLIP, VideoClip::Extensions()));
    ASSERT_GT(real.size(), 20000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.mp4", ""}, {"garbage.mp4", std::string(5000, '\x5a')}, {"text.mp4", "this is not a video at all\n"},
        {"cut.mp4", real.substr(0, real.size() / 3)},  // the index sits at the end: it is gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        WriteAll(file, c.bytes);
        std::string error;
        EXPECT_FALSE(VideoClip::Open(file.string(), error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
    std::string error;
    const fs::path missing = dir / "missing.mp4";
    EXPECT_FALSE(VideoClip::Open(missing.string(), error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;

    // A player asked for something that is not there reports it once and does nothing.
    WriteAll(dir / "garbage.mp4", std::string(5000, '\x5a'));
    Resources::SetRoot(dir.string());
    VideoPlayer* player = Player("garbage");
    EXPECT_FALSE(player->Prepare());
    player->Play();
    player->Step(1.0f);
    EXPECT_FALSE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NE(player->lastError().find("garbage.mp4"), std::string::npos) << player->lastError();
    EXPECT_FALSE(Player("nowhere")->Prepare());
    EXPECT_EQ(errors.size(), 2u) << "one error per player, naming what it could not play";
}

TEST_F(VideoTest, ADamagedClipStillPlaysThrough) {
    std::string bytes = ReadAll(Resources::FindFile(CLIP, VideoClip::Extensions()));
    // Frames in the middle overwritten: the container still holds together.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i) bytes[i] = static_cast<char>(i * 131);
    WriteAll(dir / "damaged.mp4", bytes);
    std::string error;
    std::shared_ptr<VideoClip> clip = VideoClip::Open((dir / "damaged.mp4").string(), error);
    ASSERT_TRUE(clip) << error;
    auto* player = GameObject::Create("Box")->AddComponent<VideoPlayer>();
    player->clip = clip;
    player->Play();
    for (int i = 0; i < 300; ++i) player->Step(1.0f / 30.0f);
    EXPECT_TRUE(player->isPrepared());
    EXPECT_GE(player->loops(), 1) << "the damaged part is skipped, the clip goes on looping";
}

TEST_F(VideoTest, TheGeneratorWritesTheSameBytesEveryRun) {
    std::string error;
    ASSERT_TRUE(GeneratePromoClip((dir / "a").string(), error)) << error;
    ASSERT_TRUE(GeneratePromoClip((dir / "b").string(), error)) << error;
    const std::string a = ReadAll(dir / "a/CrossPromo/wreck_promo.mp4");
    EXPECT_EQ(a, ReadAll(dir / "b/CrossPromo/wreck_promo.mp4"));
    EXPECT_LT(a.size(), 300000u) << "a small clip for a small box";
    EXPECT_EQ(a, ReadAll(Resources::FindFile(CLIP, VideoClip::Extensions()))) << "the build's copy is this generator's";
}

}  // namespace
}  // namespace platform
