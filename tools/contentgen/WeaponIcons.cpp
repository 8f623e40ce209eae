/*
 * Draws the weapon icons from code and writes them as PNG files. An icon is a list of shapes, each
 * a signed distance function with a colour. Render asks Coverage how much of a pixel a shape
 * fills, lays a dark outline under the whole icon and then paints the fills in list order.
 * GenerateWeaponIcons runs this for every entry in the ICONS table, from which WeaponIconNames
 * also takes its names.
 */
#include "WeaponIcons.h"

#include "Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

namespace {

// The shapes are placed in absolute pixels for this canvas, so another size would crop the
// drawings or leave a margin, not scale them.
constexpr int SIZE = 128;
constexpr float OUTLINE = 2.5f;  // pixels of dark rim around every shape
// Four per axis makes 16 samples, so edge coverage moves in steps of 1/16.
constexpr int SUPERSAMPLE = 4;  // per axis, on edge pixels only

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb INK{28, 30, 36};
constexpr Rgb STEEL{156, 164, 174};
constexpr Rgb STEEL_D{100, 107, 118};
constexpr Rgb DARK{56, 60, 68};
constexpr Rgb WOOD{168, 110, 60};
constexpr Rgb WOOD_D{124, 78, 42};
constexpr Rgb RED{210, 66, 54};
constexpr Rgb ORANGE{238, 142, 40};
constexpr Rgb YELLOW{246, 198, 50};
constexpr Rgb OLIVE{104, 128, 60};
constexpr Rgb OLIVE_D{72, 92, 42};
constexpr Rgb BRASS{214, 172, 62};
constexpr Rgb CYAN{76, 214, 242};
constexpr Rgb PURPLE{150, 92, 222};
constexpr Rgb GRIP{78, 64, 58};
constexpr Rgb LEATHER{136, 92, 62};
constexpr Rgb WHITE{236, 240, 246};
constexpr Rgb FLAME{255, 116, 32};

struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }

// A filled shape: its signed distance in pixels (negative inside) and its colour.
struct Shape {
    // The builders below capture their arguments by value, so the function stays valid after the
    // builder has returned.
    std::function<float(V2)> distance;
    Rgb color;
};

constexpr float PI = 3.14159265358979f;

