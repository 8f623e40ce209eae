// The person is built around one table of bones (name, parent, offset from the parent at bind, the
// body part hung on it), so that the mesh's skin, the template's bones and the clips' paths all
// come from the same numbers. The bind pose stands upright with the arms hanging, facing +Z; every
// bone's rest rotation is the identity, so clip turns read in the bone's own axes: +x swings a
// hanging limb backwards, -x forwards, +z moves it towards +X.
#include "Humanoid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "Geometry.h"
#include "Glb.h"

namespace contentgen {
namespace {

using nlohmann::ordered_json;
constexpr float PI = 3.14159265358979f;

// A slot's number is its index in SkinnedMesh::slots, its primitive's position in the glTF and its
// material index. The material names in EncodeSkinnedGlb and the columns of the looks table follow
// the same order, so a new slot has to be added in all of them.
enum Slot { SKIN = 0, TOP = 1, BOTTOM = 2, SHOES = 3, HAIR = 4, SLOTS = 5 };

struct Bone {
    const char* name;
    // An index into BONES, or -1 for the root, which ends the upward walks in BindPosition and
    // BonePath.
    int parent;
    V3 offset;
};

// Indices into BONES.
enum {
    // The hips must stay at 0, because the glTF scene and the skin's skeleton refer to node 0
    // directly. The other values serve as node and joint numbers too, so this order and the rows
    // of BONES have to change together.
    HIPS,
    SPINE,
    CHEST,
    NECK,
    HEAD,
    L_ARM,
    L_FORE,
    L_HAND,
    R_ARM,
    R_FORE,
    R_HAND,
    L_UPLEG,
    L_LEG,
    L_FOOT,
    R_UPLEG,
    R_LEG,
    R_FOOT,
    // Also the index of the mesh node, which is appended right after the bones.
    BONE_COUNT
};

// One row per enum value, in the same order. Left bones lie at negative x, and each right limb
// repeats the left one with x negated.
const Bone BONES[BONE_COUNT] = {
    {"Hips", -1, {0, 0.95f, 0}},
    {"Spine", HIPS, {0, 0.11f, 0}},
    {"Chest", SPINE, {0, 0.17f, 0}},
    {"Neck", CHEST, {0, 0.21f, 0}},
    {"Head", NECK, {0, 0.08f, 0}},
    {"LeftArm", CHEST, {-0.19f, 0.16f, 0}},
    {"LeftForeArm", L_ARM, {0, -0.28f, 0}},
    {"LeftHand", L_FORE, {0, -0.25f, 0}},
    {"RightArm", CHEST, {0.19f, 0.16f, 0}},
    {"RightForeArm", R_ARM, {0, -0.28f, 0}},
    {"RightHand", R_FORE, {0, -0.25f, 0}},
    {"LeftUpLeg", HIPS, {-0.09f, -0.06f, 0}},
    {"LeftLeg", L_UPLEG, {0, -0.42f, 0}},
    {"LeftFoot", L_LEG, {0, -0.41f, 0}},
    {"RightUpLeg", HIPS, {0.09f, -0.06f, 0}},
    {"RightLeg", R_UPLEG, {0, -0.42f, 0}},
    {"RightFoot", R_LEG, {0, -0.41f, 0}},
};

std::string BoneName(int b) { return std::string(RIG_PREFIX) + ":" + BONES[b].name; }

// Adding up the offsets is enough because no bone is turned at bind. The left hand comes out at x
// = -0.19 and y = 0.95 + 0.11 + 0.17 + 0.16 - 0.28 - 0.25 = 0.86. A bone with a rest rotation
// would need its children's offsets turned here as well.
V3 BindPosition(int b) {
    V3 p;
    for (int i = b; i >= 0; i = BONES[i].parent) p = p + BONES[i].offset;
    return p;
}

// The path of a bone from the character's root ("Rig:Hips/Rig:Spine/...").
std::string BonePath(int b) {
    std::string path;
    // Walks from the bone up to the root and puts each name in front, so the path starts at the
    // hips without a leading slash. Clip curves and ragdoll joints use these paths, so they have
    // to agree with the names and nesting that BoneObject writes.
    for (int i = b; i >= 0; i = BONES[i].parent) path = path.empty() ? BoneName(i) : BoneName(i) + "/" + path;
    return path;
}

// ---- The body ------------------------------------------------------------------------------------

struct SkinnedMesh {
    std::vector<Vertex> vertices;
    // Runs parallel to vertices; Add pushes to both, and anything else that adds a vertex must do
    // the same.
    std::vector<int> bone;  // per vertex, weight 1
    // Triangle corners per Slot, all indexing the one shared vertex list. The lists are created up
    // front, so Tri can index them directly and an unused slot stays as an empty list.
    std::vector<std::vector<uint32_t>> slots = std::vector<std::vector<uint32_t>>(SLOTS);

