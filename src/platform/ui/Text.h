#pragma once
// A run of UTF-8 text in a rectangle: wrapped at word boundaries (or inside a word too long for a
// line), aligned, optionally outlined, and with bestFit shrunk until it fits. Sizes are reference
// pixels; the glyphs are rasterised at the size they appear on screen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"
#include "platform/ui/UiMesh.h"

namespace platform {

class Text : public Graphic {
    WY_COMPONENT(Text, Graphic)
public:
    static void Reflect(TypeBuilder<Text>& t);

    std::string text;
    std::shared_ptr<Font> font;  // null: Font::DEFAULT_PATH
    float fontSize = 32.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color outlineColor = Color::black();
    float outlineWidth = 0.0f;  // reference pixels; 0 = no outline
    bool wrap = true;
    bool bestFit = false;
    float bestFitMinSize = 10.0f;
    float lineSpacing = 1.0f;

    // The font in use (the default one when none is set); null when it cannot be loaded.
    Font* activeFont();
    // The size the text is drawn at in `rect` (fontSize, or smaller with bestFit).
    float FittedSize(const Rect& rect);
    // The unwrapped width and the height of the text at fontSize.
    Vector2 PreferredSize();

    void PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) override;

    // Code points of UTF-8 text; malformed bytes become U+FFFD.
    static std::vector<uint32_t> DecodeUtf8(const std::string& text);

    struct Line {
        std::vector<std::pair<int, float>> glyphs;  // glyph index, pen x
        float width = 0.0f;
    };
    // Lines of the text at `size`; maxWidth <= 0 wraps only at line breaks.
    std::vector<Line> LayoutLines(Font& f, const std::vector<uint32_t>& codepoints, float size, float maxWidth) const;

private:
    // Everything the glyph quads depend on. The atlas never moves a glyph it has handed out, so
    // the same key gives the same quads.
    // Everything the glyph quads depend on, compared exactly (the engine's colour and vector
    // equality allow for rounding, which would keep quads that moved by a hair). The atlas never
    // moves a glyph it has handed out, so the same key gives the same quads.
    struct MeshKey {
        std::string text;
        Font* font = nullptr;
        // fontSize, bestFitMinSize, lineSpacing, outlineWidth, canvas scale, colour, outline
        // colour, rectangle.
        float numbers[17] = {};
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = false, bestFit = false;
        bool operator==(const MeshKey&) const = default;
    };
    MeshKey KeyFor(Font* f, const Rect& rect, const UiDrawContext& context, const Color& c) const;
    void BuildMesh(UiMesh& mesh, Font& f, const Rect& rect, const UiDrawContext& context, const Color& c);

    float LineHeight(Font& f, float size) const;
    float BlockHeight(Font& f, float size, size_t lines) const;
    // The glyphs' quads, or with `outline` > 0 (reference pixels) their outlines' quads.
    void EmitLines(UiMesh& mesh, Font& f, const std::vector<Line>& lines, float size, const Rect& rect, float outline,
        const Color& c, int pixelSize, float pixelsPerUnit);

    std::shared_ptr<Font> _defaultFont;
    bool _reportedMissingFont = false;
    // The quads last made and what they were made from: text that has not changed is not laid
    // out again each frame.
    UiMesh _cachedMesh;
    MeshKey _cachedKey;
    bool _hasCachedMesh = false;
};

}  // namespace platform