// Box of full size w x h centred on (cx, cy), turned by `angle` degrees (clockwise on screen),
// corners rounded by `round`.
Shape Box(float cx, float cy, float w, float h, float angle, Rgb color, float round = 0.0f) {
    // The point is turned into the box's own frame rather than the box being turned, so the
    // distance is measured against an upright box.
    float c = std::cos(angle * PI / 180.0f), s = std::sin(angle * PI / 180.0f);
    // The core box shrinks by the radius and the distance is later reduced by the same amount,
    // which keeps the full size. The radius should not exceed half the shorter side, or a half
    // size turns negative. At exactly half, as with 64 x 16 and radius 8, the ends become
    // semicircles.
    float hx = w * 0.5f - round, hy = h * 0.5f - round;
    return {[=](V2 p) {
                V2 d = p - V2{cx, cy};
                V2 q{std::fabs(d.x * c + d.y * s) - hx, std::fabs(-d.x * s + d.y * c) - hy};
                V2 out{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
                // The first term counts outside the core box and the second inside it. At the
                // centre of a 48 x 14 box with radius 2 they give 0 and -5, and the result is -7,
                // half the height.
                return Len(out) + std::min(std::max(q.x, q.y), 0.0f) - round;
            },
        color};
}

Shape Circle(float cx, float cy, float r, Rgb color) {
    return {[=](V2 p) { return Len(p - V2{cx, cy}) - r; }, color};
}

// A stroke of width `thick` from (x1, y1) to (x2, y2) with round ends.
Shape Line(float x1, float y1, float x2, float y2, float thick, Rgb color) {
    return {[=](V2 p) {
                V2 a{x1, y1}, ab = V2{x2, y2} - a, ap = p - a;
                // Projects the point onto the segment and clamps to its ends, which is what rounds
                // them. The small floor avoids a division by zero, so a stroke of no length
                // becomes a dot.
                float t = std::clamp(Dot(ap, ab) / std::max(Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
                return Len(ap - ab * t) - thick * 0.5f;
            },
        color};
}

// A circular stroke from angle a0 to a1 (degrees, clockwise from +x on screen).
Shape Arc(float cx, float cy, float r, float a0, float a1, float thick, Rgb color) {
    return {
        [=](V2 p) {
            V2 d = p - V2{cx, cy};
            // atan2 returns -180 to 180, and the loop below lifts the angle to a0 or above. An arc
            // from 180 to 330 thus sees -90 as 270. Angles are never lowered, so a0 should not be
            // below -180.
            float a = std::atan2(d.y, d.x) * 180.0f / PI;
            while (a < a0) a += 360.0f;
            if (a <= a1) return std::fabs(Len(d) - r) - thick * 0.5f;
            auto end = [&](float deg) { return Len(d - V2{r * std::cos(deg * PI / 180.0f), r * std::sin(deg * PI / 180.0f)}); };
            // Outside the sweep the nearest part of the stroke is one of its two end points, which
            // gives round caps.
            return std::min(end(a0), end(a1)) - thick * 0.5f;
        },
        color};
}

// Any simple polygon (points in order).
Shape Poly(std::vector<V2> pts, Rgb color) {
    return {[pts](V2 p) {
                // Distances stay squared through the loop, with one root at the end. The list must
                // not be empty, as its first point is read here.
                float d = Dot(p - pts[0], p - pts[0]);
                float sign = 1.0f;
                // `j` trails `i` by one and starts at the last point, so the closing edge is
                // covered without repeating a point.
                for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
                    V2 e = pts[j] - pts[i], w = p - pts[i];
                    V2 b = w - e * std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-6f), 0.0f, 1.0f);
                    d = std::min(d, Dot(b, b));
                    bool c1 = p.y >= pts[i].y, c2 = p.y<pts[j].y, c3 = e.x * w.y> e.y * w.x;
                    // Flips the sign whenever a horizontal ray from the point crosses this edge.
                    // An odd number of crossings means inside, so the points may run in either
                    // direction.
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
                }
                return sign * std::sqrt(d);
            },
        color};
}

using Icon = std::vector<Shape>;

// The icons. Weapons point to the right; the canvas is 128 x 128 with y going down.
Icon Riffle() {
    // Shapes are painted in list order, later ones on top. The stock comes first so that the
    // receiver covers its front edge.
    return {Poly({{10, 56}, {36, 52}, {38, 66}, {14, 76}, {10, 74}}, WOOD), Box(60, 58, 48, 14, 0, DARK, 2),
        Poly({{50, 64}, {62, 64}, {66, 88}, {56, 90}}, DARK), Poly({{40, 64}, {48, 64}, {46, 80}, {38, 80}}, WOOD_D),
        Box(94, 57, 28, 10, 0, WOOD, 2), Box(112, 57, 16, 4, 0, STEEL_D), Box(64, 48, 14, 5, 0, STEEL_D, 1),
        Box(120, 57, 4, 7, 0, DARK, 1)};
}

Icon MachineGun() {
    return {Poly({{8, 54}, {30, 52}, {30, 68}, {10, 74}}, DARK), Box(52, 58, 46, 18, 0, OLIVE, 2), Box(96, 58, 42, 6, 0, STEEL_D),
        Box(86, 58, 16, 12, 0, DARK, 3), Box(120, 58, 6, 10, 0, DARK, 1), Poly({{40, 67}, {50, 67}, {48, 86}, {38, 86}}, GRIP),
        Box(62, 78, 16, 20, 0, OLIVE_D, 2), Line(96, 64, 88, 88, 3, STEEL_D), Line(96, 64, 104, 88, 3, STEEL_D),
        Box(56, 47, 18, 5, 0, DARK, 1)};
}