    // Each vertex follows a single bone rigidly. Nothing is blended at the joints, so neighbouring
    // body parts are made to overlap instead.
    uint32_t Add(const V3& p, const V3& n, int b) {
        Vertex v;
        v.p = p;
        v.n = Normalize(n);
        vertices.push_back(v);
        bone.push_back(b);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    // Keeps the corners in the order given. Callers pass them clockwise as seen from outside,
    // which EncodeSkinnedGlb relies on when it turns them over.
    void Tri(int slot, uint32_t a, uint32_t b, uint32_t c) {
        auto& s = slots[static_cast<size_t>(slot)];
        s.push_back(a), s.push_back(b), s.push_back(c);
    }
};

// A closed surface of revolution about the vertical through `centre`: at height t (0 bottom, 1 top)
// of `height`, radii rx(t) across and rz(t) front to back. Rings of `segments` vertices, poles closed.
void Lathe(SkinnedMesh& m, int slot, int bone, const V3& centre, float height, int rings, int segments,
    const std::function<float(float)>& rx, const std::function<float(float)>& rz, float zShift = 0.0f) {
    std::vector<std::vector<uint32_t>> ring;
    // Both ends are included, so there is one more row of vertices than there are bands: 8 rings
    // of 16 segments make 9 * 16 = 144 vertices and 8 * 16 * 2 = 256 triangles.
    for (int r = 0; r <= rings; ++r) {
        float t = static_cast<float>(r) / static_cast<float>(rings);
        std::vector<uint32_t> row;
        for (int s = 0; s < segments; ++s) {
            // The last vertex stops one step short of the full turn; the modulo in the triangle
            // loop joins it back to the first.
            float a = 2.0f * PI * static_cast<float>(s) / static_cast<float>(segments);
            float x = std::cos(a) * rx(t), z = std::sin(a) * rz(t);
            // zShift bows the shape along z: nothing at either end, the full amount at half
            // height.
            V3 p = centre + V3(x, (t - 0.5f) * height, z + zShift * std::sin(PI * t));
            // Normals from the ellipse and the slope of the profile.
            float dt = 0.01f;
            // A central difference of the side radius over the height. At the two ends the clamp
            // shortens the span, which does no harm because those rings get fixed normals below.
            // The height must not be zero.
            float slope = (rx(std::min(1.0f, t + dt)) - rx(std::max(0.0f, t - dt))) / (2.0f * dt * height);
            // On an ellipse the outward direction is (cos / rx, sin / rz) and not the direction
            // from the centre. The floor of 1e-3 prevents a division by zero where a profile
            // shrinks to the axis.
            V3 n = Normalize(V3(std::cos(a) / std::max(rx(t), 1e-3f), 0.0f, std::sin(a) / std::max(rz(t), 1e-3f)));
            // Where the shape widens upwards its side faces a little downwards, hence the minus
            // sign.
            n = Normalize(n + V3(0, -slope, 0));
            // At a pole the whole ring falls on one point and has no useful side direction, so the
            // end rings point straight down and straight up.
            if (r == 0) n = V3(0, -1, 0);
            if (r == rings) n = V3(0, 1, 0);
            row.push_back(m.Add(p, n, bone));
        }
        ring.push_back(row);
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b are neighbours on the lower ring, c and d the vertices above them.
            uint32_t a = ring[static_cast<size_t>(r)][static_cast<size_t>(s)];
            uint32_t b = ring[static_cast<size_t>(r)][static_cast<size_t>((s + 1) % segments)];
            uint32_t c = ring[static_cast<size_t>(r + 1)][static_cast<size_t>(s)];
            uint32_t d = ring[static_cast<size_t>(r + 1)][static_cast<size_t>((s + 1) % segments)];
            // Seen from outside, clockwise in this left-handed space.
            m.Tri(slot, a, c, b);
            m.Tri(slot, b, c, d);
        }
}

// A rounded profile: 0 at both ends, 1 in the middle and already 0.84 at t = 0.25. The max is
// needed because PI as a float lies slightly above the true value, so the sine at t = 1 can be a
// tiny negative number and the root would give NaN.
float Round(float t) { return std::sqrt(std::max(0.0f, std::sin(PI * t))); }

// A limb from `top` down to `bottom`, radius r0 at the top to r1 at the bottom, rounded ends.
void Limb(SkinnedMesh& m, int slot, int bone, const V3& top, const V3& bottom, float r0, float r1, float flat = 1.0f) {
    // Only the difference in y counts, since Lathe builds upright shapes. The top has to be above
    // the bottom, and both should share x and z.
    float h = top.y - bottom.y;
    V3 centre = Lerp(top, bottom, 0.5f);
    auto radius = [=](float t) {
        // t runs upwards from the bottom, so the blend starts at r1 and ends at r0.
        float taper = Lerpf(r1, r0, t);
        // The distance to the nearer end, measured in radii and scaled by 1.2, then bent into a
        // quarter circle by the root below. For the sleeve (h = 0.28) at t = 0.1 the taper is
        // 0.0479, the cap 0.028 / 0.0479 * 1.2 = 0.70 and the radius 0.0479 * 0.95 = 0.046.
        float cap = std::min(1.0f, std::min(t, 1.0f - t) * h / std::max(taper, 1e-3f) * 1.2f);
        return taper * std::sqrt(std::max(0.0f, cap * (2.0f - cap)));
    };
    Lathe(m, slot, bone, centre, h, 10, 12, radius, [=](float t) { return radius(t) * flat; });
}

SkinnedMesh BuildPerson() {
    SkinnedMesh m;
    auto at = [](int b) { return BindPosition(b); };
    // Torso: pelvis (trousers), belly and chest (top), neck (skin).
    V3 hips = at(HIPS);
    // The factor 0.75 + 0.25 * Round keeps the ends wide so that they run into the next part. The
    // pelvis spans y 0.83 to 1.03, the belly 1.01 to 1.21 and the chest 1.19 to 1.45, each
    // reaching 0.02 into its neighbour. Moving a bone or changing a height can open a gap here.
    Lathe(
        m, BOTTOM, HIPS, hips + V3(0, -0.02f, 0), 0.2f, 8, 16, [](float t) { return 0.165f * (0.75f + 0.25f * Round(t)); },
        [](float t) { return 0.105f * (0.7f + 0.3f * Round(t)); });
    Lathe(
        m, TOP, SPINE, at(SPINE) + V3(0, 0.05f, 0), 0.2f, 8, 16, [](float t) { return 0.155f * (0.85f + 0.15f * Round(t)); },
        [](float t) { return 0.1f * (0.85f + 0.15f * Round(t)); });
    // The profiles read only part of Round's curve: across, it starts at 0.15 and ends at 1, so
    // the bottom stays broad and the top narrows to 0.55 of its width. The last argument pushes
    // the middle of the chest forward by 0.015.
    Lathe(
        m, TOP, CHEST, at(CHEST) + V3(0, 0.09f, 0), 0.26f, 10, 16,
        [](float t) { return (0.17f + 0.02f * t) * (0.55f + 0.45f * Round(0.15f + 0.85f * t)); },
        [](float t) { return 0.11f * (0.6f + 0.4f * Round(0.1f + 0.8f * t)); }, 0.015f);
    // Spans y 1.41 to 1.53, so it begins inside the chest, which ends at 1.45, and finishes inside
    // the head, which starts at 1.50.
    Limb(m, SKIN, NECK, at(NECK) + V3(0, 0.09f, 0), at(NECK) - V3(0, 0.03f, 0), 0.05f, 0.055f);
    // Head: a skin ellipsoid, the hair a cap over its back and top, two dark eyes.
    V3 head = at(HEAD) + V3(0, 0.1f, 0.005f);
    Lathe(
        m, SKIN, HEAD, head, 0.24f, 10, 16, [](float t) { return 0.092f * Round(t); }, [](float t) { return 0.105f * Round(t); });
    // Below t = 0.35 the radius is zero, so those rings collapse onto the axis inside the head and
    // only the upper part shows. The radii are 0.007 larger than the skull's to lie outside it,
    // and the shift backwards leaves the face free.
    Lathe(
        m, HAIR, HEAD, head + V3(0, 0.035f, -0.012f), 0.2f, 8, 16, [](float t) { return (t < 0.35f ? 0.0f : 0.099f) * Round(t); },
        [](float t) { return (t < 0.35f ? 0.0f : 0.112f) * Round(t); });
    // The eyes go into the HAIR slot, so they take on whatever material the hair has.
    for (float side : {-1.0f, 1.0f})
        Lathe(
            m, HAIR, HEAD, head + V3(side * 0.034f, 0.012f, 0.094f), 0.022f, 4, 8, [](float t) { return 0.012f * Round(t); },
            [](float t) { return 0.006f * Round(t); });
    // Arms: sleeves on the upper arm, skin below; hands.
    for (int side = 0; side < 2; ++side) {
        int arm = side ? R_ARM : L_ARM, fore = side ? R_FORE : L_FORE, hand = side ? R_HAND : L_HAND;
        // The sign of x that points away from the body on this side.
        float out = side ? 1.0f : -1.0f;
        // A ball centred almost on the arm's pivot. It hardly moves when the arm turns, so it
        // keeps the shoulder filled in any pose.
        Lathe(
            m, TOP, arm, at(arm) + V3(out * 0.005f, 0.0f, 0), 0.12f, 6, 12, [](float t) { return 0.062f * Round(t); },
            [](float t) { return 0.062f * Round(t); });
        // The sleeve ends 0.02 above the elbow and the forearm starts 0.03 above it, slightly
        // thinner, so the skin begins inside the sleeve.
        Limb(m, TOP, arm, at(arm) + V3(0, 0.02f, 0), at(fore) + V3(0, 0.02f, 0), 0.056f, 0.047f);
        Limb(m, SKIN, fore, at(fore) + V3(0, 0.03f, 0), at(hand) + V3(0, 0.01f, 0), 0.045f, 0.034f);
        Lathe(
            m, SKIN, hand, at(hand) + V3(0, -0.07f, 0.005f), 0.15f, 6, 10, [](float t) { return 0.038f * Round(t); },
            [](float t) { return 0.022f * Round(t); });
    }
    // Legs: trousers to the ankle, shoes pointing forward.
    for (int side = 0; side < 2; ++side) {
        int up = side ? R_UPLEG : L_UPLEG, leg = side ? R_LEG : L_LEG, foot = side ? R_FOOT : L_FOOT;
        // The thigh starts 0.06 above its joint, within the pelvis, and the shin starts 0.05 above
        // the knee, within the thigh. These overlaps hide the joints when the legs bend.
        Limb(m, BOTTOM, up, at(up) + V3(0, 0.06f, 0), at(leg) + V3(0, 0.0f, 0), 0.085f, 0.062f);
        Limb(m, BOTTOM, leg, at(leg) + V3(0, 0.05f, 0), at(foot) + V3(0, 0.01f, 0), 0.06f, 0.045f);
        // The centre lies 0.05 ahead of the ankle and the half length is 0.125, so the shoe
        // reaches 0.175 forwards but only 0.075 back. Starting Round at 0.1 gives a broad sole,
        // 0.56 of the full width.
        Lathe(
            m, SHOES, foot, at(foot) + V3(0, -0.045f, 0.05f), 0.09f, 6, 12,
            [](float t) { return 0.048f * Round(0.1f + 0.9f * t); }, [](float t) { return 0.125f * Round(0.1f + 0.9f * t); });
    }
    return m;
}

// ---- The skinned glTF ----------------------------------------------------------------------------

std::vector<unsigned char> EncodeSkinnedGlb(const SkinnedMesh& m) {
    std::vector<unsigned char> bin;
    ordered_json views = ordered_json::array(), accessors = ordered_json::array();
    // Pads first so that each view starts on a multiple of four, then returns the view's index.
    auto view = [&](const void* data, size_t size, int target) {
        while (bin.size() % 4) bin.push_back(0);
        ordered_json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
        // A target of 0 means the view holds neither vertices nor indices, as with the bind
        // matrices, and the key is then left out.
        if (target) v["target"] = target;
        AppendBytes(bin, data, size);
        views.push_back(v);
        return static_cast<int>(views.size() - 1);
    };
    auto accessor = [&](int v, int componentType, size_t count, const char* type) {
        accessors.push_back({{"bufferView", v}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return static_cast<int>(accessors.size() - 1);
    };
    // One vertex list for all slots; positions and normals mirrored into glTF's space (z flips).
    std::vector<float> pos, nrm, weights;
    std::vector<uint16_t> joints;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vertex& v = m.vertices[i];
        pos.insert(pos.end(), {v.p.x, v.p.y, -v.p.z});
        nrm.insert(nrm.end(), {v.n.x, v.n.y, -v.n.z});
        // glTF wants four joints per vertex; the three spare ones carry weight 0. A bone's number
        // can be used as it is because the skin lists its joints in the order of BONES.
        joints.insert(joints.end(), {static_cast<uint16_t>(m.bone[i]), 0, 0, 0});
        weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
    }
    size_t n = m.vertices.size();
    int aPos = accessor(view(pos.data(), pos.size() * 4, 34962), 5126, n, "VEC3");
    // glTF requires bounds on the POSITION accessor. They are taken from the mirrored values in
    // pos, since taking them from the mesh would swap and negate the z limits.
    V3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (size_t i = 0; i < n; ++i) {
        lo = V3(std::min(lo.x, pos[i * 3]), std::min(lo.y, pos[i * 3 + 1]), std::min(lo.z, pos[i * 3 + 2]));
        hi = V3(std::max(hi.x, pos[i * 3]), std::max(hi.y, pos[i * 3 + 1]), std::max(hi.z, pos[i * 3 + 2]));
    }
    accessors[static_cast<size_t>(aPos)]["min"] = {lo.x, lo.y, lo.z};
    accessors[static_cast<size_t>(aPos)]["max"] = {hi.x, hi.y, hi.z};
    int aNrm = accessor(view(nrm.data(), nrm.size() * 4, 34962), 5126, n, "VEC3");
    int aJoints = accessor(view(joints.data(), joints.size() * 2, 34962), 5123, n, "VEC4");
    int aWeights = accessor(view(weights.data(), weights.size() * 4, 34962), 5126, n, "VEC4");
    ordered_json primitives = ordered_json::array();
    // Every slot yields a primitive, even an empty one, because the material index is the number
    // of primitives pushed so far. Skipping a slot would shift the materials of those after it.
    for (const auto& tris : m.slots) {
        // glTF winds counter-clockwise: the mirror turned ours over, so b and c swap back.
        std::vector<uint32_t> idx;
        for (size_t i = 0; i + 2 < tris.size(); i += 3) idx.insert(idx.end(), {tris[i], tris[i + 2], tris[i + 1]});
        int aIdx = accessor(view(idx.data(), idx.size() * 4, 34963), 5125, idx.size(), "SCALAR");
        primitives.push_back(
            {{"attributes", {{"POSITION", aPos}, {"NORMAL", aNrm}, {"JOINTS_0", aJoints}, {"WEIGHTS_0", aWeights}}},
                {"indices", aIdx}, {"material", primitives.size()}});
    }
    // Inverse bind matrices: the bones stand unturned at their bind positions, so each is a
    // translation back from there (mirrored like the points).
    std::vector<float> ibm;
    for (int b = 0; b < BONE_COUNT; ++b) {
        V3 p = BindPosition(b);
        // Column by column, so the translation fills the last four numbers. A mirrored point is
        // (x, y, -z), whose negation is (-x, -y, z): the left arm at (-0.19, 1.39, 0) gets the
        // translation (0.19, -1.39, 0).
        float mtx[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p.x, -p.y, p.z, 1};
        ibm.insert(ibm.end(), mtx, mtx + 16);
    }
    int aIbm = accessor(view(ibm.data(), ibm.size() * 4, 0), 5126, BONE_COUNT, "MAT4");

    ordered_json nodes = ordered_json::array(), jointList = ordered_json::array();
    for (int b = 0; b < BONE_COUNT; ++b) {
        // The translation is relative to the parent bone and mirrored in z like the points. With
        // no rotation given, glTF takes the identity, which the inverse bind matrices depend on.
        ordered_json node = {{"name", BoneName(b)}, {"translation", {BONES[b].offset.x, BONES[b].offset.y, -BONES[b].offset.z}}};
        ordered_json children = ordered_json::array();
        for (int c = 0; c < BONE_COUNT; ++c)
            if (BONES[c].parent == b) children.push_back(c);
        if (!children.empty()) node["children"] = children;
        nodes.push_back(node);
        jointList.push_back(b);
    }
    // Becomes node BONE_COUNT, which the scene lists beside the hips.
    nodes.push_back({{"name", "Person"}, {"mesh", 0}, {"skin", 0}});
    ordered_json materials = ordered_json::array();
    // In the order of Slot, since primitives pick their material by number.
    for (const char* name : {"Skin", "Top", "Bottom", "Shoes", "Hair"}) materials.push_back({{"name", name}});
    ordered_json gltf = {{"asset", {{"version", "2.0"}, {"generator", "contentgen"}}}, {"scene", 0},
        {"scenes", {{{"nodes", {0, BONE_COUNT}}}}}, {"nodes", nodes},
        {"meshes", {{{"name", "Person"}, {"primitives", primitives}}}}, {"materials", materials},
        {"skins", {{{"joints", jointList}, {"inverseBindMatrices", aIbm}, {"skeleton", 0}}}}, {"accessors", accessors},
        {"bufferViews", views}, {"buffers", {{{"byteLength", bin.size()}}}}};
    // The bind matrices come last in the buffer and take 17 * 64 bytes, a multiple of four, so
    // PackGlb adds no padding and the declared length matches the chunk.
    return PackGlb(gltf.dump(), std::move(bin));
}

// ---- Clips ---------------------------------------------------------------------------------------

// A clip written as functions of time: each bone's turn (Euler degrees, after its rest) and the
// hips' shift, sampled every STEP seconds into smooth keys. Motions are sums of sines whose phases
// lag from the torso out to the hands, so the arms follow the body instead of moving with it.
struct Motion {
    // Seconds. Many of the lambdas below copy the Motion, with the length it has at that moment,
    // so it has to be set before they are created.
    float length = 4.0f;
    bool loop = true;
    // Keyed by bone index, so curves come out in a fixed order. Assigning a bone again replaces
    // its earlier motion, and a bone without an entry gets no curve.
    std::map<int, std::function<V3(float)>> turns;
    // Left empty, it produces no position curve. The clip carries the shift alone, without the
    // hips' bind height.
    std::function<V3(float)> shift;  // the hips, metres
};

constexpr float STEP = 1.0f / 8.0f;

// The phase is a fraction of a period, not an angle: 0.25 starts the wave at its crest, 0.5 turns
// it upside down.
float Wave(float t, float period, float phase = 0.0f) { return std::sin(2.0f * PI * (t / period + phase)); }
// 0 to 1 and back with eased ends, over [a, b] of the time t.
float Ease(float t, float a, float b) {
    // Rises once and then stays at 1; callers multiply by one minus a later Ease to come back
    // down. Ease(0.1, 0, 0.4) has s = 0.25 and gives 0.0625 * 2.5 = 0.156. The two limits must
    // differ.
    float s = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

ordered_json Keys(const Motion& m, const std::function<V3(float)>& f) {
    ordered_json keys = ordered_json::array();
    // A length of 4 s gives 32 steps and 33 keys, as both ends are written.
    int count = static_cast<int>(std::lround(m.length / STEP));
    auto r = [](float v) { return std::round(v * 1000.0f) / 1000.0f; };
    for (int i = 0; i <= count; ++i) {
        // For a length that is not a multiple of STEP the rounded count can overshoot: 1.2 s gives
        // 10 steps, and the last key is held at 1.2 instead of 1.25.
        float t = std::min(m.length, static_cast<float>(i) * STEP);
        // A loop ends where it started, whatever the sum of the waves says at its length.
        V3 v = m.loop && i == count ? f(0.0f) : f(t);
        keys.push_back({{"t", r(t)}, {"value", {r(v.x), r(v.y), r(v.z)}}});
    }
    return keys;
}

// The paths come from BonePath, so a clip fits any object that nests the bones under the same
// names as the templates do.
std::string ClipJson(const Motion& m) {
    ordered_json curves = ordered_json::array();
    if (m.shift)
        curves.push_back(
            {{"path", BonePath(HIPS)}, {"property", "localPosition"}, {"interpolation", "smooth"}, {"keys", Keys(m, m.shift)}});
    for (const auto& [bone, f] : m.turns)
        curves.push_back(
            {{"path", BonePath(bone)}, {"property", "localRotation"}, {"interpolation", "smooth"}, {"keys", Keys(m, f)}});
    ordered_json clip = {{"length", m.length}, {"loop", m.loop}, {"curves", curves}};
    return clip.dump(1);
}

// Both arms hanging relaxed, a little away from the body, elbows soft.
void RelaxedArms(Motion& m, float swing) {
    // The z signs are mirrored: negative takes the left arm outwards, positive the right one. The
    // swing has opposite signs too, so one arm goes forward as the other goes back. All periods
    // fit the length a whole number of times, so a loop meets its own start.
    m.turns[L_ARM] = [=](float t) { return V3(2 + swing * Wave(t, m.length, 0.1f), 0, -6 + 1.5f * Wave(t, m.length / 2, 0.2f)); };
    m.turns[R_ARM] = [=](float t) {
        return V3(2 - swing * Wave(t, m.length, 0.15f), 0, 6 - 1.5f * Wave(t, m.length / 2, 0.25f));
    };
    m.turns[L_FORE] = [=](float t) { return V3(-10 - 3 * Wave(t, m.length, 0.3f), 0, 0); };
    m.turns[R_FORE] = [=](float t) { return V3(-10 + 3 * Wave(t, m.length, 0.35f), 0, 0); };
}

void Breathing(Motion& m, float depth) {
    // Two breaths per clip, with a slow sway over the whole length. This fills in the SPINE and
    // CHEST turns, so a clip that wants its own must assign them after this call.
    m.turns[SPINE] = [=](float t) { return V3(depth * Wave(t, m.length / 2), 0, 1.5f * Wave(t, m.length, 0.05f)); };
    m.turns[CHEST] = [=](float t) { return V3(depth * Wave(t, m.length / 2, 0.1f), 0, 0); };
}

// Each entry is a path below the output folder, without extension, and its motion. The templates'
// states look up the Crowd/Animations names, so a clip renamed here has to be renamed there as
// well.
std::vector<std::pair<std::string, Motion>> Clips() {
    std::vector<std::pair<std::string, Motion>> clips;
    {  // Standing easy: breathing, the weight moving from foot to foot, looking about.
        Motion m;
        m.length = 4.0f;
        Breathing(m, 1.5f);
        RelaxedArms(m, 3);
        // The height stays between -0.008 and 0, so the body only ever sinks from its bind height.
        m.shift = [=](float t) { return V3(0.018f * Wave(t, 4.0f), -0.004f - 0.004f * Wave(t, 2.0f, 0.25f), 0); };
        m.turns[HIPS] = [=](float t) { return V3(0, 0, -2.5f * Wave(t, 4.0f)); };
        m.turns[HEAD] = [=](float t) { return V3(3 * Wave(t, 4.0f, 0.3f), 14 * Wave(t, 4.0f, 0.4f), 2.5f * Wave(t, 4.0f)); };
        // The legs hang from the hips and would tilt with them; the opposite turn of the same size
        // keeps them upright while the weight shifts. The next clip does the same with 3 degrees.
        m.turns[L_UPLEG] = [=](float t) { return V3(0, 0, 2.5f * Wave(t, 4.0f)); };
        m.turns[R_UPLEG] = [=](float t) { return V3(0, 0, 2.5f * Wave(t, 4.0f)); };
        clips.emplace_back("Animations/Idles/idle0", m);
    }
    {  // Arms folded, head tilting, shifting from foot to foot.
        Motion m;
        m.length = 6.0f;
        Breathing(m, 1.2f);
        // Here z is positive on the left and negative on the right, the reverse of the relaxed
        // arms, so both arms cross in front of the body.
        m.turns[L_ARM] = [=](float t) { return V3(-28 + 2 * Wave(t, 6.0f), 0, 18); };
        m.turns[R_ARM] = [=](float t) { return V3(-30 + 2 * Wave(t, 6.0f, 0.1f), 0, -18); };
        m.turns[L_FORE] = [=](float t) { return V3(-100, 0, 38 + 2 * Wave(t, 3.0f)); };
        m.turns[R_FORE] = [=](float t) { return V3(-96, 0, -38 - 2 * Wave(t, 3.0f, 0.2f)); };
        m.shift = [=](float t) { return V3(0.025f * Wave(t, 6.0f), -0.006f, 0); };
        m.turns[HIPS] = [=](float t) { return V3(0, 6 * Wave(t, 6.0f, 0.25f), -3 * Wave(t, 6.0f)); };
        m.turns[HEAD] = [=](float t) { return V3(-4 + 3 * Wave(t, 3.0f), -10 * Wave(t, 6.0f, 0.3f), 6 * Wave(t, 6.0f, 0.1f)); };
        m.turns[L_UPLEG] = [=](float t) { return V3(0, 0, 3 * Wave(t, 6.0f)); };
        m.turns[R_UPLEG] = [=](float t) { return V3(-4, 0, 3 * Wave(t, 6.0f)); };
        // With the thigh 4 degrees forward, bending the shin 8 degrees back keeps this knee
        // slightly loose.
        m.turns[R_LEG] = [](float) { return V3(8, 0, 0); };
        clips.emplace_back("Animations/Idles/idle1", m);
    }
    {  // Impatient: hands on the hips, bouncing on the toes, looking left and right.
        Motion m;
        m.length = 3.0f;
        Breathing(m, 2.0f);
        m.turns[L_ARM] = [=](float t) { return V3(8, 0, -42 + 3 * Wave(t, 1.5f)); };
        m.turns[R_ARM] = [=](float t) { return V3(8, 0, 42 - 3 * Wave(t, 1.5f, 0.1f)); };
        // The upper arm points outwards by about 42 degrees; 95 degrees the other way at the elbow
        // brings the hand back in to the hip.
        m.turns[L_FORE] = [](float) { return V3(-20, 0, 95); };
        m.turns[R_FORE] = [](float) { return V3(-20, 0, -95); };
        m.shift = [=](float t) { return V3(0, 0.012f * (0.5f + 0.5f * Wave(t, 0.75f)), 0); };
        m.turns[HEAD] = [=](float t) { return V3(-3, 25 * Wave(t, 3.0f), 0); };
        // Comes after Breathing on purpose: it replaces the chest's breathing with a turn that
        // goes with the head.
        m.turns[CHEST] = [=](float t) { return V3(-2, 8 * Wave(t, 3.0f, 0.9f), 0); };
        clips.emplace_back("Animations/Idles/idle2", m);
    }
    {  // Bouncing with the arms up, waving in turn.
        Motion m;
        m.length = 4.0f;
        m.loop = false;
        // An envelope that is 0 at the start, 1 from 0.4 s to half a second before the end, and 0
        // again at the end. Every turn and shift is multiplied by it, so the dance leaves from the
        // rest pose and returns to it; a clip that does not loop gets no matching last key from
        // Keys.
        auto in = [=](float t) { return Ease(t, 0.0f, 0.4f) * (1.0f - Ease(t, m.length - 0.5f, m.length)); };
        m.shift = [=](float t) { return V3(0.03f * Wave(t, 1.0f) * in(t), -0.05f * (0.5f + 0.5f * Wave(t, 0.5f)) * in(t), 0); };
        // The 150 is mirrored but the 15 is not, so the raised arms lean to the same side
        // together: at the wave's crest the left stands at -165 and the right at 135.
        m.turns[L_ARM] = [=](float t) { return V3(0, 0, -150 * in(t)-15 * Wave(t, 1.0f) * in(t)); };
        m.turns[R_ARM] = [=](float t) { return V3(0, 0, 150 * in(t)-15 * Wave(t, 1.0f) * in(t)); };
        m.turns[L_FORE] = [=](float t) { return V3(-15 * in(t), 0, -25 * Wave(t, 1.0f, 0.15f) * in(t)); };
        m.turns[R_FORE] = [=](float t) { return V3(-15 * in(t), 0, -25 * Wave(t, 1.0f, 0.15f) * in(t)); };
        m.turns[SPINE] = [=](float t) { return V3(0, 0, 5 * Wave(t, 1.0f, 0.05f) * in(t)); };
        m.turns[HEAD] = [=](float t) { return V3(6 * Wave(t, 0.5f, 0.2f) * in(t), 0, -8 * Wave(t, 1.0f, 0.1f) * in(t)); };
        // Thighs forward and shins back on the same half-second wave as the dip of the hips, so
        // the knees bend as the body sinks. Changing one period alone would make the feet slide up
        // and down.
        for (int up : {L_UPLEG, R_UPLEG})
            m.turns[up] = [=](float t) { return V3(-12 * (0.5f + 0.5f * Wave(t, 0.5f)) * in(t), 0, 0); };
        for (int leg : {L_LEG, R_LEG})
            m.turns[leg] = [=](float t) { return V3(22 * (0.5f + 0.5f * Wave(t, 0.5f)) * in(t), 0, 0); };
        clips.emplace_back("Animations/Dances/dance0", m);
    }
    {  // Twisting from side to side, elbows bent, knees going.
        Motion m;
        m.length = 4.0f;
        m.loop = false;
        auto in = [=](float t) { return Ease(t, 0.0f, 0.4f) * (1.0f - Ease(t, m.length - 0.5f, m.length)); };
        m.turns[HIPS] = [=](float t) { return V3(0, 22 * Wave(t, 1.0f) * in(t), 0); };
        // The chest is carried round by the hips, so -30 against their 22 leaves the shoulders
        // turned roughly 8 degrees the other way, which gives the twist.
        m.turns[CHEST] = [=](float t) { return V3(0, -30 * Wave(t, 1.0f, 0.08f) * in(t), 0); };
        m.turns[HEAD] = [=](float t) { return V3(0, 12 * Wave(t, 1.0f, 0.12f) * in(t), 4 * Wave(t, 0.5f) * in(t)); };
        // The envelope covers the constant part as well, so the bent arms also fade in and out
        // instead of jumping into place.
        m.turns[L_ARM] = [=](float t) { return V3((-35 + 30 * Wave(t, 1.0f, 0.2f)) * in(t), 0, -20 * in(t)); };
        m.turns[R_ARM] = [=](float t) { return V3((-35 - 30 * Wave(t, 1.0f, 0.2f)) * in(t), 0, 20 * in(t)); };
        m.turns[L_FORE] = [=](float t) { return V3(-95 * in(t), 0, 0); };
        m.turns[R_FORE] = [=](float t) { return V3(-95 * in(t), 0, 0); };
        // Shares its period and phase with the leg turns below, which keeps the dip and the
        // bending knees together.
        m.shift = [=](float t) { return V3(0, -0.04f * (0.5f + 0.5f * Wave(t, 0.5f, 0.25f)) * in(t), 0); };
        for (int up : {L_UPLEG, R_UPLEG})
            m.turns[up] = [=](float t) { return V3(-14 * (0.5f + 0.5f * Wave(t, 0.5f, 0.25f)) * in(t), 0, 0); };
        for (int leg : {L_LEG, R_LEG})
            m.turns[leg] = [=](float t) { return V3(26 * (0.5f + 0.5f * Wave(t, 0.5f, 0.25f)) * in(t), 0, 0); };
        clips.emplace_back("Animations/Dances/dance1", m);
    }
    {  // Pumping both fists over the head, leaning in.
        Motion m;
        m.length = 3.5f;
        m.loop = false;
        auto in = [=](float t) { return Ease(t, 0.0f, 0.4f) * (1.0f - Ease(t, m.length - 0.5f, m.length)); };
        // Runs between 0 and 1 instead of -1 and 1, so it blends between two poses.
        auto pump = [=](float t, float lag) { return 0.5f + 0.5f * Wave(t, 0.6f, lag); };
        // As the pump goes from 0 to 1 the upper arm rises from 95 to 135 degrees while the elbow
        // opens from 60 to 10, so the fist is driven upwards.
        m.turns[L_ARM] = [=](float t) { return V3(-20 * in(t), 0, (-95 - 40 * pump(t, 0.0f)) * in(t)); };
        m.turns[R_ARM] = [=](float t) { return V3(-20 * in(t), 0, (95 + 40 * pump(t, 0.0f)) * in(t)); };
        m.turns[L_FORE] = [=](float t) { return V3(0, 0, (60 - 50 * pump(t, 0.08f)) * in(t)); };
        m.turns[R_FORE] = [=](float t) { return V3(0, 0, (-60 + 50 * pump(t, 0.08f)) * in(t)); };
        m.turns[SPINE] = [=](float t) { return V3(8 * pump(t, 0.1f) * in(t), 0, 0); };
        m.turns[HEAD] = [=](float t) { return V3((-12 + 10 * pump(t, 0.15f)) * in(t), 0, 0); };
        m.shift = [=](float t) { return V3(0, -0.03f * pump(t, 0.05f) * in(t), 0); };
        for (int leg : {L_LEG, R_LEG}) m.turns[leg] = [=](float t) { return V3(14 * pump(t, 0.05f) * in(t), 0, 0); };
        for (int up : {L_UPLEG, R_UPLEG}) m.turns[up] = [=](float t) { return V3(-7 * pump(t, 0.05f) * in(t), 0, 0); };
        clips.emplace_back("Animations/Dances/dance2", m);
    }
    {  // The template's own idle (a calm version of the first).
        // The same motion under another path. It relies on idle0 being the first entry, and it is
        // copied out first because emplace_back may move the vector's storage.
        Motion m = clips[0].second;
        clips.emplace_back("Crowd/Animations/idle", m);
    }
    {  // Cheering: clapping above the chest twice, then back.
        Motion m;
        m.length = 2.0f;
        m.loop = false;
        auto in = [=](float t) { return Ease(t, 0.0f, 0.3f) * (1.0f - Ease(t, 1.5f, 2.0f)); };
        auto clap = [=](float t) { return 0.5f + 0.5f * Wave(t, 0.4f); };
        // Inward is positive for the left arm, so the arms are closest at clap = 0, with 18
        // degrees, and furthest apart at clap = 1, with 4.
        m.turns[L_ARM] = [=](float t) { return V3(-60 * in(t), 0, (18 - 14 * clap(t)) * in(t)); };
        m.turns[R_ARM] = [=](float t) { return V3(-60 * in(t), 0, (-18 + 14 * clap(t)) * in(t)); };
        m.turns[L_FORE] = [=](float t) { return V3(-70 * in(t), 0, 30 * in(t)); };
        m.turns[R_FORE] = [=](float t) { return V3(-70 * in(t), 0, -30 * in(t)); };
        m.turns[HEAD] = [=](float t) { return V3(-10 * in(t), 0, 0); };
        m.shift = [=](float t) { return V3(0, 0.02f * clap(t) * in(t), 0); };
        clips.emplace_back("Crowd/Animations/action", m);
    }
    {  // Throwing the coins back: the right arm winds back and flings forward, the body follows.
        Motion m;
        m.length = 1.0f;
        m.loop = false;
        // The wind-up peaks at 0.35 s and is gone by 0.55 s, exactly while the fling below rises,
        // so one pose passes into the other. The arm goes from 45 degrees back at 0.35 s through
        // -32.5 at 0.45 s to -110 at 0.55 s.
        auto wind = [](float t) { return Ease(t, 0.0f, 0.35f) * (1.0f - Ease(t, 0.35f, 0.55f)); };
        auto fling = [](float t) { return Ease(t, 0.35f, 0.55f) * (1.0f - Ease(t, 0.65f, 1.0f)); };
        m.turns[R_ARM] = [=](float t) { return V3(45 * wind(t) - 110 * fling(t), 0, 15 * wind(t)); };
        m.turns[R_FORE] = [=](float t) { return V3(-80 * wind(t) - 15 * fling(t), 0, 0); };
        m.turns[L_ARM] = [=](float t) { return V3(-15 * wind(t) + 10 * fling(t), 0, -12 * (wind(t) + fling(t))); };
        m.turns[CHEST] = [=](float t) { return V3(-4 * wind(t) + 8 * fling(t), -18 * wind(t) + 15 * fling(t), 0); };
        m.turns[HEAD] = [=](float t) { return V3(-6 * fling(t), 8 * wind(t) - 6 * fling(t), 0); };
        clips.emplace_back("Crowd/Animations/giveMoney", m);
    }
    {  // Walking: legs swinging from the hips with the knee bending as the foot comes through, the
        // arms swinging against the legs, the hips bobbing twice a stride and turning with it.
        Motion m;
        m.length = 0.9f;
        // Equal to the clip's length, so one loop is one full stride. Changing one without the
        // other would make the loop jump.
        const float stride = 0.9f;
        auto leg = [=](float t, float lag) { return Wave(t, stride, lag); };
        // The knee bends most while the leg swings forward under the body.
        auto knee = [=](float t, float lag) { return std::max(0.0f, Wave(t, stride, lag + 0.2f)); };
        // A positive wave puts the left leg forward; the phase of 0.5 below puts the right leg
        // exactly opposite.
        m.turns[L_UPLEG] = [=](float t) { return V3(-26 * leg(t, 0.0f), 0, 0); };
        m.turns[R_UPLEG] = [=](float t) { return V3(-26 * leg(t, 0.5f), 0, 0); };
        m.turns[L_LEG] = [=](float t) { return V3(8 + 42 * knee(t, 0.0f), 0, 0); };
        m.turns[R_LEG] = [=](float t) { return V3(8 + 42 * knee(t, 0.5f), 0, 0); };
        // The same wave as the left leg with the opposite sign, so the left arm goes back while
        // the left leg goes forward.
        m.turns[L_ARM] = [=](float t) { return V3(22 * leg(t, 0.05f), 0, -5); };
        m.turns[R_ARM] = [=](float t) { return V3(22 * leg(t, 0.55f), 0, 5); };
        // The elbow closes further, from 18 up to 30 degrees, only while its arm is in front of
        // the body.
        m.turns[L_FORE] = [=](float t) { return V3(-18 - 12 * std::max(0.0f, -leg(t, 0.1f)), 0, 0); };
        m.turns[R_FORE] = [=](float t) { return V3(-18 - 12 * std::max(0.0f, -leg(t, 0.6f)), 0, 0); };
        m.turns[HIPS] = [=](float t) { return V3(3, 7 * leg(t, 0.0f), 2 * Wave(t, stride, 0.25f)); };
        m.turns[CHEST] = [=](float t) { return V3(2, -9 * leg(t, 0.02f), 0); };
        m.turns[HEAD] = [=](float t) { return V3(-2, 3 * leg(t, 0.5f), 0); };
        // Highest at t = 0, when the legs pass each other, and lowest, at -0.04, a quarter stride
        // later when they are furthest apart.
        m.shift = [=](float t) { return V3(0, -0.02f + 0.02f * Wave(t, stride / 2, 0.25f), 0); };
        clips.emplace_back("Crowd/Animations/walk", m);
    }
    {  // Falling backwards to the ground and lying still.
        Motion m;
        m.length = 1.2f;
        m.loop = false;
        // Stays at 1 after 0.9 s. There is no envelope here, so the clip ends in the lying pose
        // instead of returning to rest.
        auto down = [](float t) { return Ease(t, 0.0f, 0.9f); };
        // The knees give way by 0.35 s; after 0.5 s the effect fades to 0.3, not to zero, so the
        // limbs stay a little bent on the ground.
        auto buckle = [](float t) { return Ease(t, 0.0f, 0.35f) * (1.0f - 0.7f * Ease(t, 0.5f, 1.0f)); };
        // Takes 0.82 off the hips' bind height of 0.95 and moves them back by 0.35.
        m.shift = [=](float t) { return V3(0, -0.82f * down(t), -0.35f * down(t)); };
        m.turns[HIPS] = [=](float t) { return V3(-88 * down(t), 0, 0); };
        m.turns[SPINE] = [=](float t) { return V3(10 * buckle(t), 0, 0); };
        m.turns[HEAD] = [=](float t) { return V3(25 * buckle(t) - 10 * down(t), 12 * down(t), 0); };
        m.turns[L_ARM] = [=](float t) { return V3(-40 * buckle(t), 0, -70 * down(t)); };
        m.turns[R_ARM] = [=](float t) { return V3(-50 * buckle(t), 0, 60 * down(t)); };
        m.turns[L_FORE] = [=](float t) { return V3(-30 * down(t), 0, 0); };
        m.turns[R_FORE] = [=](float t) { return V3(-50 * down(t), 0, 0); };
        // The hips' turn of -88 would swing the legs up with it, so the thighs turn the other way.
        // The left one ends at 70 - 40 * 0.3 = 58, the right one at 85 - 50 * 0.3 = 70.
        m.turns[L_UPLEG] = [=](float t) { return V3(70 * down(t) - 40 * buckle(t), 0, -6 * down(t)); };
        m.turns[R_UPLEG] = [=](float t) { return V3(85 * down(t) - 50 * buckle(t), 0, 8 * down(t)); };
        m.turns[L_LEG] = [=](float t) { return V3(40 * buckle(t) + 10 * down(t), 0, 0); };
        m.turns[R_LEG] = [=](float t) { return V3(55 * buckle(t), 0, 0); };
        clips.emplace_back("Crowd/Animations/fall", m);
    }
    return clips;
}

// The bytes are written in binary mode, so line ends are the same on every platform.
bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    return WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()), error);
}

// ---- The template --------------------------------------------------------------------------------

struct BodyPart {
    int bone;
    bool box;
    V3 size;  // box size, or (radius, height, 0) of a capsule along the bone
    V3 centre;  // from the bone
    float mass;  // kg
    // The bone whose body this one is joined to. It need not be the direct parent: the chest joins
    // the hips past the spine, which has no body. It must have an entry of its own in PARTS,
    // though, or the joint would point at a bone without a Rigidbody.
    int joinTo;  // -1: the root body
    bool hinge;
    // Limits in degrees. A hinge uses lo and hi, the other joints swing and twist; the unused pair
    // stays 0.
    float swing, twist, lo, hi;
};

// One entry per bone at most. Hands and feet have none: the forearm's capsule is 0.34 long against
// a forearm of 0.25, so it also covers part of the hand. Elbows and knees have opposite limits
// because -x folds a limb forwards and +x backwards.
const BodyPart PARTS[] = {
    {HIPS, true, {0.3f, 0.2f, 0.2f}, {0, 0, 0}, 12, -1, false, 0, 0, 0, 0},
    {CHEST, true, {0.32f, 0.3f, 0.2f}, {0, 0.1f, 0}, 14, HIPS, false, 25, 15, 0, 0},
    {HEAD, false, {0.1f, 0.26f, 0}, {0, 0.1f, 0}, 5, CHEST, false, 35, 40, 0, 0},
    {L_ARM, false, {0.055f, 0.28f, 0}, {0, -0.14f, 0}, 2.5f, CHEST, false, 80, 30, 0, 0},
    {L_FORE, false, {0.045f, 0.34f, 0}, {0, -0.17f, 0}, 2, L_ARM, true, 0, 0, -130, 5},
    {R_ARM, false, {0.055f, 0.28f, 0}, {0, -0.14f, 0}, 2.5f, CHEST, false, 80, 30, 0, 0},
    {R_FORE, false, {0.045f, 0.34f, 0}, {0, -0.17f, 0}, 2, R_ARM, true, 0, 0, -130, 5},
    {L_UPLEG, false, {0.08f, 0.42f, 0}, {0, -0.21f, 0}, 8, HIPS, false, 60, 20, 0, 0},
    {L_LEG, false, {0.06f, 0.44f, 0}, {0, -0.2f, 0}, 5, L_UPLEG, true, 0, 0, -5, 130},
    {R_UPLEG, false, {0.08f, 0.42f, 0}, {0, -0.21f, 0}, 8, HIPS, false, 60, 20, 0, 0},
    {R_LEG, false, {0.06f, 0.44f, 0}, {0, -0.2f, 0}, 5, R_UPLEG, true, 0, 0, -5, 130},
};

ordered_json V(const V3& v) { return ordered_json::array({v.x, v.y, v.z}); }

// Writes the bone and, through recursion, everything below it. The offsets keep their z here,
// unlike in the glTF nodes, because the template uses the tool's own left-handed space.
ordered_json BoneObject(int b) {
    ordered_json o = {{"name", BoneName(b)}, {"position", V(BONES[b].offset)}};
    ordered_json components = ordered_json::array();
    for (const BodyPart& p : PARTS) {
        if (p.bone != b) continue;
        components.push_back(
            {{"type", "Rigidbody"}, {"mass", p.mass}, {"isKinematic", true}, {"angularDrag", 0.3}, {"drag", 0.05}});
        if (p.box)
            components.push_back({{"type", "BoxCollider"}, {"size", V(p.size)}, {"center", V(p.centre)}, {"isTrigger", true}});
        else
            components.push_back({{"type", "CapsuleCollider"}, {"radius", p.size.x}, {"height", p.size.y},
                {"center", V(p.centre)}, {"direction", 1}, {"isTrigger", true}});
        // Skips the hips, the root body that the other joints lead back to.
        if (p.joinTo >= 0) {
            // The axis runs from the joint along the body part: upwards for chest and head,
            // downwards for the limbs. A new part that extends upwards has to be added to this
            // condition.
            ordered_json joint = {{"type", "CharacterJoint"}, {"connectedBody", BonePath(p.joinTo)},
                {"axis", V(p.bone == CHEST || p.bone == HEAD ? V3(0, 1, 0) : V3(0, -1, 0))}};
            if (p.hinge) {
                joint["hinge"] = true;
                joint["swingAxis"] = V(V3(1, 0, 0));
                joint["lowLimit"] = p.lo;
                joint["highLimit"] = p.hi;
            } else {
                joint["swingLimit"] = p.swing;
                joint["twistLimit"] = p.twist;
            }
            components.push_back(joint);
        }
    }
    // Bones without a body, such as the spine, get no components key at all.
    if (!components.empty()) o["components"] = components;
    ordered_json children = ordered_json::array();
    for (int c = 0; c < BONE_COUNT; ++c)
        if (BONES[c].parent == b) children.push_back(BoneObject(c));
    if (!children.empty()) o["children"] = children;
    return o;
}

}  // namespace

// Stops at the first failure with the reason in error; files written before that stay on disk.
bool GenerateHumanoid(const std::string& dir, std::string& error) {
    if (!WriteFile(dir + "/Crowd/Meshes/Person.glb", EncodeSkinnedGlb(BuildPerson()), error)) return false;
    for (const auto& [path, motion] : Clips())
        if (!WriteText(dir + "/" + path + ".anim.json", ClipJson(motion), error)) return false;
    return true;
}

static bool GenerateWalkerTemplate(const std::string& dir, const ordered_json& skins, std::string& error);

// Builds the skins once and uses them for both templates, the spectator first and then the walker.
bool GenerateCrowdTemplate(const std::string& dir, std::string& error) {
    // Clothes and skin tones: (skin, top, bottom, shoes, hair) materials for each of the skins.
    const char* looks[][5] = {
        {"SkinLight", "TopRed", "BottomJeans", "ShoesWhite", "HairBrown"},
        {"SkinDark", "TopYellow", "BottomGrey", "ShoesBlack", "HairBlack"},
        {"SkinMedium", "TopGreen", "BottomKhaki", "ShoesBrown", "HairBlack"},
        {"SkinPale", "TopBlue", "BottomBlack", "ShoesRed", "HairBlond"},
        {"SkinTan", "TopWhite", "BottomJeans", "ShoesBlack", "HairRed"},
    };
    ordered_json skins = ordered_json::array();
    int index = 0;
    for (const auto& look : looks) {
        ordered_json materials = ordered_json::array();
        // The columns follow Slot, because the renderer's materials line up with the mesh's
        // primitives by position.
        for (const char* m : look) materials.push_back(std::string("Crowd/Materials/") + m);
        // The braces are evaluated left to right, so index has already grown when it is compared:
        // the first skin is named Skin0 and is the one that starts active.
        skins.push_back({{"name", "Skin" + std::to_string(index++)}, {"active", index == 1},
            {"components",
                {{{"type", "MeshFilter"}, {"mesh", "Crowd/Meshes/Person"}},
                    {{"type", "SkinnedMeshRenderer"}, {"materials", materials}, {"rootBone", "."}}}}});
    }
    auto state = [](const char* name, const char* clip) {
        return ordered_json{{"name", name}, {"clip", std::string("Crowd/Animations/") + clip}};
    };
    // An action is started by a trigger and ends by itself through its exit time, while giveMoney
    // lasts as long as its flag is true. No entry starts from fall by name; only the "*" entries
    // could apply there.
    ordered_json transitions = {
        {{"from", "idle"}, {"to", "action"}, {"trigger", "action"}, {"duration", 0.3}},
        {{"from", "action"}, {"to", "idle"}, {"exitTime", 1.0}, {"duration", 0.4}},
        {{"from", "*"}, {"to", "giveMoney"}, {"conditions", {{{"name", "giveMoney"}, {"value", true}}}}, {"duration", 0.2}},
        {{"from", "giveMoney"}, {"to", "idle"}, {"conditions", {{{"name", "giveMoney"}, {"value", false}}}}, {"duration", 0.35}},
        {{"from", "*"}, {"to", "fall"}, {"conditions", {{{"name", "Fall"}, {"value", true}}}}, {"duration", 0.1}},
    };
    // The hips sit directly under the root, as the paths from BonePath expect, and the skins hang
    // beside them in their own group. State names have to match the names used in the transitions.
    ordered_json root = {{"name", "Spectator"},
        {"components",
            {{{"type", "Animator"}, {"defaultState", "idle"}, {"keepPoseOnDisable", true},
                 {"states",
                     {state("idle", "idle"), state("action", "action"), state("giveMoney", "giveMoney"), state("fall", "fall")}},
                 {"transitions", transitions}},
                {{"type", "Spectator"}}}},
        {"children", {BoneObject(HIPS), {{"name", "DeformationSystem"}, {"children", skins}}}}};
    if (!WriteText(dir + "/Crowd/Person.prefab.json", root.dump(2) + "\n", error)) return false;
    return GenerateWalkerTemplate(dir, skins, error);
}

// A person who strolls about the scenery: the same rig and skins without the ragdoll's bodies, one
// capsule tagged "Character" that weapons knock over, walking until it has nowhere to go.
static bool GenerateWalkerTemplate(const std::string& dir, const ordered_json& skins, std::string& error) {
    // A std::function, because a lambda held in an auto variable could not call itself here. It
    // nests the bones as BoneObject does, so the same clips fit, but leaves out the bodies and
    // joints.
    std::function<ordered_json(int)> bones = [&](int b) {
        ordered_json o = {{"name", BoneName(b)}, {"position", V(BONES[b].offset)}};
        ordered_json children = ordered_json::array();
        for (int c = 0; c < BONE_COUNT; ++c)
            if (BONES[c].parent == b) children.push_back(bones(c));
        if (!children.empty()) o["children"] = children;
        return o;
    };
    auto state = [](const char* name, const char* clip) {
        return ordered_json{{"name", name}, {"clip", std::string("Crowd/Animations/") + clip}};
    };
    // Nothing here leads from walk to idle or back, so the table by itself only ever brings about
    // the fall.
    ordered_json transitions = {
        {{"from", "*"}, {"to", "fall"}, {"conditions", {{{"name", "Fall"}, {"value", true}}}}, {"duration", 0.1}},
    };
    // The capsule spans y 0.005 to 1.755, from the ground to the top of the hair at bind. It
    // belongs to the root and not to a bone, so the clips' bone curves do not move it.
    ordered_json root = {{"name", "Walker"}, {"tag", "Character"},
        {"components",
            {{{"type", "Animator"}, {"defaultState", "walk"}, {"keepPoseOnDisable", true},
                 {"states", {state("walk", "walk"), state("idle", "idle"), state("fall", "fall")}}, {"transitions", transitions}},
                {{"type", "Rigidbody"}, {"mass", 60.0}, {"isKinematic", true}},
                // A trigger: it pushes nothing it walks through (debris, coins), and weapons still see it.
                {{"type", "CapsuleCollider"}, {"radius", 0.25}, {"height", 1.75}, {"center", V(V3(0, 0.88f, 0))},
                    {"direction", 1}, {"isTrigger", true}},
                {{"type", "Character"}}}},
        {"children", {bones(HIPS), {{"name", "DeformationSystem"}, {"children", skins}}}}};
    return WriteText(dir + "/Crowd/Walker.prefab.json", root.dump(2) + "\n", error);
}

}  // namespace contentgen
