#pragma once
// The geometry one graphic gives to the batcher: coloured, textured triangles in the graphic's
// local space, split into runs that share a texture (a null texture draws flat colour).
#include <cstdint>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"

namespace platform {

class Texture;

struct UiVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

class UiMesh {
public:
    struct Segment {
        Texture* texture = nullptr;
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
};

}  // namespace platform
