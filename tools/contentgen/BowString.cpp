/*
 * Builds the bow's string as a binary glTF mesh and writes it among the weapons' meshes. BuildCord
 * lays out the drawn cord together with the offsets that straighten it, and EncodeCord packs those
 * arrays into one buffer described by JSON. The drawn pose is the base mesh, so the blend shape at
 * full weight gives the straight cord.
 */
#include "BowString.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "Glb.h"

namespace contentgen {
namespace {

using nlohmann::ordered_json;

// Metres, in the string object's space: the tips above and below, the nock in the middle.
constexpr float HALF_LENGTH = 0.3f;
constexpr float THICKNESS = 0.004f;
constexpr float DRAW = 0.32f;  // how far back the nock sits at full draw (the bow's DRAW_DISTANCE)

// Three floats per vertex, with positions, normals and rest in the same vertex order: a blend
// shape's offsets must match the base vertices one to one.
struct Cord {
    std::vector<float> positions, normals, rest;  // rest: the blend shape's offsets
    std::vector<uint32_t> indices;
};

// Three square rings (top tip, nock, bottom tip) joined by their sides.
Cord BuildCord() {
    Cord c;
    const float ys[3] = {HALF_LENGTH, 0.0f, -HALF_LENGTH};
    const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int ring = 0; ring < 3; ++ring)
        for (const auto& k : corners) {
            const float z = ring == 1 ? -DRAW : 0.0f;
            // glTF is right-handed: z is written mirrored, as every generated mesh is.
            c.positions.insert(c.positions.end(), {k[0] * THICKNESS * 0.5f, ys[ring], -(z + k[1] * THICKNESS * 0.5f)});
            c.normals.insert(c.normals.end(), {k[0] * 0.7071f, 0.0f, -k[1] * 0.7071f});
            // The offset is in the file's mirrored space: the nock is written around z = +0.32, so
            // -0.32 brings it back in line with the tips.
            c.rest.insert(c.rest.end(), {0.0f, 0.0f, ring == 1 ? -DRAW : 0.0f});
        }
    for (uint32_t ring = 0; ring < 2; ++ring)
        for (uint32_t side = 0; side < 4; ++side) {
            // The modulo closes the ring: side 3 of ring 0 joins vertices 3, 0, 7 and 4.
            uint32_t a = ring * 4 + side, b = ring * 4 + (side + 1) % 4, d = a + 4, e = b + 4;
            c.indices.insert(c.indices.end(), {a, d, b, b, d, e});
        }
    return c;
}

std::vector<unsigned char> EncodeCord(const Cord& c) {
    std::vector<unsigned char> bin;
    ordered_json views = ordered_json::array(), accessors = ordered_json::array();
    auto add = [&](const void* data, size_t size, int target, int componentType, size_t count, const char* type) {
        while (bin.size() % 4) bin.push_back(0);
        // The offset is read after the padding and before the data is appended, so it marks the
        // array's first byte.
        ordered_json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
        if (target) v["target"] = target;
        AppendBytes(bin, data, size);
        views.push_back(v);
        accessors.push_back(
            {{"bufferView", views.size() - 1}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return static_cast<int>(accessors.size() - 1);
    };
    const size_t n = c.positions.size() / 3;
    int pos = add(c.positions.data(), c.positions.size() * 4, 34962, 5126, n, "VEC3");
    accessors[static_cast<size_t>(pos)]["min"] = {-THICKNESS, -HALF_LENGTH, -THICKNESS};
    accessors[static_cast<size_t>(pos)]["max"] = {THICKNESS, HALF_LENGTH, DRAW + THICKNESS};
    int nrm = add(c.normals.data(), c.normals.size() * 4, 34962, 5126, n, "VEC3");
    int rest = add(c.rest.data(), c.rest.size() * 4, 34962, 5126, n, "VEC3");
    int idx = add(c.indices.data(), c.indices.size() * 4, 34963, 5125, c.indices.size(), "SCALAR");
    ordered_json primitive = {{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}}, {"indices", idx}, {"material", 0},
        {"targets", {{{"POSITION", rest}}}}};
    // glTF has no field of its own for blend shape names; by common convention they go into the
    // mesh's extras.
    ordered_json gltf = {{"asset", {{"version", "2.0"}, {"generator", "contentgen"}}}, {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}}, {"nodes", {{{"name", "BowString"}, {"mesh", 0}}}},
        {"meshes", {{{"name", "BowString"}, {"primitives", {primitive}}, {"extras", {{"targetNames", {"Rest"}}}}}}},
        {"materials", {{{"name", "String"}}}}, {"accessors", accessors}, {"bufferViews", views},
        {"buffers", {{{"byteLength", bin.size()}}}}};
    // The JSON already holds the buffer's length, so the bytes can be moved away here.
    return PackGlb(gltf.dump(), std::move(bin));
}

}  // namespace

bool GenerateBowString(const std::string& dir, std::string& error) {
    return WriteFile(dir + "/Weapons/Meshes/BowString.glb", EncodeCord(BuildCord()), error);
}

}  // namespace contentgen
