/*
 * Models twenty cars from a table of measurements and writes them as mesh files, JSON templates
 * and materials. A CarBuilder works out the main lines of one table row when constructed, then
 * Build fills a single Car value with nodes, meshes and components and hands it over. Places are
 * kept in car space until NodeJson makes them relative to the parent. The two public functions
 * each build the whole fleet anew and write different halves of the output, so both must run after
 * a change to the table or the shapes, or templates and meshes stop matching.
 */
#include "Cars.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Geometry.h"
#include "Glb.h"

namespace contentgen {
namespace {

using Json = nlohmann::ordered_json;
constexpr float kPi = 3.14159265f;
const std::string kMeshRoot = "Vehicules/Cars/Meshes/";
const std::string kMatRoot = "Vehicules/Cars/Materials/";

// Part kinds as the game numbers them.
enum PartType {
    // These numbers are written into the templates as partType, so changing one changes what
    // existing data means. AddMesh takes -1 for an object that is no part at all.
    Body = 0,
    Door = 1,
    FrontGlass = 2,
    BackGlass = 3,
    SideGlass = 4,
    SmallGlass = 5,
    Hood = 6,
    Roof = 7,
    Trunk = 8,
    BumperFront = 10,
    BumperBack = 11,
    SidePanel = 12,
    Other = 13,
    Mirror = 17,
    Wing = 18
};

// How the body ends behind the cabin.
enum class Rear { Deck, Hatch, Bed, Box };
// What rides on the roof.
enum class Topper { None, Taxi, Police, Beacon, Rack };

// One row of the table. Lengths are in car space: x to the right, y up from the ground, z towards
// the nose, with the origin on the ground under the car's middle. The fields are filled by
// position, so a new one must be added at the same place in every row.
struct CarDesign {
    // The builder also compares this text with "bus", "small truck" and "ambulance" to override
    // hit points, so renaming such a row changes its strength as well as its label.
    const char* kind;  // for the reader of this table
    int price;
    const char* paint;  // material name
    const char* paintHex;
    Rear rear;
    Topper topper;
    float length, width, roofY, beltY, noseY, sillY;
    // axleShift moves both axles together, towards the nose when positive; the wheelbase stays the
    // same.
    float wheelR, wheelW, wheelbase, axleShift;
    // Runs along z, laid end to end from the nose backwards: hood, windscreen slope, roof, rear
    // pane slope. rgRun counts only for Rear::Deck, because the other rears fix the foot of the
    // pane themselves.
    float hoodLen, wsRun, roofLen, rgRun;
    float cabinInset;
    int doors;  // per side
    // Layout may shorten the front door on cars with a bed or a box, and rearDoorLen is read only
    // when doors is 2.
    float frontDoorLen, rearDoorLen;
    float boxTopY;  // Box: height of the cargo box
    const char* doorPaint;  // null: the body's paint
    const char* bumperMat;  // null: the body's paint
    bool customTyre;  // carries a CustomCarValue
};

// Rising prices, all multiples of 60 (a car's price is also what its coins are worth).
const CarDesign kCars[] = {
    // kind        price  paint          hex        rear         topper           L     W     roof  belt  nose  sill  wR    wW    base  shift hood  ws    roof  rg    inset doors fd    rd   box   door     bumper  custom
    // The first car: a three-door hatch with a long sloping tailgate, unlike the upright city car and the long-roofed estate.
    {"hatchback", 60, "Red", "#D8362B", Rear::Hatch, Topper::None, 3.85, 1.76, 1.40, 0.94, 0.78, 0.30, 0.31, 0.21, 2.45, 0.00,
        0.72, 0.72, 0.95, 0.00, 0.15, 1, 1.20, 0.00, 0.0, nullptr, "Trim", false},
    {"saloon", 300, "Blue", "#2F6FD0", Rear::Deck, Topper::None, 4.50, 1.80, 1.45, 0.95, 0.78, 0.30, 0.32, 0.21, 2.70, 0.05, 1.05,
        0.65, 1.20, 0.60, 0.15, 2, 1.08, 0.90, 0.0, nullptr, nullptr, false},
    {"city car", 600, "Mint", "#5CC9A7", Rear::Hatch, Topper::None, 3.30, 1.60, 1.52, 0.95, 0.78, 0.28, 0.28, 0.18, 2.20, 0.00,
        0.55, 0.60, 1.35, 0.00, 0.13, 1, 1.10, 0.00, 0.0, nullptr, "Trim", false},
    {"coupe", 900, "Yellow", "#F2C230", Rear::Deck, Topper::None, 4.40, 1.80, 1.32, 0.90, 0.74, 0.28, 0.32, 0.22, 2.65, 0.00,
        1.20, 0.75, 0.85, 0.75, 0.17, 1, 1.30, 0.00, 0.0, nullptr, nullptr, false},
    {"estate", 1200, "Forest", "#2E6B45", Rear::Hatch, Topper::None, 4.70, 1.82, 1.50, 0.96, 0.78, 0.30, 0.32, 0.21, 2.80, 0.00,
        1.00, 0.65, 2.15, 0.00, 0.15, 2, 1.08, 0.92, 0.0, nullptr, nullptr, false},
    {"taxi", 1800, "TaxiYellow", "#F5B800", Rear::Deck, Topper::Taxi, 4.60, 1.78, 1.56, 1.00, 0.86, 0.32, 0.32, 0.21, 2.80, 0.00,
        0.95, 0.55, 1.55, 0.45, 0.12, 2, 1.05, 0.95, 0.0, nullptr, "Trim", false},
    {"pick-up", 2400, "Orange", "#E8772E", Rear::Bed, Topper::None, 5.00, 1.86, 1.72, 1.05, 0.92, 0.40, 0.37, 0.25, 3.05, 0.00,
        1.15, 0.60, 1.15, 0.00, 0.14, 1, 1.25, 0.00, 0.0, nullptr, "Chrome", true},
    {"police car", 3000, "PoliceWhite", "#F2F2F0", Rear::Deck, Topper::Police, 4.80, 1.88, 1.38, 0.90, 0.72, 0.27, 0.34, 0.25,
        2.90, 0.00, 1.30, 0.72, 0.95, 0.78, 0.17, 2, 1.10, 0.90, 0.0, "PoliceBlack", "Trim", false},
    {"SUV", 3600, "Slate", "#4E6A85", Rear::Hatch, Topper::Rack, 4.60, 1.92, 1.86, 1.14, 1.02, 0.48, 0.40, 0.28, 2.75, 0.00, 1.05,
        0.50, 1.80, 0.00, 0.09, 2, 1.08, 0.95, 0.0, nullptr, "Trim", true},
    {"van", 4800, "White", "#E9ECEF", Rear::Hatch, Topper::None, 5.00, 1.95, 2.05, 1.05, 0.95, 0.38, 0.33, 0.22, 3.10, 0.10, 0.50,
        0.55, 3.55, 0.00, 0.08, 2, 1.00, 1.20, 0.0, nullptr, "Trim", false},
    {"sports car", 6000, "Scarlet", "#E0201B", Rear::Deck, Topper::None, 4.35, 1.90, 1.20, 0.82, 0.64, 0.24, 0.33, 0.26, 2.55,
        -0.05, 1.35, 0.70, 0.70, 0.85, 0.20, 1, 1.25, 0.00, 0.0, nullptr, nullptr, false},
    {"classic", 7200, "Purple", "#6B3FA0", Rear::Deck, Topper::None, 4.90, 1.86, 1.36, 0.92, 0.82, 0.30, 0.33, 0.23, 2.85, 0.00,
        1.45, 0.60, 1.10, 0.55, 0.17, 1, 1.30, 0.00, 0.0, nullptr, "Chrome", false},
    {"limousine", 8400, "Black", "#1E2024", Rear::Deck, Topper::None, 6.00, 1.86, 1.46, 0.95, 0.78, 0.30, 0.33, 0.22, 3.90, 0.05,
        1.15, 0.65, 2.20, 0.65, 0.15, 2, 1.15, 1.30, 0.0, nullptr, "Chrome", false},
    {"small truck", 9600, "Teal", "#1F8A8A", Rear::Box, Topper::None, 5.60, 2.00, 2.00, 1.15, 1.05, 0.45, 0.38, 0.26, 3.40, 0.10,
        0.70, 0.50, 0.85, 0.00, 0.10, 1, 1.05, 0.00, 2.60, nullptr, "Trim", true},
    {"off-roader", 12000, "Olive", "#6E7B3A", Rear::Hatch, Topper::None, 4.30, 1.90, 1.85, 1.12, 1.02, 0.50, 0.40, 0.30, 2.55,
        0.00, 0.95, 0.45, 1.65, 0.00, 0.10, 1, 1.20, 0.00, 0.0, nullptr, "Trim", true},
    {"minibus", 14400, "Cream", "#EFE3C2", Rear::Hatch, Topper::None, 5.40, 1.98, 2.25, 1.10, 1.00, 0.40, 0.34, 0.23, 3.40, 0.10,
        0.45, 0.40, 4.25, 0.00, 0.07, 2, 0.95, 1.25, 0.0, nullptr, "Trim", false},
    {"ambulance", 16800, "White", "#E9ECEF", Rear::Box, Topper::Beacon, 5.80, 2.05, 2.05, 1.10, 1.00, 0.42, 0.36, 0.25, 3.50,
        0.10, 0.70, 0.50, 0.85, 0.00, 0.10, 1, 1.05, 0.00, 2.70, nullptr, "Trim", false},
    {"supercar", 19800, "Lime", "#8BD42A", Rear::Deck, Topper::None, 4.50, 2.00, 1.12, 0.78, 0.58, 0.22, 0.34, 0.30, 2.65, -0.10,
        1.40, 0.80, 0.55, 0.95, 0.22, 1, 1.35, 0.00, 0.0, nullptr, "Trim", false},
    {"bus", 24000, "BusOrange", "#F08A24", Rear::Hatch, Topper::None, 5.90, 2.30, 2.75, 1.30, 1.20, 0.45, 0.50, 0.34, 3.60, 0.20,
        0.25, 0.15, 5.45, 0.00, 0.05, 1, 1.05, 0.00, 0.0, nullptr, "Trim", true},
    {"tow truck", 30000, "Crimson", "#B3202A", Rear::Bed, Topper::Beacon, 5.40, 1.95, 1.90, 1.12, 1.02, 0.45, 0.40, 0.27, 3.30,
        0.00, 1.15, 0.55, 1.10, 0.00, 0.13, 1, 1.25, 0.00, 0.0, nullptr, "Chrome", false},
};

// The rim's share of a wheel's radius.
constexpr float RIM_SHARE = 0.62f;
// Where a flat tyre's tread ends up, in the tyre's own units below its axle: just under the rim,
// so that a flat tyre shows its rim nearly on the ground and a wide flat patch (a line close to
// the tread, as before, only trimmed a sliver off the bottom).
float FlatLine(float wheelRadius) {
    const float rim = wheelRadius * RIM_SHARE;
    // With a wheel radius of 0.5 the rim is 0.31, and 8 % of the remaining 0.19 is 0.0152, so the
    // result is -0.3252. It is negative because it lies below the axle.
    return -(rim + 0.08f * (wheelRadius - rim));
}

// Rounds to three decimals and drops trailing zeros, so 0.2016 gives "0.202" and 1.20 gives "1.2".
// This keeps float noise out of the templates.
std::string Fmt(float v) {
    float r = std::round(v * 1000.0f) / 1000.0f;
    if (r == 0.0f) r = 0.0f;  // no "-0"
    std::ostringstream s;
    s << r;
    return s.str();
}
// Goes through the text form and back, so the stored numbers are already the rounded ones.
Json Vec(const V3& v) { return Json::array({std::stof(Fmt(v.x)), std::stof(Fmt(v.y)), std::stof(Fmt(v.z))}); }

// One object of a car template, with its place in car space (no object but the wheels turns).
struct Node {
    std::string name;
    // NodeJson turns this into a position relative to the parent by plain subtraction, without the
    // parent's rotation. That holds because a turned wheel's children share its place and their
    // offset is zero.
    V3 world;
    V3 rotation;
    Json components = Json::array();
    // Indices into Car::nodes rather than pointers, since that vector grows while the car is
    // built.
    std::vector<size_t> children;
};

struct Car {
    std::vector<Node> nodes;  // 0 is the root
    // A second mesh with the same name would replace the first, so names must be unique within a
    // car. The name is also part of the mesh path in the template.
    std::map<std::string, MeshData> meshes;  // by file name within the car's folder
    std::vector<std::pair<std::string, std::string>> materials;  // paint name, colour
};

// Builds one car and serves for one Build call, since the finished Car is moved out of it. The row
// is held by reference and must outlive the builder; the static table does.
class CarBuilder {
public:
    // Layout runs in the constructor's body, after the defaults of all members are set, including
    // those declared at the end of the class, so its results are not overwritten.
    CarBuilder(const CarDesign& s, int index) : _s(s), _index(index) { Layout(); }

