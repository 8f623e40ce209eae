// Our axes back into glTF's (see GltfLoader.cpp): z flips, and with it the winding; V flips.
#include "platform/render/GltfWriter.h"

#include <cstring>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/render/Mesh.h"

namespace platform {
namespace {

// Component type and buffer target codes as glTF writes them, taken over from OpenGL's enum
// values.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_INT = 5125;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;

// Collects the file's binary data and the JSON that describes it. Each add appends to `bytes`,
// `views` and `accessors` together, so a view and its accessor have the same index.
class BinaryBuilder {
public:
    // Appends the values as one view and one accessor; returns the accessor's index.
    int Add(const std::vector<float>& values, const char* type, int components) {
        // Accessors count elements, not floats: 12 floats as VEC3 are 4 elements.
        return AddBytes(values.data(), values.size() * sizeof(float), FLOAT, type, static_cast<int>(values.size()) / components,
            ARRAY_BUFFER);
    }
    int AddIndices(const std::vector<uint32_t>& values) {
        return AddBytes(values.data(), values.size() * sizeof(uint32_t), UNSIGNED_INT, "SCALAR", static_cast<int>(values.size()),
            ELEMENT_ARRAY_BUFFER);
    }
    // Use the reference at once: the next add can move the array and leave it dangling.
    nlohmann::json& accessor(int i) { return accessors[static_cast<size_t>(i)]; }

    std::vector<unsigned char> bytes;
    nlohmann::json views = nlohmann::json::array();
    nlohmann::json accessors = nlohmann::json::array();

private:
    int AddBytes(const void* data, size_t size, int componentType, const char* type, int count, int target) {
        while (bytes.size() % 4) bytes.push_back(0);
        // The padding above starts the view on a multiple of four, which glTF requires for
        // four-byte components.
        size_t offset = bytes.size();
        bytes.resize(offset + size);
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (size) std::memcpy(bytes.data() + offset, data, size);
        views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}, {"target", target}});
        accessors.push_back(
            {{"bufferView", views.size() - 1}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return static_cast<int>(accessors.size()) - 1;
    }
};

// glTF's numbers are little-endian.
void AppendWord(std::vector<unsigned char>& out, uint32_t word) {
    // Shifting picks bytes by value, so the result does not depend on the machine's own byte
    // order: 0x46546C67 gives 67 6C 54 46.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

void AppendChunk(std::vector<unsigned char>& out, const std::vector<unsigned char>& data, uint32_t type, unsigned char pad) {
    // Rounds up to a multiple of four: 10 becomes 12, 12 stays 12. The length written includes the
    // padding but not the two header words.
    size_t padded = (data.size() + 3) / 4 * 4;
    AppendWord(out, static_cast<uint32_t>(padded));
    AppendWord(out, type);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + (padded - data.size()), pad);
}

// One primitive: the vertices its triangles use, in their order, so that reading it back (each
// primitive's vertices appended after the last) gives the sub-mesh as it was.
nlohmann::json Primitive(const Mesh& mesh, int subMesh, BinaryBuilder& bin) {
    const std::vector<int>& tris = mesh.GetTriangles(subMesh);
    const size_t n = mesh.vertices.size();
    // The map sorts by vertex number and drops repeats. Triangles 7, 2, 5 and 5, 2, 9 give `used`
    // 2, 5, 7, 9 with ranks 0 to 3; vertices no triangle uses are left out.
    std::map<int, uint32_t> remap;
    for (int t : tris) remap.emplace(t, 0);
    std::vector<int> used;
    for (auto& [vertex, rank] : remap) {
        rank = static_cast<uint32_t>(used.size());
        used.push_back(vertex);
    }
    std::vector<uint32_t> indices;
    // The bound i + 2 skips an incomplete last triangle. Corners a, b, c go out as a, c, b: in the
    // example above 7, 2, 5 becomes 7, 5, 2, written as ranks 2, 1, 0.
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        for (size_t k : {i, i + 2, i + 1}) indices.push_back(remap[tris[k]]);  // clockwise back to counter-clockwise
    std::vector<float> pos, nrm, uv, col;
    Vector3 lo = used.empty() ? Vector3::zero() : mesh.vertices[static_cast<size_t>(used[0])], hi = lo;
    for (int u : used) {
        size_t i = static_cast<size_t>(u);
        const Vector3& v = mesh.vertices[i];
        pos.insert(pos.end(), {v.x, v.y, -v.z});
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
        // Normals, UVs and colours are written only when there is one per mesh vertex; otherwise
        // the attribute is left out below.
        if (mesh.normals.size() == n) nrm.insert(nrm.end(), {mesh.normals[i].x, mesh.normals[i].y, -mesh.normals[i].z});
        if (mesh.uv.size() == n) uv.insert(uv.end(), {mesh.uv[i].x, 1.0f - mesh.uv[i].y});
        if (mesh.colors.size() == n)
            col.insert(col.end(), {mesh.colors[i].r, mesh.colors[i].g, mesh.colors[i].b, mesh.colors[i].a});
    }
    nlohmann::json attributes;
    int position = bin.Add(pos, "VEC3", 3);
    // glTF asks for the bounds of POSITION. Negating z swaps its ends: z from 1 to 4 is stored as
    // -4 to -1, so the minimum comes from hi and the maximum from lo.
    bin.accessor(position)["min"] = {lo.x, lo.y, -hi.z};
    bin.accessor(position)["max"] = {hi.x, hi.y, -lo.z};
    attributes["POSITION"] = position;
    if (!nrm.empty()) attributes["NORMAL"] = bin.Add(nrm, "VEC3", 3);
    if (!uv.empty()) attributes["TEXCOORD_0"] = bin.Add(uv, "VEC2", 2);
    if (!col.empty()) attributes["COLOR_0"] = bin.Add(col, "VEC4", 4);
    // Mode 4 is a triangle list.
    return {{"attributes", attributes}, {"indices", bin.AddIndices(indices)}, {"mode", 4}};
}

}  // namespace