Icon RotaryMachineGun() {
    // The three barrels are 5 pixels thick and 8 apart, which leaves gaps of 3. The two dark bands
    // come after them in the list so that they cross over them.
    return {Box(30, 60, 34, 30, 0, DARK, 4), Poly({{20, 74}, {32, 74}, {28, 96}, {16, 96}}, GRIP),
        Box(52, 60, 12, 26, 0, STEEL_D, 2), Box(84, 52, 56, 5, 0, STEEL), Box(84, 60, 56, 5, 0, STEEL),
        Box(84, 68, 56, 5, 0, STEEL), Box(78, 60, 6, 24, 0, DARK, 1), Box(106, 60, 6, 24, 0, DARK, 1),
        Line(22, 46, 44, 46, 5, ORANGE)};
}

Icon SilencedPistol() {
    // With y going down, the arc from 10 to 170 degrees is the lower half of the ring, so it hangs
    // under the body as a trigger guard.
    return {Box(48, 52, 50, 14, 0, DARK, 3), Box(96, 52, 46, 10, 0, STEEL_D, 4),
        Poly({{26, 56}, {44, 56}, {40, 90}, {22, 88}}, GRIP), Arc(50, 62, 8, 10, 170, 3, DARK), Box(62, 44, 6, 4, 0, STEEL, 1)};
}

Icon SniperRiffle() {
    return {Poly({{6, 58}, {34, 56}, {36, 70}, {10, 78}, {6, 76}}, OLIVE_D), Box(56, 62, 44, 10, 0, OLIVE, 2),
        Box(100, 61, 46, 4, 0, STEEL_D), Box(60, 48, 34, 9, 0, DARK, 4), Box(42, 48, 6, 12, 0, DARK, 1),
        Box(78, 48, 6, 12, 0, DARK, 1), Poly({{38, 66}, {46, 66}, {44, 82}, {36, 82}}, OLIVE_D), Line(98, 66, 92, 84, 2.5f, DARK),
        Line(98, 66, 104, 84, 2.5f, DARK)};
}

Icon FlameThrowerIcon() {
    return {Box(46, 62, 44, 16, 0, RED, 6), Box(82, 60, 36, 7, 0, STEEL_D),
        Poly({{98, 54}, {108, 50}, {108, 70}, {98, 66}}, DARK), Poly({{36, 70}, {46, 70}, {44, 90}, {34, 90}}, GRIP),
        Line(30, 56, 20, 40, 4, DARK), Circle(20, 38, 7, YELLOW),
        Poly({{110, 54}, {124, 48}, {120, 58}, {126, 62}, {118, 66}, {124, 74}, {110, 66}}, FLAME)};
}

Icon CanonIcon() {
    // The muzzle band is turned by -15 degrees to match the barrel, whose top edge climbs 20
    // pixels over 74.
    return {Circle(44, 82, 16, WOOD_D), Circle(44, 82, 5, STEEL_D), Poly({{26, 58}, {100, 38}, {106, 54}, {30, 78}}, DARK),
        Box(104, 45, 8, 20, -15, STEEL_D, 2), Circle(24, 68, 10, DARK), Box(70, 90, 52, 6, 0, WOOD), Circle(90, 82, 12, WOOD_D),
        Circle(90, 82, 4, STEEL_D)};
}

Icon CrossBowIcon() {
    // The white string joins the tips of the arc, which fall at about (94.5, 38.5) and (94.5,
    // 89.5). A change to the arc's centre, radius or angles means moving the string as well.
    return {Box(60, 64, 80, 10, 0, WOOD, 3), Poly({{20, 60}, {32, 60}, {30, 82}, {16, 80}}, WOOD_D),
        Arc(120, 64, 36, 135, 225, 6, DARK), Line(94, 39, 94, 89, 1.5f, WHITE), Line(40, 56, 116, 56, 3, STEEL),
        Poly({{114, 51}, {124, 56}, {114, 61}}, STEEL_D)};
}

