#pragma once
// A font for the interface: TrueType, or OpenType with either kind of outline (.ttf, .otf).
// Glyphs are rasterised on demand, at the pixel size they are drawn at, into atlas pages (textures
// with white colour and the coverage as alpha); a full page is never moved or cleared, a new one
// is started instead, so texture coordinates handed out stay valid; a new glyph uploads its own
// cell, not the page. Characters the font lacks come out as its missing-glyph box.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

#include "platform/resources/Asset.h"

namespace platform {

class Texture;

class Font : public Asset {
public:
    // A page holds glyphs of every size up to MAX_PIXEL_SIZE; a game's text uses a few hundred
    // glyphs, which fill a fraction of one page this size, and each page costs its pixels twice (the
    // copy glyphs are written into and the GPU's), so more pages are added when needed rather than
    // reserved up front.
    static constexpr int PAGE_SIZE = 512;
    static constexpr int MAX_PIXEL_SIZE = 256;  // larger text is drawn magnified
    static constexpr const char* DEFAULT_PATH = "Fonts/DejaVuSans";

    static std::vector<std::string> Extensions() { return {".ttf", ".otf"}; }
    static std::shared_ptr<Font> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> data, std::string& error);

    struct Glyph {
        int page = -1;  // -1: nothing to draw (a space)
        int x = 0, y = 0;  // atlas pixels, bottom-left of the bitmap
        int width = 0, height = 0;
        int left = 0, top = 0;  // bitmap offset from the pen: left edge, top edge above the baseline
    };

    // The glyph for a code point; 0 (the missing-glyph box) when the font has none.
    int GlyphIndex(uint32_t codepoint) const;
    // Metrics for text of `size` (the em size) in the caller's units.
    float Ascent(float size) const;
    float Descent(float size) const;  // negative: below the baseline
    float LineGap(float size) const;
    float Advance(int glyph, float size) const;
    float Kerning(int first, int second, float size) const;
    // The glyph's bitmap at `pixelSize`, rasterised on first use.
    const Glyph& GetGlyph(int glyph, int pixelSize);
    Texture* Page(int index) const;
    int pageCount() const { return static_cast<int>(_pages.size()); }

private:
    float Scale(float size) const;
    void Rasterise(int glyph, int pixelSize, Glyph& out);
    bool Allocate(int width, int height, Glyph& out);

    std::vector<uint8_t> _data;
    stbtt_fontinfo _info{};
    int _ascent = 0, _descent = 0, _lineGap = 0;
    std::map<uint64_t, Glyph> _glyphs;
    std::vector<std::shared_ptr<Texture>> _pages;
    int _penX = 0, _penY = 0, _rowHeight = 0;  // shelf packing on the newest page
};

}  // namespace platform
