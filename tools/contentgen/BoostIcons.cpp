/*
 * Draws four white HUD icons and writes them as PNG files. A picture is a function telling whether
 * a point lies inside the shape; primitives are joined by union and subtraction, and nothing
 * becomes pixels until Draw samples the finished function. Write then encodes the pixels and
 * creates the folder, and the first picture that fails ends the run with its reason in error.
 */
#include "BoostIcons.h"

#include "Png.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace contentgen {
namespace {

constexpr int SIZE = 128;
constexpr int SUPERSAMPLE = 4;  // per axis: smooth edges at the sizes the HUD draws them
constexpr double PI = 3.14159265358979323846;
constexpr double STROKE = 16;  // the width of the other interface icons' strokes, near enough

// Inside tests in picture pixels, y down.
using Inside = std::function<bool(double, double)>;

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay, lengthSq = dx * dx + dy * dy;
    // t is the nearest point's place along the segment, held to 0..1 so that points past an end
    // measure to that end. A segment of no length counts as its start point, which avoids a
    // division by zero.
    double t = lengthSq > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSq, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

Inside Circle(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}
Inside Ring(double cx, double cy, double r, double width) {
    // The width is centred on r: radius 36 and width 13 cover distances from 29.5 to 42.5.
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2; };
}
Inside Capsule(double ax, double ay, double bx, double by, double width) {
    return [=](double x, double y) { return SegmentDistance(x, y, ax, ay, bx, by) <= width / 2; };
}
// Points given in order round the polygon; even-odd rule.
Inside Polygon(std::vector<std::pair<double, double>> points) {
    return [points = std::move(points)](double x, double y) {
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            auto [xi, yi] = points[i];
            auto [xj, yj] = points[j];
            // An edge counts only when its ends lie on different sides of y, so a horizontal edge
            // never reaches the division. Each crossing to the right of the point flips the
            // answer.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    };
}
Inside Union(std::vector<Inside> parts) {
    return [parts = std::move(parts)](
               double x, double y) { return std::any_of(parts.begin(), parts.end(), [&](const Inside& p) { return p(x, y); }); };
}
Inside Subtract(Inside a, Inside b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}
// An arc of a ring from `fromDeg` to `toDeg` (clockwise on the picture, 0 = right), round ends.
Inside Arc(double cx, double cy, double r, double fromDeg, double toDeg, double width) {
    return [=](double x, double y) {
        double angle = std::atan2(y - cy, x - cx) * 180 / PI;
        // atan2 ends at 180, so angles below the start gain a full turn. For the arc from 200 to
        // 320, -100 becomes 260 and lies inside.
        if (angle < fromDeg) angle += 360;
        if (angle <= toDeg && std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2) return true;
        for (double end : {fromDeg, toDeg}) {
            double a = end * PI / 180;
            if (std::hypot(x - (cx + r * std::cos(a)), y - (cy + r * std::sin(a))) <= width / 2) return true;
        }
        return false;
    };
}

// A comic explosion: an uneven burst with a second, smaller one inside it, a blow that hits hard.
Inside BurstOf(double scale) {
    static const double OUTER[] = {60, 47, 57, 44, 62, 49, 55, 45, 60, 46};
    std::vector<std::pair<double, double>> points;
    const int rays = 10;
    for (int i = 0; i < rays * 2; ++i) {
        double angle = (i * 180.0 / rays - 90) * PI / 180;
        // Even points are ray tips, odd ones the valleys between them. Twenty points lie 18
        // degrees apart, starting at -90, which is straight up because y points down.
        double r = (i % 2 == 0 ? OUTER[i / 2] : 27) * scale;
        points.emplace_back(64 + r * std::cos(angle), 66 + r * std::sin(angle));
    }
    return Polygon(std::move(points));
}
// The outer band is white, the gap between scales 0.62 and 0.4 stays clear, and the centre is
// filled.
Inside Burst() { return Union({Subtract(BurstOf(1.0), BurstOf(0.62)), BurstOf(0.4)}); }

// A stopwatch leaning forward, its hand near the top, with speed lines trailing to the left.
Inside Stopwatch() {
    const double cx = 72, cy = 70, r = 36;
    return Union({Ring(cx, cy, r, 13), Capsule(cx, cy, cx + 14, cy - 20, 10), Circle(cx, cy, 7),
        Capsule(cx, cy - r - 8, cx, cy - r - 1, 12), Capsule(cx - 10, cy - r - 13, cx + 10, cy - r - 13, 10),
        Capsule(cx + 26, cy - r + 2, cx + 33, cy - r - 5, 9), Capsule(8, 54, 24, 54, 9), Capsule(4, 72, 24, 72, 9),
        Capsule(10, 90, 26, 90, 9)});
}

// The infinity sign: two loops crossing in the middle.
Inside Infinity() {
    return [](double x, double y) {
        // The lemniscate's distance is found against a dense polyline of it.
        static const std::vector<std::pair<double, double>> curve = [] {
            std::vector<std::pair<double, double>> c;
            // The last of the 257 points meets the first again, so the 256 segments close the
            // loop. The static curve is built at the first sample and reused afterwards.
            for (int i = 0; i <= 256; ++i) {
                double t = i * 2 * PI / 256, d = 1 + std::sin(t) * std::sin(t);
                c.emplace_back(64 + 50 * std::cos(t) / d, 64 + 50 * std::sin(t) * std::cos(t) / d);
            }
            return c;
        }();
        // The curve rises about 17.7 from the middle row and half the stroke adds 8, so rows
        // outside 24..104 can skip the search through the segments.
        if (y < 24 || y > 104) return false;
        for (size_t i = 1; i < curve.size(); ++i)
            if (SegmentDistance(x, y, curve[i - 1].first, curve[i - 1].second, curve[i].first, curve[i].second) <= STROKE / 2)
                return true;
        return false;
    };
}

// Two arrows chasing each other round a circle: the weapon is swapped.
Inside TurningArrows() {
    const double cx = 64, cy = 64, r = 38;
    auto head = [&](double deg, double dir) {
        double a = deg * PI / 180, tx = -std::sin(a) * dir, ty = std::cos(a) * dir;  // along the turn
        double px = cx + r * std::cos(a), py = cy + r * std::sin(a), nx = std::cos(a), ny = std::sin(a);
        // The tip lies 20 ahead along the turn and the base 4 behind. The heads sit 10 degrees
        // past the arcs' ends, and the round ends bridge the gap.
        return Polygon({{px + tx * 20, py + ty * 20}, {px + nx * 19 - tx * 4, py + ny * 19 - ty * 4},
            {px - nx * 19 - tx * 4, py - ny * 19 - ty * 4}});
    };
    return Union({Arc(cx, cy, r, 200, 320, STROKE), Arc(cx, cy, r, 20, 140, STROKE), head(330, 1), head(150, 1)});
}

std::vector<unsigned char> Draw(const Inside& shape) {
    // Clear pixels are white too; only alpha carries the shape.
    std::vector<unsigned char> rgba(SIZE * SIZE * 4, 255);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            int hits = 0;
            for (int sy = 0; sy < SUPERSAMPLE; ++sy)
                for (int sx = 0; sx < SUPERSAMPLE; ++sx)
                    hits += shape(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE);
            // Alpha is the share of the 16 samples that hit: 8 hits give 127.5, rounded to 128.
            rgba[(y * SIZE + x) * 4 + 3] = static_cast<unsigned char>(std::lround(255.0 * hits / (SUPERSAMPLE * SUPERSAMPLE)));
        }
    return rgba;
}

bool Write(const std::filesystem::path& path, const Inside& shape, std::string& error) {
    std::vector<unsigned char> bytes = png::Encode(SIZE, SIZE, Draw(shape));
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (ec) return error = "cannot create the folder of " + path.string() + ": " + ec.message(), false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends here too, since writing to an unopened stream leaves it failed.
    if (!file) return error = "cannot write " + path.string(), false;
    return true;
}

}  // namespace

bool GenerateBoostIcons(const std::string& resourcesDir, std::string& error) {
    const std::filesystem::path ui = std::filesystem::path(resourcesDir) / "UI";
    return Write(ui / "icon_boost_damage.png", Burst(), error) && Write(ui / "icon_boost_speed.png", Stopwatch(), error) &&
        Write(ui / "icon_boost_ammo.png", Infinity(), error) && Write(ui / "icon_switch.png", TurningArrows(), error);
}

}  // namespace contentgen
