// The generated sounds and pictures: every file is written, reads back through the engine's own
// loaders with the expected shape, sliced pictures can stretch cleanly, and two runs write the
// same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SndFileDecoder.h"

#include "../../tools/contentgen/Pictures.h"
#include "../../tools/contentgen/Sounds.h"
// The generators live in the content tool, not in the engine library: compiled in here.
#include "../../tools/contentgen/Pictures.cpp"
#include "../../tools/contentgen/Sounds.cpp"

namespace {
namespace fs = std::filesystem;

// Opens in binary so that no byte is translated before the comparison. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GeneratedMediaTest : public ::testing::Test {
protected:
    // Generated once, twice over (into "a" and "b"), for the whole suite: the files are large.
    static void SetUpTestSuite() {
        // The process id keeps test processes running side by side out of each other's folder;
        // what an earlier process with the same id left behind is removed first.
        root = fs::path(::testing::TempDir()) / ("wy-media-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* run : {"a", "b"}) {
            // One error string serves both generators: when the sounds fail, the || skips the
            // pictures, so the message belongs to the generator that failed.
            std::string dir = (root / run).string(), error;
            if (!contentgen::GenerateSounds(dir, error) || !contentgen::GeneratePictures(dir, error))
                failure += std::string(run) + ": " + error + "\n";
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    // A failed generation is only noted during the suite's set-up. Asserting here stops each test
    // of the fixture before its body and prints the note, instead of a string of missing files.
    void SetUp() override { ASSERT_EQ(failure, ""); }

    // Static because googletest makes a new fixture object for each test, while the folder and the
    // failure note belong to the whole suite.
    static inline fs::path root;
    static inline std::string failure;
};

TEST_F(GeneratedMediaTest, SoundsLoadWithTheirLengthPeakAndSilentEnds) {
    struct Case {
        std::string file;
        int rate;
        float minSeconds, maxSeconds;
        int peak;  // -3 dBFS for the effects, lower for the music
    };
    std::vector<Case> cases;
    // The order of the names matters: the machine gun is reached below by its index, 4, so a name
    // inserted before it would hand its tighter limit to another sound.
    for (const char* name : {"GlassHit", "GlassBreak", "HitCar", "TireBlow", "MachineGun", "BowShot", "PistolShot", "CanonShot",
             "LaserShot", "Woosh", "Explosion", "coin"})
        cases.push_back({std::string("Sounds/Effects/") + name + ".wav", 44100, 0.05f, 1.2f, 23198});
    cases.push_back({"Sounds/Musics/music0.wav", 22050, 20.0f, 40.0f, 20000});
    // The machine gun is replayed many times a second: its shot must stay short.
    cases[4].maxSeconds = 0.25f;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = (root / "a" / c.file).string(), error;
        auto clip = platform::AudioClip::LoadFile(path, "", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);

        // The clip above answers for the shape only; the peak and the ends need the raw 16-bit
        // samples, so the same file is decoded a second time.
        platform::DecodedSound sound;
        ASSERT_TRUE(platform::SndFileDecoder::Decode(path, sound, error)) << error;
        int peak = 0;
        for (int16_t s : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LE(peak, c.peak);
        // For the effects 23198 is 32768 x 10^(-3/20), and the floor is 23198 * 8 / 10 = 18558.
        // The music must peak between 16000 and 20000.
        EXPECT_GE(peak, c.peak * 8 / 10) << "normalised to its peak, not left quiet";
        EXPECT_LE(std::abs(sound.samples.front()), 16) << "starts on a click";
        EXPECT_LE(std::abs(sound.samples.back()), 16) << "ends on a click";
    }
}

TEST_F(GeneratedMediaTest, PicturesHaveTheirSizesTransparentCornersAndOpaqueCentres) {
    // Outside the 0 to 255 range of an alpha byte, so it cannot be mistaken for an expected value.
    constexpr int ANY = -1;
    struct Case {
        std::string file;
        int width, height;
        // Entries that list only a name and a size keep this default and so demand an opaque
        // centre.
        int centre = 255;  // the alpha in the middle; ANY where a stroke may pass or not
    };
    std::vector<Case> cases = {{"UI/coin.png", 128, 128}, {"UI/star.png", 128, 128}, {"UI/button.png", 256, 96},
        {"UI/panel.png", 256, 256}, {"UI/bar.png", 256, 48}, {"UI/tile.png", 256, 320}, {"UI/circle.png", 128, 128},
        {"UI/rays.png", 512, 512}, {"UI/glow.png", 256, 256}, {"UI/icon_left.png", 128, 128, ANY},
        {"UI/icon_right.png", 128, 128, ANY}, {"UI/icon_back.png", 128, 128},
        {"UI/icon_settings.png", 128, 128, 0},  // the gear's hole
        {"UI/icon_next.png", 128, 128, ANY}, {"UI/icon_video.png", 128, 128, ANY}, {"UI/icon_lock.png", 128, 128},
        {"UI/icon_ammo.png", 128, 128}, {"UI/icon_sound.png", 128, 128, ANY}, {"UI/icon_music.png", 128, 128, ANY},
        {"UI/icon_vibration.png", 128, 128, ANY}, {"UI/icon_offline.png", 128, 128, ANY}, {"UI/icon_close.png", 128, 128}};
    // Six characters with one bubble and three expressions each: 6 * 4 = 24 files, of which 6 * 3
    // = 18 are portraits.
    for (int i = 0; i < 6; ++i) {
        std::string prefix = "UI-characters/" + std::to_string(i) + "-";
        cases.push_back({prefix + "Bubble.png", 256, 128});
        for (int e = 1; e <= 3; ++e) cases.push_back({prefix + "chara" + std::to_string(e) + ".png", 256, 256});
    }
    std::set<std::string> characters;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path path = root / "a" / c.file;
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels makes the buffer RGBA whatever the file holds, while `channels`
        // still reports the file's own count. That is why the check for 4 below proves the file
        // has an alpha channel.
        unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
        ASSERT_TRUE(pixels) << stbi_failure_reason();
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(channels, 4);
        // Rows are packed from the top, four bytes a pixel with alpha last: in a picture 128 wide,
        // pixel (1, 1) has its alpha at (128 + 1) * 4 + 3 = 519.
        auto alpha = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * w + x) * 4 + 3]; };
        if (w == c.width && h == c.height) {
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
                EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
            if (c.centre != ANY) { EXPECT_EQ(alpha(w / 2, h / 2), c.centre); }
        }
        // Only EXPECT checks stand between the load and this call, so no failure leaves the loop
        // with the pixels still held. An ASSERT added in between would.
        stbi_image_free(pixels);
        // Only the file name is searched, because the folder "UI-characters" contains "chara" too
        // and would let the bubbles in. The set holds whole file contents, so two identical
        // portraits count once.
        if (path.filename().string().find("chara") != std::string::npos) characters.insert(ReadAll(path));
    }
    EXPECT_EQ(characters.size(), 18u) << "every buyer and expression is its own picture";
}