    Car Build();

private:
    const CarDesign& _s;
    int _index;
    Car _car;
    // Stations along z, larger towards the nose, and half widths across the car. Layout sets them
    // once; the const surface functions below only read them, so neighbouring panels agree on
    // where they meet.
    float _hw = 0, _zNose = 0, _zTail = 0, _zWs = 0, _zRoofF = 0, _zRoofB = 0, _zRg = 0, _zCab = 0;
    float _roofHW = 0, _tailLowY = 0, _bedTopY = 0, _zAxF = 0, _zAxB = 0, _archR = 0, _wheelX = 0, _bumperTop = 0;
    std::vector<float> _doorEdges;  // front to back

    void Layout() {
        _hw = _s.width * 0.5f;
        _zNose = _s.length * 0.5f - 0.12f;
        _zTail = -_s.length * 0.5f + 0.12f;
        _zWs = _zNose - _s.hoodLen;
        _zRoofF = _zWs - _s.wsRun;
        _zRoofB = _zRoofF - _s.roofLen;
        _roofHW = _hw - _s.cabinInset;
        _zAxF = _s.wheelbase * 0.5f + _s.axleShift;
        _zAxB = -_s.wheelbase * 0.5f + _s.axleShift;
        // The arch leaves 7 cm around the tyre.
        _archR = _s.wheelR + 0.07f;
        _wheelX = _hw - _s.wheelW * 0.5f - 0.03f;
        _bumperTop = _s.sillY + 0.22f;
        _tailLowY = _s.sillY + 0.30f;
        _bedTopY = _s.beltY - 0.04f;
        if (_s.rear == Rear::Deck)
            _zRg = _zRoofB - _s.rgRun;
        else if (_s.rear == Rear::Hatch)
            _zRg = _zTail;
        else {
            // A bed or box begins at _zCab, 10 cm behind the roof's end. The rear pane's foot lies
            // 2 cm ahead of that wall, so the pane stands nearly upright.
            _zCab = _zRoofB - 0.10f;
            _zRg = _zCab + 0.02f;
        }
        // The front door starts behind the wheel arch or just ahead of the windscreen's foot,
        // whichever is further back. For the hatchback the arch gives 1.225 - 0.38 - 0.05 = 0.795
        // and the windscreen 1.135, so the door starts at 0.795.
        float doorFront = std::min(_zAxF - _archR - 0.05f, _zWs + 0.05f);
        float frontDoor = _s.frontDoorLen;
        if (_s.rear == Rear::Bed || _s.rear == Rear::Box)
            frontDoor = std::min(frontDoor, doorFront - _zCab - 0.04f);  // the cab's door
        _doorEdges = {doorFront, doorFront - frontDoor};
        if (_s.doors == 2) _doorEdges.push_back(_doorEdges.back() - _s.rearDoorLen);
        // What is left between the last door and the rear pane's foot is split into panes of at
        // most 1.1 m. The hatchback's last door ends at -0.405 and the pane's foot is at -1.805: a
        // span of 1.4 gives two panes with one post at -1.105.
        _quarterSpan = std::max(0.0f, _doorEdges.back() - _zRg);
        int cells = std::max(1, static_cast<int>(std::ceil(_quarterSpan / 1.1f)));
        for (int i = 0; i <= cells; ++i)
            _quarterEdges.push_back(Lerpf(_doorEdges.back(), _zRg, static_cast<float>(i) / static_cast<float>(cells)));
        // Spans under 12 cm get no panes of their own; BuildDoorsAndSides uses the same limit and
        // lets the last door's window cover them.
        if (_quarterSpan >= 0.12f)
            for (int i = 1; i < cells; ++i) _quarterPosts.push_back(_quarterEdges[static_cast<size_t>(i)]);
    }