std::vector<unsigned char> GltfWriter::ToBinary(const Mesh& mesh) {
    BinaryBuilder bin;
    nlohmann::json primitives = nlohmann::json::array();
    // Has to come before `doc`, which copies the views, the accessors and the byte count as they
    // stand then.
    for (int s = 0; s < mesh.subMeshCount(); ++s) primitives.push_back(Primitive(mesh, s, bin));
    nlohmann::json doc = {{"asset", {{"version", "2.0"}, {"generator", "wreckyard"}}}, {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}}, {"nodes", {{{"name", mesh.name}, {"mesh", 0}}}},
        {"meshes", {{{"name", mesh.name}, {"primitives", primitives}}}}, {"buffers", {{{"byteLength", bin.bytes.size()}}}},
        {"bufferViews", bin.views}, {"accessors", bin.accessors}};
    std::string text = doc.dump();
    std::vector<unsigned char> json(text.begin(), text.end());
    std::vector<unsigned char> body;
    // The JSON chunk comes first in a binary glTF. It is padded with spaces, which a JSON parser
    // skips, and the data with zeros.
    AppendChunk(body, json, 0x4E4F534A, ' ');
    AppendChunk(body, bin.bytes, 0x004E4942, 0);
    std::vector<unsigned char> out;
    AppendWord(out, 0x46546C67);  // "glTF"
    AppendWord(out, 2);
    // The total counts the 12 header bytes too: with 804 bytes of JSON and 300 of data, body is 8
    // + 804 + 8 + 300 = 1120 and the length 1132.
    AppendWord(out, static_cast<uint32_t>(12 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool GltfWriter::WriteFile(const Mesh& mesh, const std::string& file, std::string& error) {
    std::vector<unsigned char> bytes = ToBinary(mesh);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // One test covers opening, writing and closing, since a failed step leaves the stream in a
    // failed state. It comes after close, which flushes what is still buffered.
    if (!out) return error = file + ": could not be written", false;
    return true;
}

}  // namespace platform