Icon PistolIcon() {
    return {Box(58, 50, 58, 16, 0, STEEL_D, 3), Box(86, 50, 14, 8, 0, DARK, 1),
        Poly({{34, 56}, {52, 56}, {46, 92}, {28, 90}}, DARK), Arc(56, 62, 8, 10, 170, 3, DARK), Box(78, 40, 5, 4, 0, DARK),
        Line(38, 44, 74, 44, 2, STEEL)};
}

Icon RaygunIcon() {
    return {Box(50, 54, 46, 22, 0, PURPLE, 10), Box(84, 54, 26, 8, 0, STEEL, 3), Circle(98, 54, 8, CYAN),
        Box(66, 54, 4, 26, 0, STEEL_D, 2), Box(74, 54, 4, 22, 0, STEEL_D, 2),
        Poly({{32, 62}, {48, 62}, {42, 92}, {26, 90}}, DARK), Circle(44, 50, 5, CYAN)};
}

Icon EnergyGunIcon() {
    return {Box(56, 60, 64, 20, 0, STEEL_D, 6), Box(100, 60, 24, 10, 0, DARK, 3), Box(64, 60, 30, 10, 0, CYAN, 4),
        Circle(114, 60, 6, CYAN), Poly({{30, 68}, {44, 68}, {40, 94}, {24, 92}}, DARK),
        Poly({{18, 56}, {26, 52}, {26, 68}, {18, 72}}, DARK)};
}

Icon BowIcon() {
    // The arc ends near (47, 21) and (47, 107), where the two halves of the string start; they
    // meet at the arrow's tail at (30, 64).
    return {Arc(22, 64, 50, -60, 60, 7, WOOD), Box(47, 64, 8, 18, 0, LEATHER, 2), Line(47, 21, 30, 64, 1.5f, WHITE),
        Line(47, 107, 30, 64, 1.5f, WHITE), Line(30, 64, 112, 64, 3, WOOD_D), Poly({{108, 58}, {122, 64}, {108, 70}}, STEEL),
        Poly({{28, 58}, {36, 64}, {28, 70}, {22, 70}, {28, 64}, {22, 58}}, RED)};
}

Icon HammerIcon() {
    // The handle rises at about 51 degrees, so a head turned by 39 sits square across it.
    return {Line(24, 104, 78, 36, 9, WOOD), Line(24, 104, 40, 84, 10, GRIP), Box(82, 32, 40, 18, 39, STEEL_D, 2),
        Box(96, 44, 12, 20, 39, STEEL, 2)};
}

Icon SledgeHammerIcon() {
    return {Line(18, 110, 80, 40, 8, WOOD), Line(18, 110, 34, 92, 9, GRIP), Box(84, 36, 50, 28, 42, DARK, 3),
        Box(100, 50, 14, 30, 42, STEEL_D, 2)};
}

Icon BatIcon() {
    return {Poly({{18, 108}, {24, 114}, {104, 30}, {112, 18}, {100, 12}, {90, 22}}, WOOD), Line(18, 108, 34, 92, 7, GRIP),
        Circle(16, 110, 5, GRIP)};
}

Icon CrowbarIcon() {
    return {Line(28, 104, 96, 28, 7, RED), Arc(104, 36, 10, 180, 330, 7, RED), Arc(28, 96, 8, 40, 170, 7, RED)};
}

Icon GlassBreakerIcon() {
    return {Box(44, 84, 16, 52, 40, ORANGE, 5), Line(56, 70, 74, 50, 8, DARK),
        Poly({{70, 38}, {96, 40}, {100, 52}, {80, 62}, {72, 54}}, RED), Poly({{96, 40}, {112, 34}, {106, 48}, {100, 52}}, STEEL),
        Line(20, 106, 30, 96, 4, DARK)};
}

