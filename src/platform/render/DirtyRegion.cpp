#include "platform/render/DirtyRegion.h"

#include <limits>

namespace platform {
namespace {

// Two rectangles go up as one when their union is at most this much larger than the two together:
// one upload call of a few more pixels beats two calls.
bool WorthMerging(const RectInt& a, const RectInt& b) { return RectInt::Union(a, b).area() * 2 <= (a.area() + b.area()) * 3; }

}  // namespace

void DirtyRegion::Add(const RectInt& rect) {
    if (rect.empty()) return;
    RectInt merged = rect;
    // A union can reach rectangles neither part reached: merge until nothing more joins.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < _rects.size(); ++i) {
            if (!WorthMerging(_rects[i], merged)) continue;
            merged = RectInt::Union(_rects[i], merged);
            _rects.erase(_rects.begin() + static_cast<std::ptrdiff_t>(i));
            joined = true;
            break;
        }
    }
    _rects.push_back(merged);
    while (_rects.size() > MAX_RECTS) {
        size_t bestA = 0, bestB = 1;
        int64_t leastWaste = std::numeric_limits<int64_t>::max();
        for (size_t a = 0; a < _rects.size(); ++a)
            for (size_t b = a + 1; b < _rects.size(); ++b) {
                const int64_t waste = RectInt::Union(_rects[a], _rects[b]).area() - _rects[a].area() - _rects[b].area();
                if (waste < leastWaste) leastWaste = waste, bestA = a, bestB = b;
            }
        _rects[bestA] = RectInt::Union(_rects[bestA], _rects[bestB]);
        _rects.erase(_rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
}

int64_t DirtyRegion::area() const {
    int64_t total = 0;
    for (const RectInt& r : _rects) total += r.area();
    return total;
}

RectInt DirtyRegion::bounds() const {
    RectInt all;
    for (const RectInt& r : _rects) all = RectInt::Union(all, r);
    return all;
}

}  // namespace platform
