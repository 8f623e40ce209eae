// The paint brush's stamp: where it lands on a texture, and a textured brush tinted by its colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/meshkit/HitPainter.h"
#include "platform/meshkit/MaterialCloner.h"
#include "platform/meshkit/PaintBrush.h"
#include "platform/meshkit/Paintable.h"
#include "platform/meshkit/PaintableTexture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Checks PaintBrush::Stamp on small in-memory textures by looking at the pixels it leaves behind.
// Both tests fill a target with white, stamp it at a uv position with an extent given as a
// fraction of the texture, then read pixels back. Small helpers build a brush, classify a colour
// and count the pixels that differ from a saved copy. The first test runs a table of positions,
// sizes and wrap modes with a plain disc; the second gives the brush a half-transparent picture.
PaintBrush Disc(float size, Color color = Color::black()) {
    PaintBrush brush;
    brush.size = size;
    brush.color = color;
    return brush;
}

bool IsWhite(const Color& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

bool IsDark(const Color& c) { return c.r < 0.1f && c.g < 0.1f && c.b < 0.1f; }

// Compares four bytes at a time, so a pixel counts once however many of its channels changed. The
// texture must hold at least as many bytes as the saved copy, because std::equal gets no end for
// its second range.
int ChangedPixels(const Texture& a, const std::vector<uint8_t>& before) {
    int n = 0;
    for (size_t i = 0; i < before.size(); i += 4)
        n += !std::equal(before.begin() + static_cast<std::ptrdiff_t>(i), before.begin() + static_cast<std::ptrdiff_t>(i) + 4,
            a.pixels().begin() + static_cast<std::ptrdiff_t>(i));
    return n;
}

}  // namespace

TEST(PaintBrushStamp, LandsAtTheUvPixelAndNeverLeavesTheTexture) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        WrapMode wrap;
        Vector2 uv, extent;
        // The range leaves room for how the disc's rim is rounded. For "inside", 0.25 x 0.5 of a
        // 32 x 16 texture is an 8 x 8 pixel box: 64 is the whole box, and a disc in it covers
        // about 50.
        int changedMin, changedMax;  // pixels
        std::vector<std::pair<int, int>> dark, white;
    };
    // 32 x 16: columns and rows differ, so a swapped axis shows.
    const Case cases[] = {
        {"inside", WrapMode::Clamp, {0.25f, 0.75f}, {0.25f, 0.5f}, 30, 64, {{8, 12}}, {{24, 4}, {8, 4}}},
        {"tiny brush: one pixel", WrapMode::Clamp, {0.5f, 0.5f}, {1e-6f, 1e-6f}, 1, 1, {{16, 8}}, {{15, 8}}},
        {"corner, clipped", WrapMode::Clamp, {0.0f, 0.0f}, {0.25f, 0.5f}, 8, 20, {{0, 0}}, {{31, 15}, {31, 0}}},
        {"far outside", WrapMode::Clamp, {-3.0f, 7.0f}, {0.25f, 0.5f}, 0, 0, {}, {}},
        {"edge, wrapped round", WrapMode::Repeat, {1.0f, 0.5f}, {0.25f, 0.5f}, 30, 64, {{0, 8}, {31, 8}}, {{16, 8}}},
        {"far outside, wrapped", WrapMode::Repeat, {5.25f, -2.25f}, {0.25f, 0.5f}, 30, 64, {{8, 12}}, {{24, 4}}},
        {"huge: the whole texture at most", WrapMode::Clamp, {0.5f, 0.5f}, {1e30f, 1e30f}, 300, 512, {{16, 8}}, {}},
        {"huge, wrapped", WrapMode::Repeat, {0.3f, 0.6f}, {1e30f, 1e30f}, 300, 512, {}, {}},
        {"not a number", WrapMode::Clamp, {NaN, 0.5f}, {0.25f, 0.5f}, 0, 0, {}, {}},
        {"zero size", WrapMode::Clamp, {0.5f, 0.5f}, {0.0f, 0.25f}, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture target(32, 16, Color::white());
        // Repeat brings the position back into the texture: 5.25 acts as 0.25 and -2.25 as 0.75,
        // so that stamp is centred on (8, 12) like the "inside" case.
        target.wrapMode = c.wrap;
        const std::vector<uint8_t> before = target.pixels();
        const uint64_t version = target.version();
        bool painted = Disc(1.0f).Stamp(target, c.uv, c.extent);
        int changed = ChangedPixels(target, before);
        EXPECT_GE(changed, c.changedMin);
        EXPECT_LE(changed, c.changedMax);
        // The return value is held to the actual pixels: a stamp that misses must return false and
        // leave the version as it was.
        EXPECT_EQ(painted, changed > 0);
        EXPECT_EQ(target.version() != version, painted) << "a stamp marks the texture for upload";
        EXPECT_EQ(target.pixels().size(), before.size());
        for (auto [x, y] : c.dark) EXPECT_TRUE(IsDark(target.GetPixel(x, y))) << x << "," << y;
        for (auto [x, y] : c.white) EXPECT_TRUE(IsWhite(target.GetPixel(x, y))) << x << "," << y;
    }
    Texture empty;
    EXPECT_FALSE(Disc(1.0f).Stamp(empty, {0.5f, 0.5f}, {0.5f, 0.5f}));
}

TEST(PaintBrushStamp, ATexturedBrushPaintsItsOpaquePartTintedByItsColour) {
    auto shape = std::make_shared<Texture>(4, 4, Color::white());
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x) shape->SetPixel(x, y, Color(1, 1, 1, 0));
    PaintBrush brush = Disc(1.0f, Color::red());
    brush.texture = shape;
    Texture target(32, 32, Color::white());
    ASSERT_TRUE(brush.Stamp(target, {0.5f, 0.5f}, {1.0f, 1.0f}));
    // Each brush texel covers 8 target pixels, so column 4 shows the opaque shape column 0 and
    // column 28 the clear column 3. Green tells painted from untouched, since red is 1 in both.
    Color left = target.GetPixel(4, 16), right = target.GetPixel(28, 16);
    EXPECT_GT(left.r, 0.99f);
    EXPECT_LT(left.g, 0.01f);
    EXPECT_TRUE(IsWhite(right)) << "the brush's transparent half leaves the texture alone";
    // The corners are covered too: a textured brush is its picture, not a disc.
    EXPECT_LT(target.GetPixel(0, 0).g, 0.01f);
}

}  // namespace platform