Icon ScrewdriverIcon() {
    return {Box(38, 88, 22, 46, 45, YELLOW, 8), Line(30, 96, 46, 80, 3, ORANGE), Line(56, 70, 104, 22, 6, STEEL),
        Poly({{100, 20}, {112, 12}, {110, 18}, {106, 24}}, STEEL_D)};
}

Icon KatanaIcon() {
    return {Poly({{42, 84}, {108, 16}, {116, 12}, {112, 22}, {48, 90}}, STEEL), Line(44, 84, 108, 18, 1.5f, WHITE),
        Box(42, 88, 26, 6, -45, BRASS, 2), Line(40, 90, 14, 116, 8, DARK), Line(20, 110, 26, 104, 8, RED)};
}

Icon ChainsawIcon() {
    return {Box(38, 66, 40, 30, 0, ORANGE, 6), Box(84, 66, 64, 16, 0, STEEL, 8), Box(84, 66, 50, 6, 0, STEEL_D, 3),
        Arc(38, 52, 14, 180, 360, 5, DARK), Box(24, 80, 14, 10, 0, DARK, 3), Circle(48, 64, 5, DARK)};
}

Icon GrenadeIcon() {
    return {Circle(64, 74, 32, OLIVE), Box(64, 74, 56, 4, 0, OLIVE_D), Box(64, 74, 4, 56, 0, OLIVE_D),
        Box(64, 38, 18, 12, 0, STEEL_D, 2), Arc(86, 38, 12, 180, 300, 4, STEEL), Line(72, 34, 98, 58, 5, DARK)};
}

Icon ThrowingKnifeIcon() {
    return {Poly({{50, 78}, {104, 24}, {112, 16}, {108, 28}, {56, 84}}, STEEL), Box(50, 82, 22, 5, -45, DARK, 2),
        Line(46, 86, 24, 108, 7, LEATHER), Circle(22, 110, 6, DARK)};
}

Icon AxeIcon() {
    // The white stroke follows the blade polygon's edge from (98, 16) to (116, 30), so moving
    // those corners means moving it too.
    return {Line(28, 108, 88, 30, 8, WOOD), Poly({{76, 30}, {98, 16}, {116, 30}, {106, 56}, {88, 48}}, STEEL),
        Line(98, 16, 116, 30, 3, WHITE), Line(28, 108, 40, 92, 9, GRIP)};
}

struct NamedIcon {
    // Used as the PNG's file name without the extension and as the name returned by
    // WeaponIconNames.
    const char* name;
    Icon (*draw)();
};

// The size must match the number of entries: with too few, the rest would hold null pointers,
// which the loops below would use.
const std::array<NamedIcon, 23> ICONS{{
    {"riffle", Riffle},
    {"bat", BatIcon},
    {"machinegun", MachineGun},
    {"canon", CanonIcon},
    {"flamethrower", FlameThrowerIcon},
    {"katana", KatanaIcon},
    {"crossBow", CrossBowIcon},
    {"hammer", HammerIcon},
    {"grenade", GrenadeIcon},
    {"rotary_machinegun", RotaryMachineGun},
    {"glassbreaker", GlassBreakerIcon},
    {"screwdriver", ScrewdriverIcon},
    {"pistol", PistolIcon},
    {"throwingknife", ThrowingKnifeIcon},
    {"raygun", RaygunIcon},
    {"energygun", EnergyGunIcon},
    {"bow", BowIcon},
    {"silencedpistol", SilencedPistol},
    {"sledgehammer", SledgeHammerIcon},
    {"chainsaw", ChainsawIcon},
    {"axe", AxeIcon},
    {"sniperriffle", SniperRiffle},
    {"crowbar", CrowbarIcon},
}};

