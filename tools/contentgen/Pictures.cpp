#include "Pictures.h"

#include "Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace contentgen {
namespace picture {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SUPERSAMPLE = 4;  // 4x4 coverage samples per pixel: smooth edges without a filter

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

Colour Hex(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}
Colour Mix(Colour x, Colour y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Colour Darker(Colour c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

const Colour WHITE = Hex(0xFFFFFF);

// ---- Shapes: an inside test and the box that holds it ----

struct Box {
    double x0, y0, x1, y1;
};

struct Shape {
    std::function<bool(double, double)> contains;
    Box box;
};

struct Point {
    double x, y;
};

double SegmentDistance(double px, double py, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double lengthSq = dx * dx + dy * dy;
    double t = lengthSq > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / lengthSq, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

Shape Circle(double cx, double cy, double r) {
    return {
        [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, {cx - r, cy - r, cx + r, cy + r}};
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
    return {[=](double x, double y) {
                double u = (x - cx) / rx, v = (y - cy) / ry;
                return u * u + v * v <= 1.0;
            },
        {cx - rx, cy - ry, cx + rx, cy + ry}};
}

// Signed distance to a rounded rectangle: negative inside.
double RoundRectDistance(double x, double y, Box b, double r) {
    double hx = (b.x1 - b.x0) / 2 - r, hy = (b.y1 - b.y0) / 2 - r;
    double qx = std::abs(x - (b.x0 + b.x1) / 2) - hx, qy = std::abs(y - (b.y0 + b.y1) / 2) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

Shape RoundRect(double x0, double y0, double x1, double y1, double r) {
    Box b{x0, y0, x1, y1};
    return {[=](double x, double y) { return RoundRectDistance(x, y, b, r) <= 0; }, b};
}

Shape Rect(double x0, double y0, double x1, double y1) { return RoundRect(x0, y0, x1, y1, 0); }

// A thick line with round ends.
Shape Capsule(Point a, Point b, double width) {
    double h = width / 2;
    return {[=](double x, double y) { return SegmentDistance(x, y, a, b) <= h; },
        {std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h}};
}

// A thick circular arc with round ends, from `fromDeg` (0 to 360) to `toDeg` (up to 720 to cross 0),
// clockwise on screen: 90 is straight down.
Shape Arc(double cx, double cy, double radius, double fromDeg, double toDeg, double width) {
    double h = width / 2;
    double a0 = fromDeg * PI / 180, a1 = toDeg * PI / 180;
    Point p0{cx + radius * std::cos(a0), cy + radius * std::sin(a0)};
    Point p1{cx + radius * std::cos(a1), cy + radius * std::sin(a1)};
    return {[=](double x, double y) {
                double angle = std::atan2(y - cy, x - cx) * 180 / PI;
                if (angle < 0) angle += 360;
                if (angle < fromDeg) angle += 360;
                if (angle >= fromDeg && angle <= toDeg && std::abs(std::hypot(x - cx, y - cy) - radius) <= h) return true;
                return std::hypot(x - p0.x, y - p0.y) <= h || std::hypot(x - p1.x, y - p1.y) <= h;
            },
        {cx - radius - h, cy - radius - h, cx + radius + h, cy + radius + h}};
}

// A polygon (even-odd), grown by `rounding` so its convex corners come out round.
Shape Polygon(std::vector<Point> points, double rounding = 0) {
    Box box{1e9, 1e9, -1e9, -1e9};
    for (const Point& p : points)
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    box = {box.x0 - rounding, box.y0 - rounding, box.x1 + rounding, box.y1 + rounding};
    return {[points = std::move(points), rounding](double x, double y) {
                bool inside = false;
                double nearest = 1e9;
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const Point &a = points[i], &b = points[j];
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
                    if (rounding > 0) nearest = std::min(nearest, SegmentDistance(x, y, a, b));
                }
                return inside || nearest <= rounding;
            },
        box};
}

Shape Star(double cx, double cy, double outer, double inner, double rounding) {
    std::vector<Point> points;
    for (int k = 0; k < 10; ++k) {
        double angle = (-90.0 + 36.0 * k) * PI / 180;
        double r = k % 2 == 0 ? outer : inner;
        points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return Polygon(std::move(points), rounding);
}

Shape Intersect(Shape a, Shape b) {
    Box box{
        std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1), std::min(a.box.y1, b.box.y1)};
    return {[a = std::move(a.contains), b = std::move(b.contains)](double x, double y) { return a(x, y) && b(x, y); }, box};
}

Shape Subtract(Shape a, Shape b) {
    Box box = a.box;
    return {[a = std::move(a.contains), b = std::move(b.contains)](double x, double y) { return a(x, y) && !b(x, y); }, box};
}

Shape Union(Shape a, Shape b) {
    Box box{
        std::min(a.box.x0, b.box.x0), std::min(a.box.y0, b.box.y0), std::max(a.box.x1, b.box.x1), std::max(a.box.y1, b.box.y1)};
    return {[a = std::move(a.contains), b = std::move(b.contains)](double x, double y) { return a(x, y) || b(x, y); }, box};
}

// A thick line through several points, with round ends and round joins.
Shape Stroke(const std::vector<Point>& points, double width) {
    Shape shape = Capsule(points[0], points[1], width);
    for (size_t i = 2; i < points.size(); ++i) shape = Union(std::move(shape), Capsule(points[i - 1], points[i], width));
    return shape;
}

// ---- The canvas: premultiplied RGBA, painted with "over" ----

class Canvas {
public:
    Canvas(int width, int height)
            : _width(width), _height(height), _pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0) {}

    int width() const { return _width; }
    int height() const { return _height; }

    void Fill(const Shape& shape, Colour colour) {
        Fill(shape, [colour](double, double) { return colour; });
    }

    // `colour` is asked once per pixel, at its centre: gradients.
    void Fill(const Shape& shape, const std::function<Colour(double, double)>& colour) {
        int x0 = std::max(0, static_cast<int>(std::floor(shape.box.x0)));
        int y0 = std::max(0, static_cast<int>(std::floor(shape.box.y0)));
        int x1 = std::min(_width, static_cast<int>(std::ceil(shape.box.x1)) + 1);
        int y1 = std::min(_height, static_cast<int>(std::ceil(shape.box.y1)) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < SUPERSAMPLE; ++sy)
                    for (int sx = 0; sx < SUPERSAMPLE; ++sx)
                        hits += shape.contains(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE);
                if (hits) Blend(x, y, colour(x + 0.5, y + 0.5), hits / double(SUPERSAMPLE * SUPERSAMPLE));
            }
    }

    // A fill whose opacity varies smoothly (rays, glows): `alpha` is averaged over the same
    // samples as a shape's coverage, so thin features do not break into stair steps.
    void FillAlpha(const std::function<double(double, double)>& alpha, Colour colour) {
        for (int y = 0; y < _height; ++y)
            for (int x = 0; x < _width; ++x) {
                double sum = 0;
                for (int sy = 0; sy < SUPERSAMPLE; ++sy)
                    for (int sx = 0; sx < SUPERSAMPLE; ++sx)
                        sum += std::clamp(alpha(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE), 0.0, 1.0);
                if (sum > 0) Blend(x, y, colour, sum / (SUPERSAMPLE * SUPERSAMPLE));
            }
    }

    // A soft-edged fill from a signed distance (negative inside), fading over `softness` pixels
    // either side of the edge: shadows.
    void FillSoft(const std::function<double(double, double)>& distance, Colour colour, double softness) {
        for (int y = 0; y < _height; ++y)
            for (int x = 0; x < _width; ++x) {
                double t = std::clamp((distance(x + 0.5, y + 0.5) + softness) / (2 * softness), 0.0, 1.0);
                double coverage = 1.0 - t * t * (3 - 2 * t);
                if (coverage > 0) Blend(x, y, colour, coverage);
            }
    }

    // Straight-alpha RGBA bytes, rows top to bottom. Fully transparent pixels take the colour of
    // their painted neighbours, so filtering at the edges does not pull in black.
    std::vector<unsigned char> Rgba() const {
        size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
        std::vector<double> colour(count * 3, 0.0);
        std::vector<char> known(count, 0);
        for (size_t i = 0; i < count; ++i) {
            double a = _pixels[i * 4 + 3];
            if (a <= 0) continue;
            for (int c = 0; c < 3; ++c) colour[i * 3 + c] = _pixels[i * 4 + c] / a;
            known[i] = 1;
        }
        for (int pass = 0; pass < 4; ++pass) {
            std::vector<char> next = known;
            for (int y = 0; y < _height; ++y)
                for (int x = 0; x < _width; ++x) {
                    size_t i = static_cast<size_t>(y) * _width + x;
                    if (known[i]) continue;
                    double sum[3] = {0, 0, 0};
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= _width || ny >= _height) continue;
                            size_t j = static_cast<size_t>(ny) * _width + nx;
                            if (!known[j]) continue;
                            for (int c = 0; c < 3; ++c) sum[c] += colour[j * 3 + c];
                            ++n;
                        }
                    if (!n) continue;
                    for (int c = 0; c < 3; ++c) colour[i * 3 + c] = sum[c] / n;
                    next[i] = 1;
                }
            known = std::move(next);
        }
        std::vector<unsigned char> bytes(count * 4);
        auto toByte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c) bytes[i * 4 + c] = toByte(colour[i * 3 + c]);
            bytes[i * 4 + 3] = toByte(_pixels[i * 4 + 3]);
        }
        return bytes;
    }