    // --- The body's surfaces -------------------------------------------------------------------
    float HalfW(float z) const {
        // Half the body's width at z. It narrows by up to 8 cm over the last 45 cm to the nose and
        // by 3.5 cm over the last 30 cm to the tail. Squaring makes the taper start without a
        // crease: halfway to the nose it is only 2 cm.
        float w = _hw;
        float front = (z - (_zNose - 0.45f)) / 0.45f;
        if (front > 0) w -= 0.08f * front * front;
        float back = ((_zTail + 0.3f) - z) / 0.3f;
        if (back > 0) w -= 0.035f * back * back;
        return w;
    }
    float TopY(float z) const {
        // Height of the body's upper edge. The hood falls from belt to nose along a curve that
        // starts flat: halfway along, the saloon has dropped 0.17 * 0.354, or 6 cm of its 17.
        if (z >= _zWs) {
            float t = std::clamp((z - _zWs) / (_zNose - _zWs), 0.0f, 1.0f);
            return _s.beltY + (_s.noseY - _s.beltY) * std::pow(t, 1.5f);
        }
        // From here on the top line jumps at _zCab instead of sloping, which is why SideKnots puts
        // extra columns close to that place.
        if (_s.rear == Rear::Bed && z < _zCab) return _bedTopY;
        if (_s.rear == Rear::Box && z < _zCab) return _s.boxTopY;
        return _s.beltY;
    }
    float BottomY(float z) const {
        // Lower edge of the side: the sill, raised to a half circle over each axle. Above the
        // saloon's axle it reaches 0.32 + 0.39 = 0.71.
        float y = _s.sillY;
        for (float axle : {_zAxF, _zAxB}) {
            float dz = z - axle;
            if (std::fabs(dz) < _archR) y = std::max(y, _s.wheelR + std::sqrt(_archR * _archR - dz * dz));
        }
        // Leaves the panel at least 6 cm high even where an arch comes close to the top line, so
        // bottom and top never cross.
        return std::min(y, TopY(z) - 0.06f);
    }
    float SideX(float z, float y) const {
        // Bulges the side outwards by up to 3 cm halfway between sill and belt. Outside that range
        // t is clamped and the sine is practically zero, so the sides of a cargo box rise
        // straight.
        float t = std::clamp((y - _s.sillY) / (_s.beltY - _s.sillY), 0.0f, 1.0f);
        return HalfW(z) + 0.03f * std::sin(kPi * t);
    }
    // The side of the cabin: x of the glass plane at a height.
    float GlassX(float y) const {
        // The glass leans inwards from 1 cm inside the body at the belt to _roofHW at the roof.
        // Pillars and panes both take their x from here, which keeps them in one plane.
        float t = std::clamp((y - _s.beltY) / (_s.roofY - _s.beltY), 0.0f, 1.0f);
        return Lerpf(_hw - 0.01f, _roofHW, t);
    }
    // The cabin's side outline in (z, y), front to back.
    std::vector<std::pair<float, float>> Greenhouse() const {
        // The closing edge along the belt is implied from the last point back to the first, as
        // Cell treats the outline as a closed polygon.
        return {{_zWs, _s.beltY}, {_zRoofF, _s.roofY}, {_zRoofB, _s.roofY}, {_zRg, _s.beltY}};
    }
    float GreenTop(float z) const {
        if (z > _zRoofF) return Lerpf(_s.roofY, _s.beltY, std::clamp((z - _zRoofF) / (_zWs - _zRoofF), 0.0f, 1.0f));
        // The lower limit keeps the divisor above zero when the rear pane is upright or leans
        // outwards.
        if (z < _zRoofB)
            return Lerpf(_s.roofY, _s.beltY, std::clamp((_zRoofB - z) / std::max(0.01f, _zRoofB - _zRg), 0.0f, 1.0f));
        return _s.roofY;
    }

    // Column positions for a side panel between z0 < z1: even steps, plus the wheel arches' own
    // points so that every arch comes out round, plus both sides of a step in the top line.
    std::vector<float> SideKnots(float z0, float z1) const {
        // Gives the columns as fractions of the span, from 0 at z0 to 1 at z1, sorted and without
        // near repeats. Needs z0 < z1.
        std::vector<float> z;
        int n = std::max(4, static_cast<int>(std::ceil((z1 - z0) / 0.05f)));
        for (int i = 0; i <= n; ++i) z.push_back(z0 + (z1 - z0) * static_cast<float>(i) / static_cast<float>(n));
        // Seventeen points per arch, evenly spaced in angle, so they crowd together where the
        // curve is steepest. The two end points are drawn in by a factor of 0.999 to fall just
        // inside the arch, where BottomY already lifts the edge.
        for (float axle : {_zAxF, _zAxB})
            for (int k = 0; k <= 16; ++k)
                z.push_back(axle +
                    _archR * std::cos(kPi * static_cast<float>(k) / 16.0f) * (k == 0 ? 0.999f : (k == 16 ? 0.999f : 1.0f)));
        if (_s.rear == Rear::Bed || _s.rear == Rear::Box) {
            z.push_back(_zCab - 0.003f);
            z.push_back(_zCab + 0.003f);
        }
        std::sort(z.begin(), z.end());
        std::vector<float> out;
        for (float v : z) {
            if (v < z0 || v > z1) continue;
            // Columns closer than 6 mm are merged to avoid sliver triangles.
            if (!out.empty() && v - out.back() < 0.006f) continue;
            out.push_back(v);
        }
        // The last even step can be merged away or round to just past z1. The end is then put
        // back, by moving the last column if it is within 6 mm and by adding one otherwise, so the
        // panel always reaches z1. The list cannot be empty here, because its first step is
        // exactly z0.
        if (out.back() < z1 - 1e-4f) {
            if (z1 - out.back() < 0.006f)
                out.back() = z1;
            else
                out.push_back(z1);
        }
        out.front() = z0;
        for (float& v : out) v = (v - z0) / (z1 - z0);
        return out;
    }

    // The body's side between two z, used for wings, doors and side panels alike. A sign of -1
    // gives the left side and 1 the right. Rows are spread between BottomY and TopY at each
    // column, so the panel follows arches and steps by itself.
    MeshData SideSurface(float z0, float z1, float sign) const {
        MeshData m;
        Grid(
            m, 0, SideKnots(z0, z1), Even(12),
            [&](float u, float v) {
                float z = Lerpf(z0, z1, u);
                float yb = BottomY(z), yt = TopY(z);
                float y = Lerpf(yb, yt, v);
                return V3(sign * SideX(z, y), y, z);
            },
            V3(0, (_s.sillY + _s.beltY) * 0.5f, (z0 + z1) * 0.5f), 0.03f);
        return m;
    }

    // A panel across the car between two z, following the top line, slightly crowned.
    MeshData TopPanel(float z0, float z1, float crown) const {
        MeshData m;
        Grid(
            m, 0, Even(18), Even(std::max(8, static_cast<int>((z1 - z0) / 0.07f))),
            [&](float u, float v) {
                float z = Lerpf(z0, z1, v), s = 2 * u - 1;
                // The crown is full in the middle and zero at both sides, so the panel's edges
                // stay on the top line that the side panels also follow.
                return V3(s * HalfW(z), TopY(z) + crown * (1 - s * s), z);
            },
            V3(0, _s.sillY, (z0 + z1) * 0.5f), 0.025f);
        return m;
    }

    // A nearly upright panel across the car at z, from y0 to y1, bulging by `bulge` along dir.
    MeshData UprightPanel(float z, float y0, float y1, float dir, float halfW, int rows) const {
        MeshData m;
        Grid(
            m, 0, Even(18), Even(rows),
            [&](float u, float v) {
                float s = 2 * u - 1;
                // The bulge is 2 cm in the middle and zero at the sides; a dir of 1 pushes it
                // towards the nose, -1 towards the tail.
                return V3(s * halfW, Lerpf(y0, y1, v), z + dir * 0.02f * (1 - s * s));
            },
            V3(0, (y0 + y1) * 0.5f, z - dir), 0.025f);
        return m;
    }

    // A bumper wrapped around an end of the car: plan outline along u, rounded section along v.
    MeshData Bumper(float zFace, float dir) const {
        // The width is taken 25 cm inside the face, because at the face itself the body has
        // already narrowed.
        float w = HalfW(zFace - dir * 0.25f) + 0.02f, y0 = _s.sillY - 0.08f, y1 = _bumperTop, depth = 0.13f;
        // The sides run inside the body so that only the bumper's face stands out there.
        float ws = w - 0.1f;
        std::vector<V3> plan = {{-ws, 0, zFace - dir * 0.32f}, {-ws, 0, zFace - dir * 0.08f}, {-ws + 0.06f, 0, zFace},
            {ws - 0.06f, 0, zFace}, {ws, 0, zFace - dir * 0.08f}, {ws, 0, zFace - dir * 0.32f}};
        std::vector<V3> section = {{0, y0, 0}, {depth - 0.04f, y0, 0}, {depth, y0 + 0.05f, 0}, {depth, y1 - 0.04f, 0},
            {depth - 0.03f, y1, 0}, {0, y1, 0}};
        MeshData m;
        Grid(
            m, 0, PolyParams(plan, 40), PolyParams(section, 10),
            [&](float u, float v) {
                V3 p = PolyAt(plan, u);
                // The direction along the outline comes from two points a hundredth of u either
                // side, held inside 0..1 so that the ends work too. This also rounds the corners,
                // as the direction turns gradually there.
                V3 a = PolyAt(plan, std::max(0.0f, u - 0.01f)), b = PolyAt(plan, std::min(1.0f, u + 0.01f));
                V3 t = Normalize(b - a);
                V3 out(t.z, 0, -t.x);  // plan normal
                // The perpendicular may point either way; it is flipped to face away from a point
                // 1 m inside the car, so front and rear bumpers can share the code.
                if (Dot(out, V3(p.x, 0, p.z - (zFace - dir * 1.0f))) < 0) out = -out;
                V3 q = PolyAt(section, v);
                // The section's x is the distance pushed out from the plan outline, and its y is
                // the height.
                return V3(p.x + out.x * q.x, q.y, p.z + out.z * q.x);
            },
            V3(0, (y0 + y1) * 0.5f, zFace - dir * 0.6f), 0.02f);
        return m;
    }

