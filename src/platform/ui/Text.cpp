/*
 * Turns a UTF-8 string into textured glyph quads and keeps the result until something it depends
 * on changes. PopulateMesh compares a key of the inputs with the cached one; on a mismatch
 * BuildMesh picks a size, LayoutLines breaks the code points into lines of glyph and pen position,
 * and EmitLines places them in the rectangle, once for the outline if there is one and once for
 * the fill. Layout works in reference pixels, while glyph bitmaps are requested in screen pixels
 * and scaled back.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/Log.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/UiMesh.h"

namespace platform {

WY_REGISTER(Text)

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth)
        .Field("wrap", &Text::wrap)
        .Field("bestFit", &Text::bestFit)
        .Field("bestFitMinSize", &Text::bestFitMinSize)
        .Field("lineSpacing", &Text::lineSpacing);
}

// Malformed input never fails the call: bad bytes become U+FFFD and decoding goes on. E2 82 AC
// gives 0x20AC, while a string ending after E2 82 gives two replacements, one for each byte.
std::vector<uint32_t> Text::DecodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto byte = static_cast<uint8_t>(s[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        if ((byte >> 5) == 0x6)
            extra = 1, cp = byte & 0x1Fu;
        else if ((byte >> 4) == 0xE)
            extra = 2, cp = byte & 0x0Fu;
        else if ((byte >> 3) == 0x1E)
            extra = 3, cp = byte & 0x07u;
        // Checks that the last continuation byte lies inside the string before any is read; a
        // stray continuation byte has extra 0 and fails here too.
        bool ok = extra > 0 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<uint8_t>(s[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // Smallest code point that needs each count of extra bytes. A lower value is an overlong
        // form: C0 80 decodes to 0, below 0x80, and is refused.
        static const uint32_t MIN_FOR_LENGTH[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < MIN_FOR_LENGTH[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);  // one replacement per bad lead byte; resynchronise on the next
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

Font* Text::activeFont() {
    if (font) return font.get();
    // After one failed load the flag stops further attempts, so the error is not logged again on
    // each draw.
    if (!_defaultFont && !_reportedMissingFont) {
        std::string why;
        _defaultFont = Resources::Load<Font>(Font::DEFAULT_PATH, &why);
        if (!_defaultFont) {
            _reportedMissingFont = true;
            Debug::LogError("Text \"" + name() + "\": no font: " + why);
        }
    }
    return _defaultFont.get();
}

std::vector<Text::Line> Text::LayoutLines(Font& f, const std::vector<uint32_t>& cps, float size, float maxWidth) const {
    // Starts with one line, so empty text still counts as a line and has a height.
    std::vector<Line> lines(1);
    std::vector<float> advances;  // of the glyphs on the current line
    // Index of the latest space on the current line, the place to break at, or -1 when there is
    // none.
    int lastSpace = -1;
    float pen = 0.0f;
    int previous = -1;
    auto finish = [&](Line& line) {
        // Trailing spaces take no width.
        float w = 0.0f;
        // Spaces carry a negative advance and are passed over, which leaves the right edge of the
        // last visible glyph as the width.
        for (size_t k = 0; k < line.glyphs.size(); ++k)
            if (advances.size() > k && advances[k] >= 0.0f) w = std::max(w, line.glyphs[k].second + advances[k]);
        line.width = w;
    };
    for (uint32_t cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            finish(lines.back());
            lines.emplace_back();
            advances.clear();
            lastSpace = -1;
            pen = 0.0f;
            previous = -1;
            continue;
        }
        bool space = cp == ' ' || cp == '\t';
        // A tab is laid out as a single space.
        int glyph = f.GlyphIndex(cp == '\t' ? ' ' : cp);
        float advance = f.Advance(glyph, size);
        if (previous >= 0) pen += f.Kerning(previous, glyph, size);
        Line& line = lines.back();
        // A space never starts a new line, and a glyph too wide for the limit still goes on an
        // empty one. The slack of 0.01 stops rounding from wrapping text whose box is exactly its
        // own width.
        if (wrap && maxWidth > 0.0f && !space && !line.glyphs.empty() && pen + advance > maxWidth + 0.01f) {
            Line next;
            std::vector<float> nextAdvances;
            if (lastSpace >= 0) {
                // Move the last word down; the space it followed is dropped.
                float base = static_cast<size_t>(lastSpace + 1) < line.glyphs.size()
                    ? line.glyphs[static_cast<size_t>(lastSpace + 1)].second
                    : pen;
                // Shifts the word to start at 0. With advances of 10 and a limit of 45, "ab cd"
                // overflows at d: the space has index 2, base is 30, c moves to 0 and pen falls
                // from 40 to 10, where d follows.
                for (size_t k = static_cast<size_t>(lastSpace + 1); k < line.glyphs.size(); ++k) {
                    next.glyphs.emplace_back(line.glyphs[k].first, line.glyphs[k].second - base);
                    nextAdvances.push_back(advances[k]);
                }
                line.glyphs.resize(static_cast<size_t>(lastSpace));
                advances.resize(static_cast<size_t>(lastSpace));
                pen -= base;
            } else {
                // With no space to break at, the word is split here and this glyph opens the next
                // line.
                pen = 0.0f;
            }
            // The width must be taken before the push below, which can reallocate lines and leave
            // this reference dangling, and before advances is replaced.
            finish(line);
            lines.push_back(std::move(next));
            advances = std::move(nextAdvances);
            lastSpace = -1;
        }
        Line& current = lines.back();
        current.glyphs.emplace_back(glyph, pen);
        // Kept in step with the glyphs, index for index, since wrapping cuts both at the same
        // place.
        advances.push_back(space ? -advance : advance);  // negative marks a space
        if (space) lastSpace = static_cast<int>(current.glyphs.size()) - 1;
        pen += advance;
        previous = glyph;
    }
    finish(lines.back());
    return lines;
}

float Text::LineHeight(Font& f, float size) const { return (f.Ascent(size) - f.Descent(size) + f.LineGap(size)) * lineSpacing; }

// Line spacing applies only between lines. With ascent 16, descent -4, no gap and spacing 1.5,
// three lines take 2 * 30 + 20 = 80.
float Text::BlockHeight(Font& f, float size, size_t lines) const {
    if (lines == 0) return 0.0f;
    return static_cast<float>(lines - 1) * LineHeight(f, size) + f.Ascent(size) - f.Descent(size);
}

// Tries sizes one unit apart, from fontSize down, laying the text out again at each because
// wrapping changes with size. The floor is returned untested, so the text may still overflow
// there.
float Text::FittedSize(const Rect& rect) {
    Font* f = activeFont();
    if (!f || !bestFit) return fontSize;
    std::vector<uint32_t> cps = DecodeUtf8(text);
    float size = fontSize;
    float floor = std::max(1.0f, std::min(bestFitMinSize, fontSize));
    for (; size > floor; size -= 1.0f) {
        std::vector<Line> lines = LayoutLines(*f, cps, size, rect.width);
        bool fits = BlockHeight(*f, size, lines.size()) <= rect.height + 0.01f;
        // Width needs its own test: with wrapping off, or for a lone wide glyph, a line can exceed
        // the rectangle.
        for (const Line& l : lines) fits = fits && l.width <= rect.width + 0.01f;
        if (fits) return size;
    }
    return floor;
}

Vector2 Text::PreferredSize() {
    Font* f = activeFont();
    if (!f) return Vector2::zero();
    // A maxWidth of 0 turns wrapping off, so only line feeds in the text break it; best fit is not
    // considered either.
    std::vector<Line> lines = LayoutLines(*f, DecodeUtf8(text), fontSize, 0.0f);
    float w = 0.0f;
    for (const Line& l : lines) w = std::max(w, l.width);
    return Vector2(w, BlockHeight(*f, fontSize, lines.size()));
}

void Text::EmitLines(UiMesh& mesh, Font& f, const std::vector<Line>& lines, float size, const Rect& rect, float outline,
    const Color& c, int pixelSize, float pixelsPerUnit) {
    float blockHeight = BlockHeight(f, size, lines.size());
    float vertical = VerticalFraction(alignment);
    // The top of the block: at the top, centred, or at the bottom of the rectangle.
    float top = rect.yMin() + blockHeight + (rect.height - blockHeight) * vertical;
    // In a rectangle from 0 to 100, a centred block 60 high has its top at 60 + 40 * 0.5 = 80. One
    // ascent below that is the first baseline.
    float baseline = top - f.Ascent(size);
    float horizontal = HorizontalFraction(alignment);
    float lineHeight = LineHeight(f, size);
    for (const Line& line : lines) {
        float x0 = rect.xMin() + (rect.width - line.width) * horizontal;
        for (const auto& [glyph, penX] : line.glyphs) {
            const Font::Glyph& g = f.GetGlyph(glyph, pixelSize);
            // Nothing to draw for this glyph; the pen positions are already fixed, so its space
            // stays.
            if (g.page < 0) continue;
            // The bitmap's left and top are in screen pixels relative to the pen and baseline, so
            // they are divided back into reference pixels.
            Vector2 lo(x0 + penX + static_cast<float>(g.left) / pixelsPerUnit,
                baseline + static_cast<float>(g.top - g.height) / pixelsPerUnit);
            Vector2 hi = lo + Vector2(static_cast<float>(g.width), static_cast<float>(g.height)) / pixelsPerUnit;
            float page = static_cast<float>(Font::PAGE_SIZE);
            Vector2 uvLo(static_cast<float>(g.x) / page, static_cast<float>(g.y) / page);
            Vector2 uvHi(static_cast<float>(g.x + g.width) / page, static_cast<float>(g.y + g.height) / page);
            // Set per glyph because glyphs of one line may lie on different atlas pages.
            mesh.SetTexture(f.Page(g.page));
            if (outline > 0.0f)
                mesh.AddGlyphOutline(lo, hi, uvLo, uvHi, c, outline);
            else
                mesh.AddQuad(lo, hi, uvLo, uvHi, c);
        }
        baseline -= lineHeight;
    }
}

// Must cover whatever BuildMesh and the methods under it read; an input left out would keep an
// outdated mesh on screen when it changed.
Text::MeshKey Text::KeyFor(Font* f, const Rect& rect, const UiDrawContext& context, const Color& c) const {
    MeshKey key;
    key.text = text;
    key.font = f;
    const float numbers[] = {fontSize, bestFitMinSize, lineSpacing, outlineWidth, context.canvasScale, c.r, c.g, c.b, c.a,
        outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a, rect.x, rect.y, rect.width, rect.height};
    // Catches a number added to this list without enlarging the key's array, or the reverse.
    static_assert(sizeof(numbers) == sizeof(key.numbers));
    std::copy(std::begin(numbers), std::end(numbers), key.numbers);
    key.alignment = alignment;
    key.wrap = wrap;
    key.bestFit = bestFit;
    return key;
}

void Text::PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) {
    Color c = DrawColor(context);
    // The size check also protects BuildMesh, which divides by the size.
    if (c.a <= 0.0f || text.empty() || fontSize <= 0.0f) return;
    Font* f = activeFont();
    if (!f) return;
    MeshKey key = KeyFor(f, rect, context, c);
    // On a match, decoding, layout and glyph lookup are all skipped and the stored mesh is
    // appended.
    if (!_hasCachedMesh || !(key == _cachedKey)) {
        _cachedMesh.Clear();
        BuildMesh(_cachedMesh, *f, rect, context, c);
        _cachedKey = std::move(key);
        _hasCachedMesh = true;
    }
    mesh.Append(_cachedMesh);
}

void Text::BuildMesh(UiMesh& mesh, Font& f, const Rect& rect, const UiDrawContext& context, const Color& c) {
    float size = FittedSize(rect);
    std::vector<Line> lines = LayoutLines(f, DecodeUtf8(text), size, rect.width);
    float scale = context.canvasScale > 0.0f ? context.canvasScale : 1.0f;
    // Rounds to a whole bitmap size: 20 at scale 1.52 is 30.4, so 30 pixels. Dividing by the true
    // size then gives 1.5 pixels per unit, which keeps the glyphs in proportion to the layout.
    int pixelSize = std::clamp(static_cast<int>(std::lround(size * scale)), 1, Font::MAX_PIXEL_SIZE);
    // Bitmap pixels per reference pixel: the screen scale, unless the size was capped.
    float pixelsPerUnit = static_cast<float>(pixelSize) / size;
    // Every glyph's outline under every glyph's fill, so that no letter's outline covers its
    // neighbour's fill where they overlap.
    if (outlineWidth > 0.0f) {
        Color oc = outlineColor;
        // The outline fades together with the text.
        oc.a *= c.a;
        EmitLines(mesh, f, lines, size, rect, outlineWidth, oc, pixelSize, pixelsPerUnit);
    }
    EmitLines(mesh, f, lines, size, rect, 0.0f, c, pixelSize, pixelsPerUnit);
}

}  // namespace platform
