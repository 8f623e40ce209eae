// What a change to a picture costs on the GPU side: a paint mark on a car's 512 x 512 paint
// texture, and a new glyph on a 1024 x 1024 font page, each sent whole with its mip chain rebuilt
// (how every change went up before) against sent as the changed rectangle alone. Both ways run in
// the same iterations, alternately, on twin textures; the medians and their ratio are printed.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/meshkit/PaintBrush.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Milliseconds until the GPU has taken the texture as it stands (GL runs on when a call returns).
double TimeUpload(Texture& texture) {
    const auto begin = Clock::now();
    glBindTexture(GL_TEXTURE_2D, texture.GetGLHandle());
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

bool OpenContext(RenderContext& context, benchmark::State& state) {
    if (context.Create(64, 64, true, "texture bench")) return true;
    state.SkipWithError(("no offscreen GL context: " + context.error()).c_str());
    return false;
}

// Runs `change` on both textures each iteration (the region's first), then uploads the first whole (with its mip chain
// rebuilt) and the second as marked; the medians go to the counters.
void Compare(benchmark::State& state, Texture& whole, Texture& region, const std::function<void(Texture&, int)>& change) {
    whole.mipmaps = true;
    TimeUpload(whole);
    TimeUpload(region);
    std::vector<double> wholeMs, regionMs;
    int n = 0;
    for (auto _ : state) {
        change(region, n);
        change(whole, n);
        ++n;
        whole.MarkModified();
        wholeMs.push_back(TimeUpload(whole));
        regionMs.push_back(TimeUpload(region));
    }
    const double w = Median(wholeMs), r = Median(regionMs);
    state.counters["whole_ms"] = w;
    state.counters["region_ms"] = r;
    state.counters["whole_over_region"] = r > 0 ? w / r : 0.0;
    state.counters["region_share_of_budget"] = r / FRAME_BUDGET_MS;
}

// A 4 cm mark on a 4 m car (a 512 x 512 paint texture, mipmapped as the car's picture is).
void BM_PaintMark_WholeAgainstRegion(benchmark::State& state) {
    RenderContext context;
    if (!OpenContext(context, state)) return;
    Texture whole(512, 512, Color(0.7f, 0.1f, 0.1f)), region(512, 512, Color(0.7f, 0.1f, 0.1f));
    region.mipmaps = state.range(0) == 1;
    PaintBrush brush;
    brush.color = Color(0.1f, 0.1f, 0.1f, 0.9f);
    Compare(state, whole, region, [&](Texture& t, int n) {
        const float u = static_cast<float>((n * 37) % 100) / 100.0f, v = static_cast<float>((n * 61) % 100) / 100.0f;
        brush.Stamp(t, {u, v}, {0.04f, 0.04f});
    });
    state.SetLabel(region.mipmaps ? "region, mip chain rebuilt" : "region, no mip chain");
}
BENCHMARK(BM_PaintMark_WholeAgainstRegion)->Arg(1)->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond);

// A glyph of 40 pixels added to a font page: the page whole against the glyph's cell.
void BM_GlyphAdd_WholeAgainstRegion(benchmark::State& state) {
    RenderContext context;
    if (!OpenContext(context, state)) return;
    std::string error;
    auto font = Font::LoadFile(std::string(WY_TEST_RESOURCES) + "/Fonts/DejaVuSans.ttf", "Fonts/DejaVuSans", error);
    if (!font) {
        state.SkipWithError(error.c_str());
        return;
    }
    font->GetGlyph(font->GlyphIndex('A'), 40);
    Texture& page = *font->Page(0);
    // The twin page takes the same glyph pixels, sent whole.
    Texture whole(page.width(), page.height(), Color(1, 1, 1, 0));
    int next = 0;
    Compare(state, whole, page, [&](Texture& t, int) {
        if (&t == &page) {
            // A code point not asked for before, at a size not asked for before.
            font->GetGlyph(font->GlyphIndex(static_cast<uint32_t>('a' + next % 26)), 20 + next / 26);
            ++next;
        } else {
            t.pixels() = page.pixels();
        }
    });
}
BENCHMARK(BM_GlyphAdd_WholeAgainstRegion)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