// Slicing stretches the band between the borders: there every row (across) and every column
// (along) must repeat exactly, or the stretch smears whatever changes there.
TEST_F(GeneratedMediaTest, SlicedPicturesRepeatBetweenTheirBorders) {
    struct Case {
        std::string file;
        int left, right, top, bottom;  // the slice borders in pixels
    } cases[] = {{"UI/bar.png", 24, 24, 24, 24}, {"UI/tile.png", 40, 40, 40, 40}, {"UI/button.png", 32, 32, 32, 38},
        {"UI/panel.png", 46, 46, 52, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load((root / "a" / c.file).string().c_str(), &w, &h, &channels, 4);
        ASSERT_TRUE(pixels) << stbi_failure_reason();
        auto pixel = [&](int x, int y) {  // y counts rows from the top
            const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            return std::array<unsigned char, 4>{p[0], p[1], p[2], p[3]};
        };
        int mismatches = 0;
        // Each row is compared with its own pixel at the left border, the rows inside the top and
        // bottom borders included, since those stretch sideways as well. In the 256 wide bar,
        // columns 24 to 231 must equal column 24.
        for (int y = 0; y < h; ++y)
            for (int x = c.left; x < w - c.right; ++x) mismatches += pixel(x, y) != pixel(c.left, y);
        EXPECT_EQ(mismatches, 0) << "columns between the left and right borders differ";
        mismatches = 0;
        // The same down each column. The bar is 48 high with borders of 24 and 24, so it has no
        // rows in between and this loop does not run; the button, 96 high, has rows 32 to 57
        // checked.
        for (int y = c.top; y < h - c.bottom; ++y)
            for (int x = 0; x < w; ++x) mismatches += pixel(x, y) != pixel(x, c.top);
        EXPECT_EQ(mismatches, 0) << "rows between the top and bottom borders differ";
        EXPECT_EQ(pixel(w / 2, h / 2)[3], 255);
        stbi_image_free(pixels);
    }
}

TEST_F(GeneratedMediaTest, TwoRunsWriteIdenticalBytes) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "a")) {
        if (!entry.is_regular_file()) continue;
        // The path relative to "a" keeps the subfolder, so UI/coin.png is compared with
        // UI/coin.png under "b".
        fs::path twin = root / "b" / fs::relative(entry.path(), root / "a");
        // Compared inside EXPECT_TRUE so that a difference prints the twin's path and not the
        // bytes of two binary files.
        EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(twin)) << twin;
        ++count;
    }
    // Twelve effects and one music, 22 interface pictures, 24 character files: 59 in all. The
    // count also stops an empty folder from passing with nothing compared.
    EXPECT_EQ(count, 13u + 22u + 24u);
}

// Needs none of the generated files, so it stays outside the fixture.
TEST(GeneratedMedia, AnUnwritableFolderIsReportedByName) {
    fs::path blocker = fs::path(::testing::TempDir()) / ("wy-media-file-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // generator runs. A plain file in the way blocks the folder even for a user whom permissions
    // would not stop.
    std::ofstream(blocker) << "a file where the folder should go";
    for (auto generate : {contentgen::GenerateSounds, contentgen::GeneratePictures}) {
        std::string error;
        EXPECT_FALSE(generate(blocker.string(), error));
        EXPECT_NE(error.find(blocker.string()), std::string::npos) << error;
    }
    fs::remove(blocker);
}

}  // namespace
