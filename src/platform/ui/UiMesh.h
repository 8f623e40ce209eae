#pragma once
// The geometry one graphic gives to the batcher: coloured, textured triangles in the graphic's
// local space, split into runs that share a texture (a null texture draws flat colour). A glyph's
// outline is one quad too, in a run of its own: its vertices carry the glyph's cell in the texture
// and how far the outline reaches, and the outline program draws the ring around the glyph there.
#include <cstdint>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"

namespace platform {

class Texture;

struct UiVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
    // An outline quad's: the glyph's cell in the texture (low x, low y, high x, high y) and the
    // outline's reach in texture units along each axis; a reach of 0 draws the texture as it is.
    Vector4 glyphCell;
    Vector2 outlineReach;
};

class UiMesh {
public:
    struct Segment {
        Texture* texture = nullptr;
        bool outline = false;  // glyph outline quads (drawn by the outline program)
        size_t firstIndex = 0;
        size_t indexCount = 0;
    };

    void Clear();
    // Later triangles sample `texture` (null: white).
    void SetTexture(Texture* texture);
    uint32_t AddVertex(const Vector2& position, const Vector2& uv, const Color& color);
    void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
    // An axis-aligned quad, uvs spread linearly over it.
    void AddQuad(const Vector2& lo, const Vector2& hi, const Vector2& uvLo, const Vector2& uvHi, const Color& color);
    // The outline of the glyph drawn over lo..hi from the texture's uvLo..uvHi: the glyph's coverage
    // moved `reach` local units in eight directions, in `color`, as one quad grown by `reach` on
    // every side. The local and texture scales are those of the glyph's quad.
    void AddGlyphOutline(
        const Vector2& lo, const Vector2& hi, const Vector2& uvLo, const Vector2& uvHi, const Color& color, float reach);

    // Appends another mesh's triangles, in their runs and order, after this one's.
    void Append(const UiMesh& other);

    const std::vector<UiVertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    const std::vector<Segment>& segments() const { return _segments; }
    bool empty() const { return _indices.empty(); }
    // Total area of the triangles (overlaps counted twice).
    float Area() const;

private:
    std::vector<UiVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<Segment> _segments;
    Texture* _texture = nullptr;
    bool _outline = false;
};

}  // namespace platform