    // --- Glass ---------------------------------------------------------------------------------
    // The cabin's side outline between za (front) and zb (back), shrunk by the frame's width.
    std::vector<std::pair<float, float>> Cell(float za, float zb) const {
        std::vector<std::pair<float, float>> poly = Greenhouse();
        // Keeps the part of the polygon on one side of a line of constant z and adds a point where
        // an edge crosses it. The division is sound because an edge is only split when its ends
        // lie on different sides, so their z differ. A limit far outside the car, such as 1e3,
        // cuts nothing.
        auto clip = [&](float limit, bool keepBelow) {
            std::vector<std::pair<float, float>> out;
            for (size_t i = 0; i < poly.size(); ++i) {
                auto a = poly[i], b = poly[(i + 1) % poly.size()];
                bool ina = keepBelow ? a.first <= limit : a.first >= limit;
                bool inb = keepBelow ? b.first <= limit : b.first >= limit;
                if (ina) out.push_back(a);
                if (ina != inb) {
                    float t = (limit - a.first) / (b.first - a.first);
                    out.push_back({limit, Lerpf(a.second, b.second, t)});
                }
            }
            poly = out;
        };
        clip(za, true);
        clip(zb, false);
        // Drop repeated and collinear points, then move every edge inwards.
        std::vector<std::pair<float, float>> clean;
        // Clipping through a corner can leave doubled points or points on a straight edge. Both
        // would spoil the inset below, which needs edges with a length and neighbours that are not
        // parallel.
        for (size_t i = 0; i < poly.size(); ++i) {
            auto p = poly[(i + poly.size() - 1) % poly.size()], c = poly[i], n = poly[(i + 1) % poly.size()];
            float cr = (c.first - p.first) * (n.second - c.second) - (c.second - p.second) * (n.first - c.first);
            float dist = std::hypot(c.first - p.first, c.second - p.second);
            if (std::fabs(cr) > 1e-5f && dist > 1e-3f) clean.push_back(c);
        }
        // Nothing is left between the two cuts; callers test for at least three points before
        // making glass.
        if (clean.size() < 3) return {};
        // Twice the signed area. Only the sign is used, to learn which way round the points run
        // and so which side of an edge is inward.
        float area = 0;
        for (size_t i = 0; i < clean.size(); ++i) {
            auto a = clean[i], b = clean[(i + 1) % clean.size()];
            area += a.first * b.second - b.first * a.second;
        }
        // Each edge moves in by 3.5 cm, so a pane cell of 1.0 by 0.5 becomes 0.93 by 0.43.
        const float inset = 0.035f;
        std::vector<std::pair<float, float>> result;
        for (size_t i = 0; i < clean.size(); ++i) {
            auto p = clean[(i + clean.size() - 1) % clean.size()], c = clean[i], n = clean[(i + 1) % clean.size()];
            auto offsetLine = [&](std::pair<float, float> a, std::pair<float, float> b, float& px, float& py, float& dx,
                                  float& dy) {
                dx = b.first - a.first;
                dy = b.second - a.second;
                float l = std::hypot(dx, dy);
                dx /= l;
                dy /= l;
                float nx = area > 0 ? -dy : dy, ny = area > 0 ? dx : -dx;  // inward
                px = a.first + nx * inset;
                py = a.second + ny * inset;
            };
            float p1x, p1y, d1x, d1y, p2x, p2y, d2x, d2y;
            offsetLine(p, c, p1x, p1y, d1x, d1y);
            offsetLine(c, n, p2x, p2y, d2x, d2y);
            float den = d1x * d2y - d1y * d2x;
            // The new corner is where the two shifted edges meet, found as a distance along the
            // first. Moving the corner itself by a fixed amount would give a frame of uneven width
            // at sharp angles.
            float t = ((p2x - p1x) * d2y - (p2y - p1y) * d2x) / den;
            result.push_back({p1x + d1x * t, p1y + d1y * t});
        }
        return result;
    }

    MeshData SideGlassMesh(const std::vector<std::pair<float, float>>& cell, float sign) const {
        std::vector<V3> poly;
        // The flat (z, y) outline is laid onto the leaning side of the cabin, so x varies with
        // height. The cell must not be empty.
        for (auto [z, y] : cell) poly.emplace_back(sign * GlassX(y), y, z);
        MeshData m;
        Slab(m, 0, poly, V3(0, _s.beltY, (cell[0].first + cell[1].first) * 0.5f), 0.012f);
        return m;
    }

    // --- Assembling ----------------------------------------------------------------------------
    size_t AddNode(size_t parent, const std::string& name, const V3& world) {
        // Appends a node and returns its index, which stays valid as the list grows; references
        // into the list may not.
        _car.nodes.push_back(Node{name, world, V3(), Json::array(), {}});
        size_t id = _car.nodes.size() - 1;
        // The root is added with itself as parent, index 0 while the list is empty, and must not
        // become its own child or NodeJson would never end.
        if (id != parent) _car.nodes[parent].children.push_back(id);
        return id;
    }
    std::string Paint() const { return kMatRoot + "Paint_" + _s.paint; }
    static std::string Mat(const char* name) { return kMatRoot + name; }

    // Adds an object showing `mesh`, centred on the mesh's bounds, its charts packed in texture space.
    size_t AddMesh(size_t parent, const std::string& name, MeshData mesh, const std::vector<std::string>& materials,
        int partType = -1, bool slicer = false) {
        // The vertices are shifted so that the mesh's middle is its origin, and the node is placed
        // at that middle, so the object keeps its place in the car. Callers can therefore model
        // everything directly in car space.
        PackCharts(mesh);
        V3 lo, hi;
        mesh.Bounds(lo, hi);
        V3 centre = (lo + hi) * 0.5f;
        mesh.Translate(-centre);
        mesh.name = name;
        size_t id = AddNode(parent, name, centre);
        Json& c = _car.nodes[id].components;
        // The order of components matters: callers patch them by index. With a part type
        // DestructiblePartData is at 0; without a part type or slicer MeshFilter is at 0 and
        // MeshRenderer at 1.
        if (partType >= 0) c.push_back({{"type", "DestructiblePartData"}, {"partType", partType}});
        if (slicer) c.push_back({{"type", "CarSlicer"}});
        c.push_back({{"type", "MeshFilter"}, {"mesh", kMeshRoot + "Car" + std::to_string(_index) + "/" + name}});
        Json mats = Json::array();
        // Lists no more materials than the mesh has submeshes, but at least one. Panel offers
        // paint and trim every time, and a panel without trim pieces ends up with the paint alone.
        for (size_t i = 0; i < materials.size() && i < std::max<size_t>(1, mesh.subMeshes.size()); ++i)
            mats.push_back(materials[i]);
        c.push_back({{"type", "MeshRenderer"}, {"materials", mats}, {"castShadows", true}});
        // The mesh is moved away here, so its bounds and submeshes have to be read before.
        _car.meshes[name] = std::move(mesh);
        return id;
    }
    // A painted part that carries a CarSlicer. Submesh 0 takes the paint and submesh 1 the dark
    // trim, so handles, sills and the like must go into submesh 1.
    size_t Panel(size_t parent, const std::string& name, MeshData mesh, int partType, const std::string& paint) {
        return AddMesh(parent, name, std::move(mesh), {paint, Mat("Trim")}, partType, true);
    }
    size_t Glass(size_t parent, const std::string& name, MeshData mesh, int partType) {
        return AddMesh(parent, name, std::move(mesh), {Mat("Glass")}, partType, false);
    }