private:
    void Blend(int x, int y, Colour c, double coverage) {
        double a = std::clamp(c.a * coverage, 0.0, 1.0);
        double* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }

    int _width, _height;
    std::vector<double> _pixels;
};

// ---- PNG: stored deflate blocks, so no compressor is needed ----

bool WritePng(const std::filesystem::path& path, const Canvas& canvas, std::string& error) {
    std::vector<unsigned char> bytes = png::Encode(canvas.width(), canvas.height(), canvas.Rgba());
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return error = "cannot create the folder of " + path.string() + ": " + ec.message(), false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return error = "cannot write " + path.string(), false;
    return true;
}

std::function<Colour(double, double)> VerticalGradient(Colour top, Colour bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

// ---- The pictures ----

Canvas Coin() {
    Canvas c(128, 128);
    const double cx = 64, cy = 64;
    c.Fill(Circle(cx, cy, 61), VerticalGradient(Hex(0xE9A23A), Hex(0xB86E14), 4, 124));
    c.Fill(Circle(cx, cy, 51), VerticalGradient(Hex(0xFFDD5C), Hex(0xF3AC2C), 13, 115));
    c.Fill(Subtract(Circle(cx, cy, 46), Circle(cx, cy, 43)), Hex(0xE49A22, 0.8));
    // The embossed star: dark below-right, light above-left, the face colour between.
    c.Fill(Star(cx + 1.5, cy + 3.5, 30, 14, 3), Hex(0xC98318));
    c.Fill(Star(cx - 1, cy, 30, 14, 3), Hex(0xFFF1A6));
    c.Fill(Star(cx, cy + 1.5, 29, 13.5, 2.5), VerticalGradient(Hex(0xFFD447), Hex(0xF6B531), 30, 96));
    // Shine on the rim and a soft sheen across the face.
    c.Fill(Arc(cx, cy, 56, 200, 290, 3.5), Hex(0xFFFFFF, 0.55));
    c.Fill(Intersect(Circle(cx, cy, 51), Ellipse(46, 34, 40, 24)), Hex(0xFFFFFF, 0.14));
    return c;
}

Canvas StarPicture() {
    Canvas c(128, 128);
    c.Fill(Star(64, 69, 56, 27, 6), Hex(0xE8900C));
    c.Fill(Star(64, 69, 47, 22.5, 5), VerticalGradient(Hex(0xFFDA47), Hex(0xFFB81E), 10, 120));
    c.Fill(Intersect(Star(64, 69, 47, 22.5, 5), Ellipse(52, 42, 30, 20)), Hex(0xFFFFFF, 0.3));
    return c;
}

Canvas Button() {
    Canvas c(256, 96);
    // A faint lip under the face keeps the shape readable at any tint.
    c.Fill(RoundRect(2, 4, 254, 94, 30), Hex(0xE4E4E4));
    c.Fill(RoundRect(2, 2, 254, 88, 30), WHITE);
    return c;
}

Canvas Panel() {
    Canvas c(256, 256);
    Box shadow{16, 22, 240, 248};
    c.FillSoft([shadow](double x, double y) { return RoundRectDistance(x, y, shadow, 30); }, Hex(0x000000, 0.38), 8);
    c.Fill(RoundRect(14, 12, 242, 240, 28), WHITE);
    return c;
}

// ---- Interface pieces, white for tinting, drawn to be sliced: inside the slice borders the
// rows and columns repeat exactly, so stretching never smears a curve ----

// Progress bars, frame and fill alike: a capsule of radius 24 (slice border 24 left and right).
Canvas Bar() {
    Canvas c(256, 48);
    c.Fill(Capsule({24, 24}, {232, 24}, 48), WHITE);
    // A faint shade along the bottom keeps a white bar readable on a light panel.
    c.Fill(Intersect(Capsule({24, 24}, {232, 24}, 48), Rect(0, 38, 256, 48)), Hex(0xEDEDED));
    return c;
}

// A garage card (slice border 40): a light face with a brighter band across the top, over a soft
// drop shadow. The face's corners (radius 28) and the shadow's stay inside the border.
Canvas Tile() {
    Canvas c(256, 320);
    Box shadow{12, 14, 244, 314};
    c.FillSoft([shadow](double x, double y) { return RoundRectDistance(x, y, shadow, 26); }, Hex(0x000000, 0.38), 6);
    Colour face = Hex(0xF1F1F1);
    c.Fill(RoundRect(10, 8, 246, 308, 28), [face](double, double y) {
        double t = std::clamp((y - 24) / 12.0, 0.0, 1.0);
        return Mix(WHITE, face, t * t * (3 - 2 * t));
    });
    return c;
}

// Round icon buttons: a disc over a slightly lower grey one, the same lip as the button's.
Canvas CircleButton() {
    Canvas c(128, 128);
    c.Fill(Circle(64, 67, 59), Hex(0xE4E4E4));
    c.Fill(Circle(64, 62, 58), WHITE);
    return c;
}

// ---- Icons: 128 x 128, white, thick round strokes that stay readable at 48 pixels ----

constexpr double ICON_STROKE = 18;

Canvas Icon(const Shape& shape) {
    Canvas c(128, 128);
    c.Fill(shape, WHITE);
    return c;
}

// A chevron pointing left (direction -1) or right (+1), centred on its bounding box.
Shape Chevron(double cx, double direction, double width = ICON_STROKE) {
    double tipX = cx + direction * 16, armX = cx - direction * 16;
    return Stroke({{armX, 28}, {tipX, 64}, {armX, 100}}, width);
}

Shape BackArrow() { return Union(Capsule({34, 64}, {98, 64}, ICON_STROKE), Stroke({{62, 34}, {32, 64}, {62, 94}}, ICON_STROKE)); }

Shape Gear() {
    const double cx = 64, cy = 64, body = 38, outer = 54, hole = 16;
    Shape gear{[=](double x, double y) {
                   double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
                   if (d <= hole) return false;
                   if (d <= body) return true;
                   if (d > outer + 1) return false;
                   // Each tooth is a rounded block, tapered a little, in its own rotated frame.
                   for (int k = 0; k < 8; ++k) {
                       double a = (22.5 + 45.0 * k) * PI / 180;
                       double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
                       double half = 11.5 - (u - body) * 0.12;
                       if (RoundRectDistance(u, v, Box{body - 8, -half, outer, half}, 4) <= 0) return true;
                   }
                   return false;
               },
        {cx - outer, cy - outer, cx + outer, cy + outer}};
    return gear;
}

Shape DoubleChevron() { return Union(Stroke({{30, 32}, {56, 64}, {30, 96}}, 16), Stroke({{72, 32}, {98, 64}, {72, 96}}, 16)); }

// A film camera: the body with a play mark cut out of it, and the lens hood to the right.
Shape VideoCamera() {
    Shape body = Subtract(RoundRect(14, 38, 82, 90, 13), Polygon({{40, 52}, {40, 76}, {59, 64}}, 2));
    return Union(std::move(body), Polygon({{86, 64}, {110, 46}, {110, 82}}, 5));
}

Shape Padlock() {
    Shape shackle = Union(Arc(64, 50, 22, 180, 360, 14), Union(Capsule({42, 50}, {42, 64}, 14), Capsule({86, 50}, {86, 64}, 14)));
    Shape keyhole = Union(Circle(64, 82, 9), Polygon({{60, 84}, {68, 84}, {71, 100}, {57, 100}}, 1.5));
    return Union(std::move(shackle), Subtract(RoundRect(28, 58, 100, 116, 14), std::move(keyhole)));
}

// A cartridge standing up: a round-nosed head, the case, and the rim, with thin gaps between.
Shape Bullet() {
    Shape head = Union(Intersect(Ellipse(64, 50, 21, 38), Rect(43, 10, 85, 50)), Rect(43, 49, 85, 52));
    Shape casing = RoundRect(43, 57, 85, 102, 2);
    Shape rim = RoundRect(38, 106, 90, 118, 3);
    return Union(std::move(head), Union(std::move(casing), std::move(rim)));
}

// A cross of two strokes.
Shape Cross() { return Union(Capsule({34, 34}, {94, 94}, ICON_STROKE), Capsule({94, 34}, {34, 94}, ICON_STROKE)); }

// A speaker with two sound waves.
Shape Speaker() {
    Shape box = Union(RoundRect(18, 48, 44, 80, 4), Polygon({{40, 50}, {70, 26}, {70, 102}, {40, 78}}, 3));
    return Union(std::move(box), Union(Arc(70, 64, 22, 305, 415, 10), Arc(70, 64, 40, 310, 410, 10)));
}

// Two quavers joined by a beam.
Shape MusicNote() {
    Shape heads = Union(Ellipse(38, 94, 17, 13), Ellipse(88, 84, 17, 13));
    Shape stems = Union(Capsule({52, 92}, {52, 30}, 10), Capsule({102, 82}, {102, 20}, 10));
    return Union(std::move(heads), Union(std::move(stems), Polygon({{47, 24}, {107, 12}, {107, 30}, {47, 42}}, 2)));
}

// A phone shaking: its body and short strokes either side.
Shape Vibrating() {
    Shape phone = Subtract(RoundRect(42, 16, 86, 112, 10), RoundRect(50, 28, 78, 92, 3));
    Shape left = Union(Capsule({28, 42}, {28, 86}, 8), Capsule({12, 52}, {12, 76}, 8));
    Shape right = Union(Capsule({100, 42}, {100, 86}, 8), Capsule({116, 52}, {116, 76}, 8));
    return Union(std::move(phone), Union(std::move(left), std::move(right)));
}

// The network's fan of arcs, struck through.
Shape NoSignal() {
    Shape fan = Union(Circle(64, 98, 9), Union(Arc(64, 98, 30, 225, 315, 11), Arc(64, 98, 56, 228, 312, 11)));
    Shape cut = Subtract(std::move(fan), Capsule({18, 18}, {110, 110}, 24));
    return Union(std::move(cut), Capsule({22, 22}, {106, 106}, 11));
}

// ---- Light: alpha only, white ----

double SmoothStep(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// 16 rays from the centre with soft sides, fading out before the edge; a bright core hides
// where they meet.
Canvas Rays() {
    Canvas c(512, 512);
    const double cx = 256, cy = 256, reach = 252, spacing = 360.0 / 16, halfWidth = spacing * 0.27;
    c.FillAlpha(
        [=](double x, double y) {
            double r = std::hypot(x - cx, y - cy);
            double angle = std::atan2(y - cy, x - cx) * 180 / PI + 360;
            double off = std::abs(std::fmod(angle, spacing) - spacing / 2);  // 0 in a gap's middle
            double fromRay = spacing / 2 - off;  // degrees from the ray's axis
            // The soft side spans about 3 pixels wherever it is.
            double soft = std::max(0.6, 3.0 / std::max(r, 1.0) * 180 / PI);
            double ray = 1.0 - SmoothStep(halfWidth - soft / 2, halfWidth + soft / 2, fromRay);
            double fade = 1.0 - SmoothStep(reach * 0.08, reach, r);
            double core = 1.0 - SmoothStep(18, 46, r);
            return std::max(ray * fade, core);
        },
        WHITE);
    return c;
}

// A round glow: opaque in the middle, gone at the edge, with no visible rim.
Canvas Glow() {
    Canvas c(256, 256);
    c.FillAlpha(
        [](double x, double y) {
            double t = std::min(1.0, std::hypot(x - 128, y - 128) / 128);
            double k = 1 - t * t;
            return k * k * k;
        },
        WHITE);
    return c;
}

const uint32_t BUBBLE_COLOURS[6] = {0x8ED1FC, 0xFFA3C8, 0x93E2B0, 0xFFE07A, 0xC9B0FF, 0xFFBE8F};

Canvas Bubble(int index) {
    Canvas c(256, 128);
    Colour fill = Hex(BUBBLE_COLOURS[index]);
    std::vector<Point> tail = {{62, 88}, {104, 88}, {44, 120}};
    c.Fill(Union(RoundRect(6, 4, 250, 102, 40), Polygon(tail, 5)), Darker(fill, 0.78));
    c.Fill(Union(RoundRect(10, 8, 246, 98, 36), Polygon(tail, 1)), fill);
    c.Fill(Capsule({38, 22}, {96, 22}, 8), Hex(0xFFFFFF, 0.5));
    c.Fill(Circle(110, 22, 4), Hex(0xFFFFFF, 0.5));
    return c;
}

enum class Hair { Short, Long, Spiky, Bun, Beard, Curly };

struct Buyer {
    uint32_t skin, hair, shirt;
    Hair style;
    bool glasses;
    double faceWidth;  // half-width of the head
};

const Buyer BUYERS[6] = {
    {0xF6D2B5, 0x6B4226, 0x3E86E0, Hair::Short, false, 64},
    {0xE3A87C, 0x2E2433, 0xE2576A, Hair::Long, false, 62},
    {0xB97D52, 0x1F1A1A, 0x45B97C, Hair::Curly, true, 65},
    {0xF3C7A3, 0xE2B24C, 0xF29E38, Hair::Bun, false, 62},
    {0x8E5B3D, 0x2A211D, 0x8A67D6, Hair::Spiky, false, 66},
    {0xF0C09A, 0xA9A9B4, 0x2FB3AD, Hair::Beard, true, 66},
};

enum Expression { NEUTRAL = 0, HAPPY = 1, VERY_HAPPY = 2 };

Canvas Character(const Buyer& buyer, int expression) {
    Canvas c(256, 256);
    const double cx = 128, cy = 108, rx = buyer.faceWidth, ry = 70;
    const double eyeY = 112, eyeDx = 26;
    Colour skin = Hex(buyer.skin), shade = Darker(skin, 0.86), hair = Hex(buyer.hair), shirt = Hex(buyer.shirt);
    Colour ink = Hex(0x2E2A33), brow = Darker(hair, buyer.hair > 0x808080 ? 0.7 : 0.9);

    // Behind the head.
    if (buyer.style == Hair::Long) c.Fill(RoundRect(cx - rx - 8, 50, cx + rx + 8, 214, 60), hair);
    if (buyer.style == Hair::Bun) c.Fill(Circle(cx, 30, 27), hair);
    if (buyer.style == Hair::Beard) c.Fill(Intersect(Ellipse(cx, cy, rx + 9, ry + 1), Rect(0, 76, 256, 136)), hair);

    // Neck, shirt, and the collar around a V of skin.
    c.Fill(RoundRect(106, 150, 150, 220, 16), shade);
    c.Fill(RoundRect(30, 198, 226, 340, 66), shirt);
    c.Fill(Polygon({{108, 197}, {148, 197}, {128, 230}}, 2), shade);
    Colour collar = Mix(shirt, WHITE, 0.85);
    c.Fill(Polygon({{101, 193}, {128, 229}, {94, 228}}, 3), collar);
    c.Fill(Polygon({{155, 193}, {128, 229}, {162, 228}}, 3), collar);
    c.Fill(Circle(128, 242, 3.5), Darker(shirt, 0.75));

    // Ears, then the head over their inner halves.
    for (double side : {-1.0, 1.0}) {
        c.Fill(Circle(cx + side * rx, 116, 14), skin);
        c.Fill(Circle(cx + side * (rx + 2), 116, 7), shade);
    }
    if (buyer.style == Hair::Curly)
        for (int k = 0; k <= 10; ++k) {
            double angle = (180.0 + 18.0 * k) * PI / 180;
            c.Fill(Circle(cx + (rx + 2) * std::cos(angle), cy - 4 + (ry - 2) * std::sin(angle), 19), hair);
        }
    c.Fill(Ellipse(cx, cy, rx, ry), skin);

    // Hair over the head: a cap cut by the hairline.
    Shape cap = Ellipse(cx, cy - 4, rx + 4, ry + 2);
    switch (buyer.style) {
        case Hair::Short:
            c.Fill(Intersect(Subtract(cap, Ellipse(cx + 10, cy + 34, rx - 2, ry - 2)), Rect(0, 0, 256, 112)), hair);
            break;
        case Hair::Long:
            c.Fill(Intersect(Subtract(cap, Ellipse(cx + 12, cy + 42, rx + 16, ry + 10)), Rect(0, 0, 256, 120)), hair);
            break;
        case Hair::Spiky: {
            // Tufts standing out from the crown, longest in the middle.
            Shape top = cap;
            for (int k = 0; k < 7; ++k) {
                double angle = 214.0 + 18.7 * k, length = 8 + 8 * std::sin((angle - 180) * PI / 180);
                auto at = [&](double degrees, double radius) {
                    return Point{cx + radius * std::cos(degrees * PI / 180), cy - 4 + radius * std::sin(degrees * PI / 180)};
                };
                top = Union(
                    std::move(top), Polygon({at(angle - 13, rx - 6), at(angle + 3, rx + length), at(angle + 13, rx - 6)}, 3));
            }
            c.Fill(Intersect(Subtract(top, Ellipse(cx, cy + 30, rx - 2, ry - 8)), Rect(0, 0, 256, 106)), hair);
            break;
        }
        case Hair::Bun:
            c.Fill(Intersect(Subtract(cap, Ellipse(cx, cy + 32, rx - 4, ry - 6)), Rect(0, 0, 256, 120)), hair);
            c.Fill(RoundRect(cx - 16, 46, cx + 16, 54, 4), Hex(0xE2576A));
            break;
        case Hair::Beard:
            // Bald on top (the sides show behind the head), and a full beard with a mustache.
            c.Fill(Subtract(Intersect(Ellipse(cx, cy + 2, rx + 1, ry + 6), Rect(0, 124, 256, 256)),
                       Ellipse(cx, cy - 10, rx - 12, ry - 16)),
                hair);
            break;
        case Hair::Curly:
            c.Fill(Intersect(Subtract(cap, Ellipse(cx, cy + 34, rx - 4, ry - 6)), Rect(0, 0, 256, 110)), hair);
            break;
    }

    // Cheeks warm up as the buyer gets happier.
    if (expression != NEUTRAL)
        for (double side : {-1.0, 1.0})
            c.Fill(Ellipse(cx + side * 40, 136, 12, 8), Hex(0xFF6F7F, expression == HAPPY ? 0.28 : 0.42));

    // Brows rise with the mood.
    double lift = expression == NEUTRAL ? 0 : expression == HAPPY ? 3 : 7;
    for (double side : {-1.0, 1.0}) {
        double ex = cx + side * eyeDx;
        if (expression == VERY_HAPPY)
            c.Fill(Arc(ex, 98 - lift + 14, 14, 235, 305, 5), brow);
        else
            c.Fill(Capsule({ex - side * 10, 93 - lift}, {ex + side * 9, 91 - lift - (expression == HAPPY ? 2 : 0)}, 5), brow);
    }

    // Eyes: open and bright, or squeezed shut in delight.
    for (double side : {-1.0, 1.0}) {
        double ex = cx + side * eyeDx;
        if (expression == VERY_HAPPY) {
            c.Fill(Arc(ex, eyeY + 5, 10, 200, 340, 5), ink);
        } else {
            c.Fill(Ellipse(ex, eyeY, 7.5, expression == HAPPY ? 9.5 : 10.5), ink);
            c.Fill(Circle(ex + 2.5, eyeY - 4, 2.6), WHITE);
        }
    }
    if (buyer.glasses) {
        Colour frame = Hex(0x3A3440);
        for (double side : {-1.0, 1.0}) {
            double ex = cx + side * eyeDx;
            c.Fill(Circle(ex, eyeY, 16), Hex(0xFFFFFF, 0.18));
            c.Fill(Subtract(Circle(ex, eyeY, 17.5), Circle(ex, eyeY, 14)), frame);
            c.Fill(Capsule({ex + side * 17, eyeY - 3}, {cx + side * (rx - 1), eyeY - 7}, 3.5), frame);
        }
        c.Fill(Capsule({cx - eyeDx + 16, eyeY - 3}, {cx + eyeDx - 16, eyeY - 3}, 3.5), frame);
    }

    // Nose.
    c.Fill(Ellipse(cx, 131, 6.5, 4.5), Darker(skin, 0.9));

    // Mouth: a gentle line, a wide smile, or wide open.
    Colour lips = Hex(0x7A3B33);
    if (expression == NEUTRAL) {
        c.Fill(Arc(cx, 118, 34, 72, 108, 5.5), lips);
    } else if (expression == HAPPY) {
        c.Fill(Arc(cx, 128, 24, 25, 155, 6), lips);
    } else {
        Shape mouth = Intersect(Circle(cx, 146, 22), Rect(cx - 23, 146, cx + 23, 170));
        c.Fill(mouth, Hex(0x6B2430));
        c.Fill(Intersect(mouth, Circle(cx, 172, 13)), Hex(0xF07C86));
        c.Fill(Intersect(mouth, Rect(cx - 23, 146, cx + 23, 152)), WHITE);
    }
    // The mustache falls over the upper lip.
    if (buyer.style == Hair::Beard)
        for (double side : {-1.0, 1.0}) c.Fill(Ellipse(cx + side * 12, 141, 15, 6.5), Darker(hair, 0.92));
    return c;
}

}  // namespace
}  // namespace picture

