/*
 * Loads a font through stb_truetype, answers metric questions in the caller's units and keeps a
 * cache of rasterised glyphs. GetGlyph looks in the cache first; on a miss Rasterise makes the
 * coverage bitmap, Allocate finds it a place on the newest atlas page, and the pixels are copied
 * there. Metrics need no atlas, so text can be measured without rasterising anything.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/render/Texture.h"

namespace platform {

namespace {
// Empty pixels kept around each glyph, so bilinear filtering at its edge does not pick up a
// neighbour.
constexpr int PADDING = 1;
}

std::shared_ptr<Font> Font::LoadFile(const std::string& file, const std::string&, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be opened";
        return nullptr;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto font = FromMemory(std::move(data), error);
    if (!font) error = file + ": " + error;
    return font;
}

std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> data, std::string& error) {
    auto font = std::make_shared<Font>();
    // stb_truetype keeps a pointer into this buffer and does not copy it, so the bytes must stay
    // in the font, unchanged, as long as _info is used.
    font->_data = std::move(data);
    // An empty buffer is turned into a failed offset, which leads to the same error as unreadable
    // data.
    int offset = font->_data.empty() ? -1 : stbtt_GetFontOffsetForIndex(font->_data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->_info, font->_data.data(), offset)) {
        error = "not a TrueType or OpenType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&font->_info, &font->_ascent, &font->_descent, &font->_lineGap);
    return font;
}

// Maps the em square, not ascent to descent, onto `size`. With 2048 units per em and size 32 the
// scale is 1/64, so an advance of 1024 units becomes 16.
float Font::Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&_info, size); }
int Font::GlyphIndex(uint32_t codepoint) const { return stbtt_FindGlyphIndex(&_info, static_cast<int>(codepoint)); }
float Font::Ascent(float size) const { return static_cast<float>(_ascent) * Scale(size); }
float Font::Descent(float size) const { return static_cast<float>(_descent) * Scale(size); }
float Font::LineGap(float size) const { return static_cast<float>(_lineGap) * Scale(size); }

float Font::Advance(int glyph, float size) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&_info, glyph, &advance, &bearing);
    return static_cast<float>(advance) * Scale(size);
}

float Font::Kerning(int first, int second, float size) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&_info, first, second)) * Scale(size);
}

Texture* Font::Page(int index) const {
    // The page -1 of a glyph with nothing to draw gives null here.
    return index >= 0 && index < static_cast<int>(_pages.size()) ? _pages[static_cast<size_t>(index)].get() : nullptr;
}

const Font::Glyph& Font::GetGlyph(int glyph, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
    // The size takes the low 16 bits, which the clamp above guarantees it fits, and the glyph
    // index the bits over them, so no two pairs share a key.
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(glyph)) << 16) | static_cast<uint64_t>(pixelSize);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;
    Glyph g;
    Rasterise(glyph, pixelSize, g);
    // Glyphs without a bitmap are stored too, so a space is not tried again on each use. The
    // returned reference stays valid as the cache grows, because inserting into a std::map moves
    // no element.
    return _glyphs.emplace(key, g).first->second;
}

bool Font::Allocate(int width, int height, Glyph& out) {
    // With padding on both sides, 510 pixels is the largest side that fits a 512 page. Refusing
    // here also keeps a glyph that can never fit from opening new pages.
    if (width + 2 * PADDING > PAGE_SIZE || height + 2 * PADDING > PAGE_SIZE) return false;
    // Starts a new row when the glyph would pass the right edge: at pen 480 a width of 32 needs
    // 480 + 32 + 1 = 513. The new row lies above the tallest cell of the old one.
    if (_pages.empty() || _penX + width + PADDING > PAGE_SIZE) {
        _penX = PADDING;
        _penY += _rowHeight;
        _rowHeight = 0;
    }
    // Checked after the row change, since that may have raised the pen past the page's top.
    if (_pages.empty() || _penY + height + PADDING > PAGE_SIZE) {
        auto page = std::make_shared<Texture>(PAGE_SIZE, PAGE_SIZE, Color(1, 1, 1, 0));
        page->filterMode = FilterMode::Bilinear;
        // Glyphs are drawn at the size they were rasterised at: a mip chain would only blur the
        // neighbours into each other and cost a rebuild of the whole page per new glyph.
        page->mipmaps = false;
        _pages.push_back(page);
        _penX = PADDING;
        _penY = PADDING;
        _rowHeight = 0;
    }
    out.page = static_cast<int>(_pages.size()) - 1;
    out.x = _penX;
    out.y = _penY;
    _penX += width + PADDING;
    _rowHeight = std::max(_rowHeight, height + PADDING);
    return true;
}

void Font::Rasterise(int glyph, int pixelSize, Glyph& out) {
    float scale = Scale(static_cast<float>(pixelSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&_info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    std::vector<uint8_t> bitmap;
    if (w > 0 && h > 0) {
        bitmap.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        stbtt_MakeGlyphBitmap(&_info, bitmap.data(), w, h, w, scale, scale, glyph);
    } else if (glyph == 0) {
        // A font without an outline for its missing glyph still shows a box.
        w = std::max(2, pixelSize / 2);
        // At 20 pixels the box is 10 wide and 14 high, one pixel right of the pen. Bitmap y runs
        // downwards from the baseline, so y0 = -h stands it on the baseline.
        h = std::max(3, pixelSize * 7 / 10);
        x0 = std::max(1, pixelSize / 12);
        y0 = -h;
        bitmap.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) bitmap[static_cast<size_t>(y * w + x)] = 255;
    }
    // Leaving here keeps page at -1, which marks the glyph as having nothing to draw.
    if (bitmap.empty() || !Allocate(w, h, out)) return;
    out.width = w;
    out.height = h;
    out.left = x0;
    out.top = -y0;
    Texture* page = _pages[static_cast<size_t>(out.page)].get();
    std::vector<uint8_t>& pixels = page->pixels();
    for (int row = 0; row < h; ++row) {
        // Bitmap rows run top-down, texture rows bottom-up.
        int ty = out.y + (h - 1 - row);
        for (int col = 0; col < w; ++col) {
            // Four bytes per pixel. A glyph 10 high placed at y = 1 has its top bitmap row written
            // to texture row 10 and its last to row 1.
            size_t i = (static_cast<size_t>(ty) * PAGE_SIZE + static_cast<size_t>(out.x + col)) * 4;
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
            pixels[i + 3] = bitmap[static_cast<size_t>(row * w + col)];
        }
    }
    // Only the new glyph's cell uploads.
    page->MarkModified(RectInt(out.x, out.y, w, h));
}

}  // namespace platform
