#pragma once
// The parts of a picture changed since its GPU copy was last brought up to date, as a few
// rectangles. A new rectangle joins any it overlaps or lies close beside (their union wastes little),
// so the marks or glyphs of one frame go up as one upload or a handful; past MAX_RECTS the two
// whose union wastes least are merged, which bounds the upload calls and only ever grows what is
// sent, never loses a change.
#include <cstdint>
#include <vector>

#include "platform/math/RectInt.h"

namespace platform {

class DirtyRegion {
public:
    static constexpr size_t MAX_RECTS = 4;

    // Adds a rectangle (an empty one adds nothing). The caller clips it to the picture first.
    void Add(const RectInt& rect);
    void Clear() { _rects.clear(); }
    bool empty() const { return _rects.empty(); }
    const std::vector<RectInt>& rects() const { return _rects; }
    // Pixels to send: the rectangles' areas added up.
    int64_t area() const;
    RectInt bounds() const;

private:
    std::vector<RectInt> _rects;
};

}  // namespace platform