// Coverage of one pixel by the shape grown by `grow` pixels: exact inside and outside, sampled
// on the edge.
float Coverage(const Shape& s, int px, int py, float grow) {
    // Subtracting moves the edge outwards, so the same shape serves for both the outline and the
    // fill.
    float centre = s.distance(V2{px + 0.5f, py + 0.5f}) - grow;
    // Half a pixel's diagonal is about 0.71, so beyond 0.75 from the edge the pixel lies wholly on
    // one side and needs no sampling.
    if (centre <= -0.75f) return 1.0f;
    if (centre >= 0.75f) return 0.0f;
    int inside = 0;
    for (int j = 0; j < SUPERSAMPLE; ++j)
        for (int i = 0; i < SUPERSAMPLE; ++i) {
            // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and
            // 0.875.
            V2 p{px + (i + 0.5f) / SUPERSAMPLE, py + (j + 0.5f) / SUPERSAMPLE};
            if (s.distance(p) - grow <= 0.0f) ++inside;
        }
    return static_cast<float>(inside) / (SUPERSAMPLE * SUPERSAMPLE);
}

// Premultiplied RGBA in 0..1, composited front over back.
struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
    // Lays a colour over what is already there. Full red at alpha 0.5 on an empty pixel gives r
    // and a of 0.5; a second time gives 0.75 for both.
    void Over(Rgb c, float alpha) {
        r = c.r / 255.0f * alpha + r * (1 - alpha);
        g = c.g / 255.0f * alpha + g * (1 - alpha);
        b = c.b / 255.0f * alpha + b * (1 - alpha);
        a = alpha + a * (1 - alpha);
    }
};

std::vector<uint8_t> Render(const Icon& icon) {
    std::vector<Pixel> canvas(SIZE * SIZE);
    // The outline first, under every fill, so touching parts read as one silhouette.
    for (const Shape& s : icon)
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (float c = Coverage(s, x, y, OUTLINE); c > 0) canvas[y * SIZE + x].Over(INK, c);
    // A separate pass after the outlines: with both in one loop, the rim of a later shape would be
    // drawn across earlier fills.
    for (const Shape& s : icon)
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (float c = Coverage(s, x, y, 0.0f); c > 0) canvas[y * SIZE + x].Over(s.color, c);
    std::vector<uint8_t> rgba(SIZE * SIZE * 4);
    for (size_t i = 0; i < canvas.size(); ++i) {
        const Pixel& p = canvas[i];
        auto channel = [&](float premultiplied) {
            // PNG stores colour that is not multiplied by alpha, so it is divided out here: 0.75
            // at alpha 0.75 becomes 255. An untouched pixel has alpha 0 and stays black and
            // transparent.
            float straight = p.a > 0 ? premultiplied / p.a : 0.0f;
            return static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
        };
        rgba[i * 4 + 0] = channel(p.r);
        rgba[i * 4 + 1] = channel(p.g);
        rgba[i * 4 + 2] = channel(p.b);
        rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255.0f));
    }
    return rgba;
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    return contentgen::png::Encode(width, height, rgba);
}

// Follows the order of the ICONS table.
std::vector<std::string> WeaponIconNames() {
    std::vector<std::string> names;
    for (const NamedIcon& icon : ICONS) names.emplace_back(icon.name);
    return names;
}

// Creates the folder if needed and overwrites existing icons. The first failure ends the run with
// the path in `error`, and icons written before it stay in place.
bool GenerateWeaponIcons(const std::string& resourcesDir, std::string& error) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(resourcesDir) / "Weapons" / "Icons";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": cannot create the folder: " + ec.message();
        return false;
    }
    for (const NamedIcon& icon : ICONS) {
        fs::path file = folder / (std::string(icon.name) + ".png");
        std::vector<uint8_t> png = EncodePng(SIZE, SIZE, Render(icon.draw()));
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closing before the test flushes buffered bytes, so a write that fails late, such as on a
        // full disk, is reported too.
        out.close();
        if (!out) {
            error = file.string() + ": cannot write the icon";
            return false;
        }
    }
    return true;
}