    void BuildBodyMain(size_t body);
    void BuildCabin(size_t body);
    void BuildDoorsAndSides(size_t body);
    void BuildEnds(size_t body);
    void BuildWheels(size_t root);
    void BuildInterior(size_t body);
    // Set by BuildCabin once the roof exists and used as the parent of whatever rides on it.
    size_t _roofNode = 0;
    // Panes behind the last door: their span along the car, their edges (front to back) and the
    // posts between them.
    float _quarterSpan = 0;
    std::vector<float> _quarterEdges, _quarterPosts;
};

void CarBuilder::BuildBodyMain(size_t body) {
    MeshData m;
    const float s = _s.sillY;
    // Front and rear faces of the body behind the bumpers.
    float rearTop = _s.rear == Rear::Deck ? _s.beltY : _tailLowY;
    // Collects the body's upright faces into the one mesh that also holds pillars, sills and
    // floor, so they make up a single part.
    auto addUpright = [&](float z, float y0, float y1, float dir, float halfW) {
        m.Append(UprightPanel(z, y0, y1, dir, halfW, 10));
    };
    addUpright(_zNose, s - 0.04f, _s.noseY, 1, HalfW(_zNose));
    addUpright(_zTail, s - 0.04f, rearTop, -1, HalfW(_zTail));
    // Closes the cab's back: above a bed the wall faces the tail, while on a box truck it is the
    // box's front, rising from just below the belt to the box's top and facing the nose.
    if (_s.rear == Rear::Bed) addUpright(_zCab - 0.02f, s + 0.1f, _s.beltY, -1, _hw - 0.02f);
    if (_s.rear == Rear::Box) addUpright(_zCab - 0.02f, _s.beltY - 0.1f, _s.boxTopY, 1, _hw - 0.02f);
    // Pillars between the panes (painted), each from the belt to the cabin's top line.
    auto pillar = [&](float zTop, float zBottom, float yTop, float side) {
        // Bottom and top take their own x from GlassX, so the post leans with the glass. It stands
        // 1.2 cm proud of the panes, reaches 6 cm inwards and is 9 cm long along the car.
        float xb = GlassX(_s.beltY), xt = GlassX(yTop);
        V3 c[8] = {{side * (xb - 0.06f), _s.beltY - 0.02f, zBottom - 0.045f},
            {side * (xb + 0.012f), _s.beltY - 0.02f, zBottom - 0.045f},
            {side * (xb + 0.012f), _s.beltY - 0.02f, zBottom + 0.045f}, {side * (xb - 0.06f), _s.beltY - 0.02f, zBottom + 0.045f},
            {side * (xt - 0.06f), yTop + 0.01f, zTop - 0.045f}, {side * (xt + 0.012f), yTop + 0.01f, zTop - 0.045f},
            {side * (xt + 0.012f), yTop + 0.01f, zTop + 0.045f}, {side * (xt - 0.06f), yTop + 0.01f, zTop + 0.045f}};
        Block(m, 0, c);
    };
    std::vector<float> posts;
    // The first door edge is skipped: the windscreen's pillar already stands there.
    for (size_t i = 1; i < _doorEdges.size(); ++i) posts.push_back(_doorEdges[i]);
    for (float side : {-1.0f, 1.0f}) {
        pillar(_zRoofF, _zWs, _s.roofY, side);
        pillar(_zRoofB, _zRg, _s.roofY, side);
        // Posts within 5 cm of the foot of the windscreen or the rear pane are left out, as the
        // cabin's top line has almost come down to the belt there.
        for (float z : posts)
            if (z < _zWs - 0.05f && z > _zRg + 0.05f) pillar(z, z, GreenTop(z), side);
        for (float z : _quarterPosts) pillar(z, z, GreenTop(z), side);
    }
    // Sills between the wheels, the floor, the inner wheel arches and the grille (dark trim).
    for (float side : {-1.0f, 1.0f}) {
        // From the rear edge of the front arch to the front edge of the rear one.
        float zf = _zAxF - _archR, zb = _zAxB + _archR;
        Box(m, 1, V3(side * (_hw - 0.04f), s - 0.035f, (zf + zb) * 0.5f), V3(0.055f, 0.045f, (zf - zb) * 0.5f));
        for (float axle : {_zAxF, _zAxB}) {
            // A half tube over each wheel, from the body's side to just behind the tyre. It is 1
            // cm smaller than the cut-out in the side panel, so its edge shows inside the opening.
            Grid(
                m, 1, Even(16), Even(3),
                [&](float u, float v) {
                    float a = kPi * u;
                    return V3(side * Lerpf(_hw - 0.02f, _wheelX - _s.wheelW * 0.5f - 0.06f, v),
                        _s.wheelR + (_archR - 0.01f) * std::sin(a), axle + (_archR - 0.01f) * std::cos(a));
                },
                V3(side * _wheelX, _s.wheelR, axle), 0.01f);
        }
    }
    float floorHalfX = _wheelX - _s.wheelW * 0.5f - 0.06f;
    // The floor is hardly ever seen: little of the texture.
    Box(m, 1, V3(0, s - 0.05f, (_zNose + _zTail) * 0.5f), V3(floorHalfX, 0.02f, (_zNose - _zTail) * 0.5f - 0.03f), 0.4f);
    // The grille fills the space between the bumper and the nose. On the saloon that is 0.52 to
    // 0.66; on the supercar only 2 cm remain, so the minimum half height of 3 cm takes over.
    Box(m, 1, V3(0, (_bumperTop + _s.noseY - 0.12f) * 0.5f, _zNose + 0.02f),
        V3(HalfW(_zNose) * 0.42f, std::max(0.03f, (_s.noseY - 0.12f - _bumperTop) * 0.5f), 0.02f));
    if (_s.rear == Rear::Bed)
        Box(m, 1, V3(0, s + 0.1f, (_zCab + _zTail) * 0.5f), V3(_hw - 0.05f, 0.02f, (_zCab - _zTail) * 0.5f));
    MeshData main = std::move(m);
    size_t id = Panel(body, "Body_Main", std::move(main), Body, Paint());
    // Component 0 is the DestructiblePartData that AddMesh puts first for anything with a part
    // type.
    if (std::string(_s.kind) == "bus") _car.nodes[id].components[0].update({{"overrideDefaultHP", true}, {"overrideHP", 160}});
}

void CarBuilder::BuildCabin(size_t body) {
    // Roof.
    MeshData roof;
    // The roof overhangs the cabin by 3 cm at both ends and so covers the tops of the panes.
    float z0 = _zRoofB - 0.03f, z1 = _zRoofF + 0.03f;
    Grid(
        roof, 0, Even(16), Even(std::max(8, static_cast<int>((z1 - z0) / 0.08f))),
        [&](float u, float v) {
            float s = 2 * u - 1;
            // Raised by 3 cm in the middle and turned down by 2.5 cm at the sides. The fourth
            // power keeps that drop near the edge: halfway out it is under 2 mm.
            return V3(s * (_roofHW + 0.02f), _s.roofY + 0.03f * (1 - s * s) - 0.025f * s * s * s * s, Lerpf(z0, z1, v));
        },
        V3(0, _s.beltY, (z0 + z1) * 0.5f), 0.03f);
    // The index is kept because the toppers below become children of the roof.
    _roofNode = Panel(body, "Roof", std::move(roof), Roof, Paint());
    // Windscreen and rear pane.
    auto pane = [&](float zLow, float zHigh, float yHigh) {
        // Four corners: wide at the belt and narrower at the roof, each a little inside the frame.
        // The front and rear panes differ only in the z of their foot and top.
        std::vector<V3> p = {{-(HalfW(zLow) - 0.1f), _s.beltY + 0.01f, zLow}, {HalfW(zLow) - 0.1f, _s.beltY + 0.01f, zLow},
            {_roofHW - 0.06f, yHigh - 0.015f, zHigh}, {-(_roofHW - 0.06f), yHigh - 0.015f, zHigh}};
        MeshData m;
        Slab(m, 0, p, V3(0, _s.beltY, (_zRoofF + _zRoofB) * 0.5f), 0.012f);
        return m;
    };
    Glass(body, "Window_Front", pane(_zWs, _zRoofF, _s.roofY), FrontGlass);
    Glass(body, "Window_Back", pane(_zRg, _zRoofB, _s.roofY), BackGlass);
    // Roof toppers ride on the roof and are left alone by the damage rules.
    if (_s.topper != Topper::None) {
        MeshData t;
        // Starts at the height of the roof's crown. A taxi sign sits in the middle of the roof,
        // light bars 20 cm further forward.
        float y = _s.roofY + 0.03f, zc = (_zRoofF + _zRoofB) * 0.5f + (_s.topper == Topper::Taxi ? 0.0f : 0.2f);
        if (_s.topper == Topper::Rack) {
            // Two rails along the roof's edges and three bars across them.
            const float railX = _roofHW - 0.08f, zFront = _zRoofF - 0.1f, zBack = _zRoofB + 0.1f;
            for (float side : {-1.0f, 1.0f})
                Box(t, 0, V3(side * railX, y + 0.05f, (zFront + zBack) * 0.5f), V3(0.025f, 0.025f, (zFront - zBack) * 0.5f));
            for (int k = 0; k < 3; ++k)
                Box(t, 0, V3(0, y + 0.09f, Lerpf(zBack + 0.15f, zFront - 0.15f, static_cast<float>(k) / 2.0f)),
                    V3(railX, 0.015f, 0.025f));
            AddMesh(_roofNode, "LuggageRack_Break_", std::move(t), {Mat("Trim")});
        } else if (_s.topper == Topper::Taxi) {
            V3 c[8] = {{-0.3f, y, zc - 0.1f}, {0.3f, y, zc - 0.1f}, {0.3f, y, zc + 0.1f}, {-0.3f, y, zc + 0.1f},
                {-0.26f, y + 0.16f, zc - 0.04f}, {0.26f, y + 0.16f, zc - 0.04f}, {0.26f, y + 0.16f, zc + 0.04f},
                {-0.26f, y + 0.16f, zc + 0.04f}};
            Block(t, 0, c);
            AddMesh(_roofNode, "TaxiSign_Break_", std::move(t), {Mat("LampAmber")});
        } else {
            float half = _s.topper == Topper::Police ? 0.55f : 0.7f;
            // The submesh numbers follow the material list below: 0 is the left lamp, 1 the right
            // one, 2 the dark base. Only the police car's right lamp is blue.
            Box(t, 2, V3(0, y + 0.03f, zc), V3(half, 0.03f, 0.12f));
            Box(t, 0, V3(-half * 0.5f, y + 0.1f, zc), V3(half * 0.45f, 0.045f, 0.1f));
            Box(t, 1, V3(half * 0.5f, y + 0.1f, zc), V3(half * 0.45f, 0.045f, 0.1f));
            AddMesh(_roofNode, "Siren_Break_", std::move(t),
                {Mat("LampRed"), Mat(_s.topper == Topper::Police ? "LampBlue" : "LampRed"), Mat("Trim")});
        }
    }
}

void CarBuilder::BuildDoorsAndSides(size_t body) {
    const char* sides[2] = {"L", "R"};
    // Only the doors can differ from the body's paint. Wings, mirrors and side panels keep the
    // car's own colour.
    std::string doorPaint = _s.doorPaint ? Mat(("Paint_" + std::string(_s.doorPaint)).c_str()) : Paint();
    // Taken off both panels at a joint, so the visible seam is 16 mm wide.
    const float gap = 0.008f;
    float lastDoor = _doorEdges.back();
    for (int si = 0; si < 2; ++si) {
        float sign = si == 0 ? -1.0f : 1.0f;
        std::string S = sides[si];
        // Front wing, from the nose to the front door.
        Panel(body, "Wing_F" + S, SideSurface(_doorEdges[0] + gap, _zNose, sign), Wing, Paint());
        // Doors with their windows and, on the front ones, the mirrors.
        for (size_t d = 0; d + 1 < _doorEdges.size(); ++d) {
            float zf = _doorEdges[d], zb = _doorEdges[d + 1];
            // The door is cut from the same surface as the wing and side panel, so its outline
            // lines up with theirs.
            MeshData door = SideSurface(zb + gap, zf - gap, sign);
            // The handle sits 18 cm ahead of the door's rear edge and 12 cm below the belt; SideX
            // places it on the curved panel.
            float hz = zb + 0.18f, hy = _s.beltY - 0.12f;
            Box(door, 1, V3(sign * (SideX(hz, hy) + 0.012f), hy, hz), V3(0.015f, 0.018f, 0.07f));
            std::string name = std::string("Door_") + (d == 0 ? "F" : "B") + S;
            size_t doorId = Panel(body, name, std::move(door), Door, doorPaint);
            bool last = d + 2 == _doorEdges.size();
            // The front door's pane is not cut at the door's edge but runs forward to the
            // windscreen's slope, which Cell takes from the cabin's outline.
            float za = d == 0 ? 1e3f : zf - gap;
            // With under 12 cm left behind the last door, its pane runs on to the rear glass. On
            // the pick-up only a few centimetres remain, so no separate pane is made there.
            float zc = last && _quarterSpan < 0.12f ? -1e3f : zb + gap;
            auto cell = Cell(za, zc);
            if (cell.size() >= 3)
                Glass(doorId, std::string("Window_") + (d == 0 ? "F" : "B") + S, SideGlassMesh(cell, sign), SideGlass);
            if (d == 0) {
                // The mirror stays 10 cm behind the windscreen's foot and 14 cm behind the door's
                // front edge, whichever is further back.
                float zm = std::min(_zWs - 0.1f, zf - 0.14f), ym = _s.beltY + 0.08f, xm = sign * (_hw + 0.09f);
                MeshData mirror;
                V3 c[8] = {{xm - 0.08f, ym - 0.05f, zm - 0.02f}, {xm + 0.08f, ym - 0.05f, zm - 0.02f},
                    {xm + 0.08f, ym - 0.05f, zm + 0.05f}, {xm - 0.08f, ym - 0.05f, zm + 0.05f},
                    {xm - 0.075f, ym + 0.05f, zm - 0.02f}, {xm + 0.075f, ym + 0.05f, zm - 0.02f},
                    {xm + 0.075f, ym + 0.05f, zm + 0.04f}, {xm - 0.075f, ym + 0.05f, zm + 0.04f}};
                Block(mirror, 0, c);
                Box(mirror, 1, V3(sign * (_hw + 0.0f), ym - 0.03f, zm + 0.01f), V3(0.03f, 0.015f, 0.02f));
                // Hung under the door, with its glass under the mirror, so the three stay together
                // when the door moves.
                size_t mirrorId = Panel(doorId, "Mirror_" + S, std::move(mirror), Mirror, Paint());
                MeshData glass;
                Slab(glass, 0,
                    {{xm - 0.065f, ym - 0.04f, zm - 0.025f}, {xm + 0.065f, ym - 0.04f, zm - 0.025f},
                        {xm + 0.065f, ym + 0.04f, zm - 0.025f}, {xm - 0.065f, ym + 0.04f, zm - 0.025f}},
                    V3(xm, ym, zm + 1), 0.005f);
                AddMesh(mirrorId, "Mirror_Glass_" + S, std::move(glass), {Mat("Chrome")}, SmallGlass, false);
            }
        }
        // Behind the doors: the side panel and the small panes of the cabin's back.
        MeshData side = SideSurface(_zTail, lastDoor - gap, sign);
        size_t sideId = Panel(body, "SidePanel_" + S, std::move(side), SidePanel, Paint());
        // The sides of the two cars with a cargo box get their own hit points, again through
        // component 0.
        if (std::string(_s.kind) == "small truck" || std::string(_s.kind) == "ambulance")
            _car.nodes[sideId].components[0].update({{"overrideDefaultHP", true}, {"overrideHP", 40}});
        if (_quarterSpan >= 0.12f) {
            for (size_t q = 0; q + 1 < _quarterEdges.size(); ++q) {
                bool last = q + 2 == _quarterEdges.size();
                auto cell = Cell(_quarterEdges[q] - gap, last ? -1e3f : _quarterEdges[q + 1] + gap);
                if (cell.size() < 3) continue;
                // A span under 0.5 m is always a single cell, so the name without a number stays
                // unique. Longer spans number their panes from 0, and the hatchback gets
                // Window_Side_L0 and Window_Side_L1.
                bool small = _quarterSpan < 0.5f;
                std::string name = small ? "Window_Quarter_" + S : "Window_Side_" + S + std::to_string(q);
                Glass(body, name, SideGlassMesh(cell, sign), small ? SmallGlass : SideGlass);
            }
        }
    }
}

void CarBuilder::BuildEnds(size_t body) {
    // Hood, and the lid behind the cabin.
    Panel(body, "Hood", TopPanel(_zWs + 0.01f, _zNose, 0.03f), Hood, Paint());
    if (_s.rear == Rear::Deck)
        Panel(body, "Trunk", TopPanel(_zTail, _zRg - 0.01f, 0.025f), Trunk, Paint());
    else {
        // Without a rear deck the Trunk part is an upright tailgate. The body's own rear face
        // stops at _tailLowY on these cars, and the gate fills the height from there to the belt,
        // the bed's edge or the box's top.
        float top = _s.rear == Rear::Bed ? _bedTopY : (_s.rear == Rear::Box ? _s.boxTopY : _s.beltY);
        Panel(body, "Trunk", UprightPanel(_zTail - 0.01f, _tailLowY, top, -1, HalfW(_zTail) - 0.005f, 14), Trunk, Paint());
    }
    if (_s.rear == Rear::Box) {
        MeshData top;
        float z0 = _zTail - 0.01f, z1 = _zCab - 0.01f;
        Grid(
            top, 0, Even(16), Even(std::max(8, static_cast<int>((z1 - z0) / 0.1f))),
            [&](float u, float v) {
                float s = 2 * u - 1, z = Lerpf(z0, z1, v);
                return V3(s * (HalfW(z) + 0.015f), _s.boxTopY + 0.02f * (1 - s * s), z);
            },
            V3(0, _s.beltY, (z0 + z1) * 0.5f), 0.03f);
        // Counts as a Roof part like the cab's own roof, so such a car has two.
        Panel(body, "Cargo_Roof", std::move(top), Roof, Paint());
    }
    // Bumpers, with the lamps mounted on them.
    std::string bumper = _s.bumperMat ? Mat(_s.bumperMat) : Paint();
    // The indices are kept because lamps hang under the bumpers and share their fate in the
    // hierarchy.
    size_t front = Panel(body, "BumperFront", Bumper(_zNose, 1), BumperFront, bumper);
    size_t back = Panel(body, "BumperBack", Bumper(_zTail, -1), BumperBack, bumper);
    for (float side : {-1.0f, 1.0f}) {
        std::string S = side < 0 ? "L" : "R";
        float x = side * (HalfW(_zNose) - 0.24f), y = _s.noseY - 0.09f;
        MeshData lamp;
        Box(lamp, 0, V3(x, y, _zNose + 0.02f), V3(0.17f, 0.05f, 0.03f));
        size_t id = AddMesh(front, "Headlight_" + S + "_Break_", std::move(lamp), {Mat("Lamp")});
        // Tilts the lamp and the light it carries by 6 degrees. AddMesh has already centred the
        // mesh, so it turns about its own middle.
        _car.nodes[id].rotation = V3(6, 0, 0);
        _car.nodes[id].components.push_back(
            {{"type", "Light"}, {"lightType", 2}, {"color", "#FFF1C9"}, {"intensity", 1.6}, {"range", 9.0}, {"spotAngle", 55.0}});
        float rearTop = _s.rear == Rear::Deck ? _s.beltY : _tailLowY;
        // Nine centimetres below the top of the body's rear face: 0.86 on the saloon, whose face
        // ends at the belt.
        float tx = side * (HalfW(_zTail) - 0.2f), ty = rearTop - 0.09f;
        MeshData tail;
        Box(tail, 0, V3(tx, ty, _zTail - 0.02f), V3(0.13f, 0.05f, 0.025f));
        AddMesh(back, "Taillight_" + S + "_Break_", std::move(tail), {Mat("LampRed")});
    }
}

void CarBuilder::BuildInterior(size_t body) {
    MeshData m;
    float y = _s.sillY - 0.02f;
    float dashZ = _zWs - 0.18f;
    // The dashboard, just under the belt and behind the windscreen's foot; the seats are measured
    // from it.
    Box(m, 0, V3(0, _s.beltY - 0.1f, dashZ), V3(_hw - 0.14f, 0.12f, 0.16f));
    Box(m, 0, V3(0, y + 0.01f, (_zWs + _zRg) * 0.5f), V3(_hw - 0.1f, 0.01f, (_zWs - _zRg) * 0.5f));
    size_t id = AddMesh(body, "Car_Interior", std::move(m), {Mat("Interior")});
    MeshData seats;
    // The cushion lies 35 % of the way from the floor to the belt.
    float sx = (_hw - 0.1f) * 0.5f, seatH = (_s.beltY - y) * 0.35f;
    // A flat cushion and a back that leans towards the tail as it rises, ending 22 cm above the
    // belt. Front seats and benches differ only in width.
    auto seat = [&](float x, float z, float halfWidth) {
        Box(seats, 0, V3(x, y + seatH, z), V3(halfWidth, 0.07f, 0.24f));
        V3 c[8] = {{x - halfWidth, y + seatH, z - 0.26f}, {x + halfWidth, y + seatH, z - 0.26f},
            {x + halfWidth, y + seatH, z - 0.14f}, {x - halfWidth, y + seatH, z - 0.14f},
            {x - halfWidth, _s.beltY + 0.22f, z - 0.34f}, {x + halfWidth, _s.beltY + 0.22f, z - 0.34f},
            {x + halfWidth, _s.beltY + 0.22f, z - 0.24f}, {x - halfWidth, _s.beltY + 0.22f, z - 0.24f}};
        Block(seats, 0, c);
    };
    float front = dashZ - 0.55f;
    seat(-sx, front, 0.22f);
    seat(sx, front, 0.22f);
    Box(seats, 0, V3(-sx, _s.beltY + 0.02f, dashZ - 0.22f), V3(0.17f, 0.17f, 0.02f));  // steering wheel
    // Benches follow every 85 cm while they stay 30 cm clear of the rear pane's foot and 50 cm
    // clear of the tail. On the saloon the front seats are at 0.35, one bench fits at -0.5, and
    // the next at -1.35 is too far back.
    for (float z = front - 0.85f; z > _zRg + 0.3f && z > _zTail + 0.5f; z -= 0.85f) seat(0, z, _hw - 0.2f);
    AddMesh(id, "Seats_Interior_", std::move(seats), {Mat("Interior")});
}

void CarBuilder::BuildWheels(size_t root) {
    const float r = _s.wheelR, w = _s.wheelW, rin = r * RIM_SHARE;
    MeshData tire;
    // Pairs of position along the axle and radius, with the first point repeated to close the
    // section. The dip in the middle is a groove 1.8 cm deep in the tread.
    Revolve(tire, 0, V3(),
        {{-w / 2, rin}, {-w / 2, r - 0.05f}, {-w / 2 + 0.035f, r}, {-0.025f, r}, {-0.012f, r - 0.018f}, {0.012f, r - 0.018f},
            {0.025f, r}, {w / 2 - 0.035f, r}, {w / 2, r - 0.05f}, {w / 2, rin}, {-w / 2, rin}},
        20, 0, (rin + r) * 0.5f);
    MeshData rim;
    float face = w / 2 - 0.03f;
    Revolve(rim, 0, V3(),
        {{-w / 2 + 0.02f, rin - 0.035f}, {face, rin - 0.035f}, {face + 0.01f, rin - 0.005f}, {-w / 2 + 0.02f, rin - 0.005f},
            {-w / 2 + 0.02f, rin - 0.035f}},
        20, 0, rin - 0.02f);
    float hubR = rin * 0.3f;
    // Radius 0.001 instead of 0 keeps the centre of the hub from collapsing into triangles without
    // area.
    Revolve(rim, 1, V3(),
        {{face - 0.05f, 0.001f}, {face + 0.015f, 0.001f}, {face + 0.015f, hubR * 0.75f}, {face, hubR}, {face - 0.05f, hubR},
            {face - 0.05f, 0.001f}},
        10, face - 0.02f, hubR * 0.5f);
    for (int k = 0; k < 5; ++k) {
        // Five spokes, 72 degrees apart. The corners are given by angle and radius around the
        // axle, and the half angle shrinks from 0.22 at the hub to 0.12 at the rim.
        float a = 2 * kPi * static_cast<float>(k) / 5.0f, da0 = 0.22f, da1 = 0.12f;
        auto at = [&](float x, float rad, float ang) { return V3(x, rad * std::cos(ang), rad * std::sin(ang)); };
        float r0 = hubR * 0.8f, r1 = rin - 0.03f, x0 = face - 0.035f, x1 = face - 0.005f;
        V3 c[8] = {at(x0, r0, a - da0), at(x0, r0, a + da0), at(x0, r1, a + da1), at(x0, r1, a - da1), at(x1, r0, a - da0),
            at(x1, r0, a + da0), at(x1, r1, a + da1), at(x1, r1, a - da1)};
        Block(rim, 0, c);
    }
    PackCharts(tire);
    PackCharts(rim);
    tire.name = "Tire";
    rim.name = "Rim";
    std::string folder = kMeshRoot + "Car" + std::to_string(_index) + "/";
    // Stored by hand rather than through AddMesh, because four wheels share the two meshes and
    // their origin must stay on the axle: the flat-tyre height is measured from there.
    _car.meshes["Tire"] = tire;
    _car.meshes["Rim"] = rim;
    struct Mount {
        const char* name;
        float x, z;
    };
    const Mount mounts[4] = {
        {"Wheel_FL", -_wheelX, _zAxF}, {"Wheel_FR", _wheelX, _zAxF}, {"Wheel_BL", -_wheelX, _zAxB}, {"Wheel_BR", _wheelX, _zAxB}};
    const float flat = FlatLine(r);
    for (const Mount& mount : mounts) {
        size_t id = AddNode(root, mount.name, V3(mount.x, r, mount.z));
        if (mount.x < 0) _car.nodes[id].rotation = V3(0, 180, 0);  // the rim's face looks outwards
        // Tyre and rim sit exactly at the wheel's place, so the half turn of the left wheels turns
        // them without moving them.
        size_t t = AddNode(id, "Tire", V3(mount.x, r, mount.z));
        // Both heights are in the tyre's own units: where the tread ends when flat, and the radius
        // of the rim.
        _car.nodes[t].components = Json::array(
            {{{"type", "DestructibleWheel"}, {"deflatedTire", std::stof(Fmt(flat))}, {"metalHeight", std::stof(Fmt(rin))}},
                {{"type", "MeshFilter"}, {"mesh", folder + "Tire"}},
                {{"type", "MeshRenderer"}, {"materials", {Mat("Tyre")}}, {"castShadows", true}}, {{"type", "MeshCollider"}}});
        size_t metal = AddNode(t, "Metal", V3(mount.x, r, mount.z));
        _car.nodes[metal].components = Json::array({{{"type", "MeshFilter"}, {"mesh", folder + "Rim"}},
            {{"type", "MeshRenderer"}, {"materials", {Mat("Rim"), Mat("Chrome")}}, {"castShadows", true}},
            {{"type", "MeshCollider"}}});
    }
}

Car CarBuilder::Build() {
    size_t root = AddNode(0, "Car" + std::to_string(_index), V3());
    // The garage picture stands the car 0.6 m left and 0.3 m below its lens axis: the decal moves
    // our cars (their origin on the ground under their middle) back onto the axis by the middle of
    // their height, and 18 m closer so the car fills its card. Long and tall cars sit further back.
    V3 decal(
        0.6f, 0.3f - _s.roofY * 0.5f - std::max(0.0f, _s.roofY - 1.5f) * 0.4f, std::max(0.0f, _s.length - 4.5f) * 1.2f - 18.0f);
    // For the bus, 2.75 high and 5.9 long, the decal comes to (0.6, -1.575, -16.32).
    _car.nodes[root].components.push_back(
        {{"type", "DestructibleCar"}, {"fixId", std::to_string(_index)}, {"price", _s.price}, {"uiDecal", Vec(decal)}});
    // Carries the same height as the tyres' own deflatedTire, as both come from FlatLine.
    if (_s.customTyre)
        _car.nodes[root].components.push_back({{"type", "CustomCarValue"}, {"useOverWriteUnflateTireValue", true},
            {"overWriteUnflateTireValue", std::stof(Fmt(FlatLine(_s.wheelR)))}});
    // The entrance on the platform ("Drift") and the idle suspension bob ("Idle"), played by the map.
    Json animStates = Json::array();
    for (const char* state : {"Drift", "Idle"})
        animStates.push_back({{"name", state}, {"clip", std::string("Vehicules/Cars/Animations/") + state}});
    _car.nodes[root].components.push_back({{"type", "Animator"}, {"states", animStates}});
    // Body stands at the origin, so its direct children keep their car-space places in the
    // template. The wheels hang under the root instead and are not carried along when Body moves.
    size_t body = AddNode(root, "Body", V3());
    BuildBodyMain(body);
    BuildCabin(body);
    BuildDoorsAndSides(body);
    BuildEnds(body);
    BuildInterior(body);
    BuildWheels(root);
    AddNode(root, "Camera_target", V3(0, _s.roofY * 0.55f, 0));
    // A soft contact shadow for pictures without real shadows; switched off once the car is set up.
    MeshData shadow;
    float sx = _hw - 0.05f, sz = _s.length * 0.5f - 0.15f;
    Grid(
        shadow, 0, Even(1), Even(1), [&](float u, float v) { return V3(Lerpf(-sx, sx, u), 0.006f, Lerpf(-sz, sz, v)); },
        V3(0, -1, 0), 0.0f);
    size_t shadowId = AddMesh(root, "Shadow_Tesselated_", std::move(shadow), {Mat("Shadow")});
    // Component 1 is the MeshRenderer here, because this object has neither part type nor slicer.
    _car.nodes[shadowId].components[1]["castShadows"] = false;
    // The contact shadow that stays: a soft dark pool a little wider than the car, so the car sits
    // on the platform whatever the light. Left alone by the part discovery.
    MeshData contact;
    const float cx = _hw * 1.3f + 0.1f, cz = _s.length * 0.5f * 1.12f + 0.1f;
    auto& quad = contact.Sub(0);
    // At 1 cm it lies above the other shadow's 6 mm, so the two flat quads do not share a plane.
    uint32_t a = contact.Add(V3(-cx, 0.01f, -cz), V3(0, 1, 0), 0, 0), b = contact.Add(V3(-cx, 0.01f, cz), V3(0, 1, 0), 0, 1);
    uint32_t c = contact.Add(V3(cx, 0.01f, cz), V3(0, 1, 0), 1, 1), d = contact.Add(V3(cx, 0.01f, -cz), V3(0, 1, 0), 1, 0);
    quad.insert(quad.end(), {a, b, c, a, c, d});
    size_t contactId = AddMesh(root, "ContactShadow_Break_", std::move(contact), {Mat("ContactShadow")});
    _car.nodes[contactId].components[1]["castShadows"] = false;
    // Only the body's paint is recorded. A separate door paint needs its own entry in the shared
    // materials of GenerateCarTemplates.
    _car.materials.push_back({_s.paint, _s.paintHex});
    // A member is not moved on return by itself; without the move the whole car would be copied.
    return std::move(_car);
}

// Templates are printed by hand: objects one key a line, short lists of numbers on one line.
void Print(std::ostream& out, const Json& j, int indent) {
    std::string pad(static_cast<size_t>(indent), ' ');
    if (j.is_object()) {
        if (j.empty()) {
            out << "{}";
            return;
        }
        out << "{\n";
        size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            // Passing the key through Json gives it quotes and escapes.
            out << pad << "  " << Json(it.key()).dump() << ": ";
            Print(out, it.value(), indent + 2);
            out << (i + 1 < j.size() ? ",\n" : "\n");
        }
        out << pad << "}";
    } else if (j.is_array()) {
        // True for an empty array as well, which therefore prints as [].
        bool flat = std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_primitive(); });
        if (flat) {
            out << "[";
            for (size_t i = 0; i < j.size(); ++i) {
                out << (i ? ", " : "");
                // dump would show a float widened to double, such as 0.30000001192092896; Fmt
                // prints 0.3. Whole numbers stored as integers go through dump unchanged.
                if (j[i].is_number_float())
                    out << Fmt(j[i].get<float>());
                else
                    out << j[i].dump();
            }
            out << "]";
            return;
        }
        out << "[\n";
        for (size_t i = 0; i < j.size(); ++i) {
            out << pad << "  ";
            Print(out, j[i], indent + 2);
            out << (i + 1 < j.size() ? ",\n" : "\n");
        }
        out << pad << "]";
    } else if (j.is_number_float()) {
        out << Fmt(j.get<float>());
    } else {
        out << j.dump();
    }
}

