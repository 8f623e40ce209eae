/*
 * Accumulates vertices, triangle indices and the segments that say which texture and program draw
 * each stretch of indices. The quad builders go through AddVertex and AddTriangle, and AddTriangle
 * opens a segment whenever the current texture or outline flag differs from the last segment's.
 * The segments therefore cover the index list in order and without gaps, which Append keeps up
 * when it joins two meshes.
 */
#include "platform/ui/UiMesh.h"

#include <cmath>

namespace platform {

void UiMesh::Clear() {
    _vertices.clear();
    _indices.clear();
    _segments.clear();
    _texture = nullptr;
    _outline = false;
}

void UiMesh::SetTexture(Texture* texture) { _texture = texture; }

uint32_t UiMesh::AddVertex(const Vector2& position, const Vector2& uv, const Color& color) {
    _vertices.push_back(UiVertex{position, uv, color, Vector4(), Vector2()});
    return static_cast<uint32_t>(_vertices.size() - 1);
}

void UiMesh::AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
    // Two quads under one texture share a segment of 12 indices; a texture change between them
    // gives two segments, starting at indices 0 and 6.
    if (_segments.empty() || _segments.back().texture != _texture || _segments.back().outline != _outline)
        _segments.push_back(Segment{_texture, _outline, _indices.size(), 0});
    _indices.push_back(i0);
    _indices.push_back(i1);
    _indices.push_back(i2);
    _segments.back().indexCount += 3;
}

void UiMesh::AddQuad(const Vector2& lo, const Vector2& hi, const Vector2& uvLo, const Vector2& uvHi, const Color& color) {
    uint32_t a = AddVertex(lo, uvLo, color);
    uint32_t b = AddVertex(Vector2(lo.x, hi.y), Vector2(uvLo.x, uvHi.y), color);
    uint32_t c = AddVertex(hi, uvHi, color);
    uint32_t d = AddVertex(Vector2(hi.x, lo.y), Vector2(uvHi.x, uvLo.y), color);
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void UiMesh::AddGlyphOutline(
    const Vector2& lo, const Vector2& hi, const Vector2& uvLo, const Vector2& uvHi, const Color& color, float reach) {
    const Vector2 size = hi - lo;
    // Besides skipping invisible outlines, the size check keeps the divisions below from dividing
    // by zero.
    if (reach <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
    // Texture units per local unit, along each axis.
    const Vector2 scale((uvHi.x - uvLo.x) / size.x, (uvHi.y - uvLo.y) / size.y);
    const Vector2 grow(reach, reach);
    // A 10 by 20 glyph with uvs 0..0.1 and 0..0.2 has a scale of 0.01 on both axes: a reach of 2
    // widens the uvs by 0.02, so the glyph keeps its place and size inside the larger quad.
    const Vector2 uvGrow(reach * scale.x, reach * scale.y);
    const size_t first = _vertices.size();
    _outline = true;
    AddQuad(lo - grow, hi + grow, uvLo - uvGrow, uvHi + uvGrow, color);
    _outline = false;
    const Vector4 cell(uvLo.x, uvLo.y, uvHi.x, uvHi.y);
    // AddVertex leaves these two fields zero, so they are filled in afterwards for the four
    // corners just added.
    for (size_t i = first; i < _vertices.size(); ++i) {
        _vertices[i].glyphCell = cell;
        _vertices[i].outlineReach = uvGrow;
    }
}

void UiMesh::Append(const UiMesh& other) {
    auto base = static_cast<uint32_t>(_vertices.size());
    _vertices.insert(_vertices.end(), other._vertices.begin(), other._vertices.end());
    for (const Segment& s : other._segments) {
        // A run carries on from this mesh's last one when they share a texture and program, as
        // AddTriangle would have made it.
        if (_segments.empty() || _segments.back().texture != s.texture || _segments.back().outline != s.outline)
            _segments.push_back(Segment{s.texture, s.outline, _indices.size(), 0});
        // The other mesh's indices count from its own first vertex: with 4 vertices already here,
        // its index 2 becomes 6.
        for (size_t i = 0; i < s.indexCount; ++i) _indices.push_back(base + other._indices[s.firstIndex + i]);
        _segments.back().indexCount += s.indexCount;
    }
}

float UiMesh::Area() const {
    float total = 0.0f;
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        Vector2 p0 = _vertices[_indices[i]].position;
        Vector2 p1 = _vertices[_indices[i + 1]].position;
        Vector2 p2 = _vertices[_indices[i + 2]].position;
        // Half the cross product of two edges; the absolute value makes the winding irrelevant.
        total += std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) * 0.5f;
    }
    return total;
}

}  // namespace platform
