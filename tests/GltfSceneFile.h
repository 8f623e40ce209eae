/*
 * Builds a glTF document piece by piece in JSON arrays and one byte buffer, then joins them in
 * Json. Each Add method appends an entry and returns its index, and those indices are how nodes,
 * meshes and materials refer to each other. Geometry and embedded pictures go through AddView,
 * which copies their bytes into bin and records where they lie. Entries are never removed or
 * reordered here, so an index stays valid for the life of the object.
 */
#pragma once
// Small glTF scene files written by tests: nodes (translation / rotation / scale or a matrix,
// children), meshes of primitives (triangles, strips or fans, with a material each) and materials
// with a colour and an optional picture file. The buffer is embedded as a data URI, so one .gltf
// file (and the pictures it names beside it) is the whole model. Positions are glTF's own axes.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_gltf {

struct Primitive {
    std::vector<float> positions;  // x, y, z per vertex
    // Zero-based vertex numbers, so 1 means the floats at 3, 4 and 5 of positions.
    std::vector<uint32_t> indices;
    int mode = 4;  // 4 triangles, 5 strip, 6 fan
    // An index returned by one of the AddMaterial methods; a negative value leaves the material
    // out of the file.
    int material = -1;
};

class SceneFile {
public:
    // A parent must have been added before its children, since its entry is changed here. A
    // negative parent makes the node a root of the scene. Empty vectors are left out of the file,
    // so a reader applies the glTF defaults.
    int AddNode(const std::string& name, int parent = -1, std::vector<double> translation = {}, std::vector<double> rotation = {},
        std::vector<double> scale = {}) {
        nlohmann::json n = {{"name", name}};
        if (!translation.empty()) n["translation"] = translation;
        if (!rotation.empty()) n["rotation"] = rotation;
        if (!scale.empty()) n["scale"] = scale;
        nodes.push_back(n);
        int index = static_cast<int>(nodes.size()) - 1;
        if (parent < 0)
            roots.push_back(index);
        else
            nodes[static_cast<size_t>(parent)]["children"].push_back(index);
        return index;
    }
    // Takes 16 numbers, column after column, so a translation sits at positions 12, 13 and 14.
    // glTF lets a node have either a matrix or translation, rotation and scale, so use this on a
    // node added without those.
    void SetMatrix(int node, const std::vector<double>& columnMajor) { nodes[static_cast<size_t>(node)]["matrix"] = columnMajor; }
    void SetMesh(int node, int mesh) { nodes[static_cast<size_t>(node)]["mesh"] = mesh; }
    // Each primitive gets its own two accessors, with nothing shared. In a new file a mesh of one
    // box uses accessor 0 for positions and accessor 1 for indices.
    int AddMesh(const std::string& name, const std::vector<Primitive>& primitives) {
        nlohmann::json prims = nlohmann::json::array();
        for (const Primitive& p : primitives) {
            nlohmann::json prim = {
                {"attributes", {{"POSITION", AddPositions(p.positions)}}}, {"indices", AddIndices(p.indices)}, {"mode", p.mode}};
            if (p.material >= 0) prim["material"] = p.material;
            prims.push_back(prim);
        }
        meshes.push_back({{"name", name}, {"primitives", prims}});
        return static_cast<int>(meshes.size()) - 1;
    }
    // The colour is glTF's base colour factor: red, green, blue and alpha. A picture needs two
    // more entries, because the material names a texture and the texture names an image. Each call
    // adds its own pair, even for a picture used before.
    int AddMaterial(const std::string& name, std::vector<double> color, const std::string& pictureUri = "") {
        nlohmann::json m = {{"name", name}, {"pbrMetallicRoughness", {{"baseColorFactor", color}}}};
        if (!pictureUri.empty()) {
            images.push_back({{"uri", pictureUri}});
            textures.push_back({{"source", images.size() - 1}});
            m["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", textures.size() - 1}};
        }
        materials.push_back(m);
        return static_cast<int>(materials.size()) - 1;
    }
    // A material whose picture is embedded in the buffer (as a .glb carries it).
    int AddMaterialWithEmbeddedPicture(const std::string& name, const std::vector<unsigned char>& png) {
        // The picture shares bin with the geometry and is found through its buffer view, so it has
        // no uri but must state its type.
        images.push_back({{"bufferView", AddView(png.data(), png.size())}, {"mimeType", "image/png"}});
        textures.push_back({{"source", images.size() - 1}});
        materials.push_back({{"name", name}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", textures.size() - 1}}}}}});
        return static_cast<int>(materials.size()) - 1;
    }
    // A box of the given half sizes around (0, 0, 0): 8 corners, 12 triangles.
    static Primitive Box(float hx, float hy, float hz, int material = -1) {
        // The bits of the corner number choose the signs: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 (binary 101) is (+hx, -hy, +hz).
        Primitive p;
        for (int i = 0; i < 8; ++i)
            p.positions.insert(p.positions.end(), {(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
        // Two triangles per face, in the order -z, +z, -y, +y, -x, +x. With positive half sizes
        // each one runs counter-clockwise seen from outside, which glTF treats as the front; keep
        // that order when editing.
        p.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        p.material = material;
        return p;
    }

    nlohmann::json Json() const {
        nlohmann::json doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}, {"scenes", {{{"nodes", roots}}}}, {"nodes", nodes}};
        // Empty lists are left out, because glTF does not allow these arrays to be present without
        // entries.
        if (!meshes.empty()) doc["meshes"] = meshes;
        if (!materials.empty()) doc["materials"] = materials;
        if (!images.empty()) doc["images"] = images;
        if (!textures.empty()) doc["textures"] = textures;
        if (!bin.empty()) {
            // There is a single buffer, which is why AddView always writes buffer 0.
            doc["buffers"] = {{{"byteLength", bin.size()}, {"uri", "data:application/octet-stream;base64," + Base64(bin)}}};
            doc["bufferViews"] = views;
            doc["accessors"] = accessors;
        }
        return doc;
    }
    // Replaces an existing file. The folder must already exist; the temporary stream closes, and
    // so flushes, at the end of the statement.
    void Write(const std::filesystem::path& file) const { std::ofstream(file) << Json().dump(); }

    // These lists are public, so a test can also edit entries directly before calling Json.
    std::vector<nlohmann::json> nodes;
    std::vector<int> roots;
    nlohmann::json meshes = nlohmann::json::array(), materials = nlohmann::json::array();
    nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
    nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
    std::vector<unsigned char> bin;

private:
    int AddView(const void* data, size_t size) {
        while (bin.size() % 4) bin.push_back(0);
        // Taken after the padding above, which keeps 4-byte values aligned as glTF requires. With
        // 10 bytes in bin, two zeros are added and the new view starts at 12.
        size_t offset = bin.size();
        bin.resize(offset + size);
        std::memcpy(bin.data() + offset, data, size);
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        return static_cast<int>(views.size()) - 1;
    }
    int AddPositions(const std::vector<float>& p) {
        // glTF requires the bounds of a POSITION accessor. These start values give way to any
        // ordinary coordinate; i % 3 picks the axis.
        std::vector<float> lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < p.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], p[i]);
            hi[i % 3] = std::max(hi[i % 3], p[i]);
        }
        // The count is in vertices, not floats: a box has 24 floats, so 96 bytes and a count of 8.
        accessors.push_back({{"bufferView", AddView(p.data(), p.size() * 4)}, {"componentType", 5126}, {"count", p.size() / 3},
            {"type", "VEC3"}, {"min", lo}, {"max", hi}});
        return static_cast<int>(accessors.size()) - 1;
    }
    int AddIndices(const std::vector<uint32_t>& i) {
        accessors.push_back(
            {{"bufferView", AddView(i.data(), i.size() * 4)}, {"componentType", 5125}, {"count", i.size()}, {"type", "SCALAR"}});
        return static_cast<int>(accessors.size()) - 1;
    }
    static std::string Base64(const std::vector<unsigned char>& data) {
        static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // Three bytes become four characters of 6 bits each. A short last group is padded with
        // "=": the single byte 0x4D gives "TQ==".
        for (size_t i = 0; i < data.size(); i += 3) {
            uint32_t v = static_cast<uint32_t>(data[i]) << 16;
            if (i + 1 < data.size()) v |= static_cast<uint32_t>(data[i + 1]) << 8;
            if (i + 2 < data.size()) v |= data[i + 2];
            out += A[(v >> 18) & 63];
            out += A[(v >> 12) & 63];
            out += i + 1 < data.size() ? A[(v >> 6) & 63] : '=';
            out += i + 2 < data.size() ? A[v & 63] : '=';
        }
        return out;
    }
};

}  // namespace testing_gltf