// Prints a node and, by recursion, all below it, handing down its own car-space place as the
// origin for its children.
Json NodeJson(const Car& car, size_t id, const V3& parentWorld) {
    const Node& n = car.nodes[id];
    Json j = {{"name", n.name}};
    V3 local = n.world - parentWorld;
    // Zero positions and rotations, empty component lists and missing children are left out, so a
    // reader of the template must treat an absent key as zero or none.
    if (Length(local) > 0) j["position"] = Vec(local);
    if (Length(n.rotation) > 0) j["rotation"] = Vec(n.rotation);
    if (!n.components.empty()) j["components"] = n.components;
    if (!n.children.empty()) {
        Json children = Json::array();
        for (size_t c : n.children) children.push_back(NodeJson(car, c, n.world));
        j["children"] = children;
    }
    return j;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    return WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()), error);
}

std::vector<Car> BuildAll() {
    std::vector<Car> cars;
    int index = 0;
    // The row's position in the table becomes the car's number in file names, mesh paths and
    // fixId. Inserting or moving a row therefore renumbers all cars after it.
    for (const CarDesign& design : kCars) cars.push_back(CarBuilder(design, index++).Build());
    return cars;
}

}  // namespace

bool GenerateCarMeshes(const std::string& outputDir, std::string& error) {
    std::vector<Car> cars = BuildAll();
    for (size_t i = 0; i < cars.size(); ++i)
        for (const auto& [name, mesh] : cars[i].meshes) {
            std::string path = outputDir + "/" + kMeshRoot + "Car" + std::to_string(i) + "/" + name + ".glb";
            // Stops at the first failure with the reason in error; files already written stay in
            // place.
            if (!WriteFile(path, EncodeGlb(mesh), error)) return false;
        }
    return true;
}