bool GeneratePictures(const std::string& resourcesDir, std::string& error) {
    using namespace picture;
    const std::filesystem::path ui = std::filesystem::path(resourcesDir) / "UI";
    const std::filesystem::path characters = std::filesystem::path(resourcesDir) / "UI-characters";
    if (!WritePng(ui / "coin.png", Coin(), error) || !WritePng(ui / "star.png", StarPicture(), error) ||
        !WritePng(ui / "button.png", Button(), error) || !WritePng(ui / "panel.png", Panel(), error) ||
        !WritePng(ui / "bar.png", Bar(), error) || !WritePng(ui / "tile.png", Tile(), error) ||
        !WritePng(ui / "circle.png", CircleButton(), error) || !WritePng(ui / "rays.png", Rays(), error) ||
        !WritePng(ui / "glow.png", Glow(), error))
        return false;
    const std::pair<const char*, Shape> icons[] = {
        {"icon_left", Chevron(64, -1)},
        {"icon_right", Chevron(64, 1)},
        {"icon_back", BackArrow()},
        {"icon_settings", Gear()},
        {"icon_next", DoubleChevron()},
        {"icon_video", VideoCamera()},
        {"icon_lock", Padlock()},
        {"icon_ammo", Bullet()},
        {"icon_sound", Speaker()},
        {"icon_music", MusicNote()},
        {"icon_vibration", Vibrating()},
        {"icon_offline", NoSignal()},
        {"icon_close", Cross()},
    };
    for (const auto& [name, shape] : icons)
        if (!WritePng(ui / (std::string(name) + ".png"), Icon(shape), error)) return false;
    for (int i = 0; i < 6; ++i) {
        std::string prefix = std::to_string(i) + "-";
        if (!WritePng(characters / (prefix + "Bubble.png"), Bubble(i), error)) return false;
        for (int expression = 0; expression < 3; ++expression)
            if (!WritePng(characters / (prefix + "chara" + std::to_string(expression + 1) + ".png"),
                    Character(BUYERS[i], expression), error))
                return false;
    }
    return true;
}

}  // namespace contentgen
