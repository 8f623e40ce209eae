#pragma once
// A rectangle of whole pixels: (x, y) its lower-left pixel, then its size; rows count bottom to top,
// as a texture's do. It is empty when either side is 0 or less; a negative side is kept as given,
// so that whoever receives one can tell a wrong rectangle from an empty one.
#include <algorithm>
#include <cstdint>
#include <string>

namespace platform {

struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr RectInt() = default;
    constexpr RectInt(int inX, int inY, int inWidth, int inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}
    // The pixels x0..x1 and y0..y1, ends included.
    static constexpr RectInt FromCorners(int x0, int y0, int x1, int y1) { return {x0, y0, x1 - x0 + 1, y1 - y0 + 1}; }

    // One past the last column and row.
    constexpr int xMax() const { return x + width; }
    constexpr int yMax() const { return y + height; }
    constexpr bool empty() const { return width <= 0 || height <= 0; }
    constexpr int64_t area() const { return empty() ? 0 : static_cast<int64_t>(width) * static_cast<int64_t>(height); }
    constexpr bool Contains(const RectInt& o) const { return o.x >= x && o.y >= y && o.xMax() <= xMax() && o.yMax() <= yMax(); }

    // The smallest rectangle holding both; an empty one adds nothing.
    static constexpr RectInt Union(const RectInt& a, const RectInt& b) {
        if (a.empty()) return b.empty() ? RectInt() : b;
        if (b.empty()) return a;
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
    }
    // The pixels in both (an empty rectangle when they do not meet). Worked out in 64 bits, so a
    // caller's far-off or huge rectangle clips instead of overflowing.
    static constexpr RectInt Intersection(const RectInt& a, const RectInt& b) {
        if (a.empty() || b.empty()) return {};
        const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const int64_t x1 = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
        const int64_t y1 = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
        if (x1 <= x0 || y1 <= y0) return {};
        return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    }

    constexpr bool operator==(const RectInt& o) const = default;
    std::string ToString() const {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + " x " +
            std::to_string(height) + ")";
    }
};

}  // namespace platform