bool GenerateCarTemplates(const std::string& resourcesDir, std::string& error) {
    std::vector<Car> cars = BuildAll();
    for (size_t i = 0; i < cars.size(); ++i) {
        std::ostringstream text;
        // Node 0 is the root, and a zero parent place leaves its position out.
        Print(text, NodeJson(cars[i], 0, V3()), 0);
        text << "\n";
        if (!WriteText(resourcesDir + "/Vehicules/Cars/Car" + std::to_string(i) + ".prefab.json", text.str(), error))
            return false;
    }
    // Shared materials, then one paint per colour.
    std::map<std::string, Json> materials = {
        {"Tyre", {{"color", "#232427"}, {"flat", true}, {"smoothness", 0.15}}},
        {"Rim", {{"color", "#C3C9D1"}, {"flat", true}, {"smoothness", 0.75}}},
        {"Chrome", {{"color", "#E4E8EE"}, {"flat", true}, {"smoothness", 0.9}}},
        {"Trim", {{"color", "#2A2C31"}, {"flat", true}, {"smoothness", 0.3}}},
        {"Interior", {{"color", "#3B3631"}, {"flat", true}, {"smoothness", 0.1}}},
        {"Glass", {{"mode", "transparent"}, {"color", {0.55, 0.72, 0.84, 0.5}}, {"flat", true}, {"smoothness", 0.95}}},
        {"Lamp", {{"color", "#FFF4D6"}, {"emission", {0.95, 0.9, 0.7}}, {"flat", true}}},
        {"LampRed", {{"color", "#D41F1F"}, {"emission", {0.75, 0.06, 0.06}}, {"flat", true}}},
        {"LampBlue", {{"color", "#1F4FD4"}, {"emission", {0.08, 0.2, 0.8}}, {"flat", true}}},
        {"LampAmber", {{"color", "#FFD23F"}, {"emission", {0.8, 0.6, 0.1}}, {"flat", true}}},
        {"Shadow", {{"mode", "transparent"}, {"color", {0.0, 0.0, 0.0, 0.35}}, {"flat", true}}},
        {"ContactShadow", {{"mode", "transparent"}, {"color", {0.0, 0.0, 0.0, 0.62}}, {"texture", "UI/glow"}, {"flat", true}}},
        {"Paint_PoliceBlack", {{"color", "#1C1E22"}, {"flat", true}, {"smoothness", 0.6}}},
    };
    // Paints with the same name end up as one file, and the last row's colour wins. The van and
    // the ambulance share "White", so rows that share a name must also give the same colour.
    for (const Car& car : cars)
        for (const auto& [name, hex] : car.materials)
            materials["Paint_" + name] = {{"color", hex}, {"flat", true}, {"smoothness", 0.6}};
    for (const auto& [name, j] : materials) {
        std::ostringstream text;
        Print(text, j, 0);
        text << "\n";
        if (!WriteText(resourcesDir + "/" + kMatRoot + name + ".mat.json", text.str(), error)) return false;
    }
    return true;
}

}  // namespace contentgen
