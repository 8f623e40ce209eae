/*
 * Builds binary glTF from meshes and saves byte arrays to disk. EncodeGlb makes one primitive per
 * non-empty submesh, adding its vertex and index data to a single buffer while the JSON views and
 * accessors record where each piece lies. PackGlb then frames that JSON and buffer as two chunks
 * behind a header; it also serves callers that build their own document. WriteFile is separate
 * from the encoding and takes any bytes.
 */
#include "Glb.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

namespace contentgen {
namespace {

void Append(std::vector<unsigned char>& out, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + size);
}
// Copies the value in the machine's own byte order, which is the little-endian order GLB asks for
// on little-endian hosts.
void AppendU32(std::vector<unsigned char>& out, uint32_t v) { Append(out, &v, 4); }
void Pad(std::vector<unsigned char>& out, unsigned char with) {
    while (out.size() % 4 != 0) out.push_back(with);
}

}  // namespace

std::vector<unsigned char> EncodeGlb(const MeshData& mesh) {
    using nlohmann::ordered_json;
    std::vector<unsigned char> bin;
    ordered_json accessors = ordered_json::array(), views = ordered_json::array(), primitives = ordered_json::array();
    // Padding comes before the data, so each byteOffset is a multiple of four as 32-bit components
    // need, while byteLength stays the unpadded size. The result is the view's index for an
    // accessor to name.
    auto addView = [&](const void* data, size_t size, int target) {
        Pad(bin, 0);
        ordered_json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}, {"target", target}};
        Append(bin, data, size);
        views.push_back(view);
        return static_cast<int>(views.size() - 1);
    };
    for (const auto& tris : mesh.subMeshes) {
        if (tris.empty()) continue;
        // This primitive's own vertices, in first-use order.
        std::map<uint32_t, uint32_t> remap;
        std::vector<uint32_t> used, indices;
        for (uint32_t i : tris) {
            // emplace leaves an existing entry alone, so a repeated vertex keeps its first number:
            // source indices 7, 9, 7 give used = {7, 9} and indices 0, 1, 0.
            auto [it, fresh] = remap.emplace(i, static_cast<uint32_t>(used.size()));
            if (fresh) used.push_back(i);
            indices.push_back(it->second);
        }
        // Negating Z below mirrors the triangles and reverses their apparent winding; swapping the
        // last two corners restores it.
        for (size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
        std::vector<float> pos, nrm, uv;
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (uint32_t i : used) {
            const Vertex& v = mesh.vertices[i];
            float p[3] = {v.p.x, v.p.y, -v.p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
            pos.insert(pos.end(), p, p + 3);
            nrm.insert(nrm.end(), {v.n.x, v.n.y, -v.n.z});
            uv.insert(uv.end(), {v.u, v.v});
        }
        size_t count = used.size();
        // The four accessors pushed next must keep this order, because the primitive finds them as
        // base to base + 3. For the second primitive base is 4 and its indices are accessor 7.
        int base = static_cast<int>(accessors.size());
        accessors.push_back({{"bufferView", addView(pos.data(), pos.size() * 4, 34962)}, {"componentType", 5126},
            {"count", count}, {"type", "VEC3"}, {"min", {lo[0], lo[1], lo[2]}}, {"max", {hi[0], hi[1], hi[2]}}});
        accessors.push_back({{"bufferView", addView(nrm.data(), nrm.size() * 4, 34962)}, {"componentType", 5126},
            {"count", count}, {"type", "VEC3"}});
        accessors.push_back({{"bufferView", addView(uv.data(), uv.size() * 4, 34962)}, {"componentType", 5126}, {"count", count},
            {"type", "VEC2"}});
        accessors.push_back({{"bufferView", addView(indices.data(), indices.size() * 4, 34963)}, {"componentType", 5125},
            {"count", indices.size()}, {"type", "SCALAR"}});
        primitives.push_back({{"attributes", {{"POSITION", base}, {"NORMAL", base + 1}, {"TEXCOORD_0", base + 2}}},
            {"indices", base + 3}, {"mode", 4}});
    }
    // Padding before the size is read makes the declared buffer length equal the binary chunk's
    // length.
    Pad(bin, 0);
    ordered_json doc = {{"asset", {{"version", "2.0"}, {"generator", "wreckyard contentgen"}}}, {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}}, {"nodes", {{{"name", mesh.name}, {"mesh", 0}}}},
        {"meshes", {{{"name", mesh.name}, {"primitives", primitives}}}}, {"accessors", accessors}, {"bufferViews", views},
        {"buffers", {{{"byteLength", bin.size()}}}}};
    return PackGlb(doc.dump(), std::move(bin));
}

void AppendBytes(std::vector<unsigned char>& out, const void* data, size_t size) { Append(out, data, size); }

std::vector<unsigned char> PackGlb(std::string json, std::vector<unsigned char> bin) {
    while (json.size() % 4 != 0) json.push_back(' ');
    Pad(bin, 0);
    std::vector<unsigned char> out;
    AppendU32(out, 0x46546C67u);  // "glTF"
    AppendU32(out, 2);
    // Both parts are padded by now, so the lengths include the padding. JSON of 101 bytes grows to
    // 104; with 36 bytes of data the total is 12 + 8 + 104 + 8 + 36 = 168.
    AppendU32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    AppendU32(out, static_cast<uint32_t>(json.size()));
    AppendU32(out, 0x4E4F534Au);  // "JSON"
    Append(out, json.data(), json.size());
    AppendU32(out, static_cast<uint32_t>(bin.size()));
    AppendU32(out, 0x004E4942u);  // "BIN\0"
    Append(out, bin.data(), bin.size());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The comma operator stores the message first and then yields false. On success the error
    // string is left untouched.
    if (ec) return error = "cannot create the folder of " + path + ": " + ec.message(), false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return error = "cannot write " + path, false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return error = "cannot write " + path, false;
    return true;
}

}  // namespace contentgen
