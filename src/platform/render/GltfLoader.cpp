// Reading meshes from glTF 2.0 files (.glb and .gltf with embedded or neighbouring buffers).
// glTF is right-handed with +Z toward the viewer; we are left-handed with +Z forward, so Z flips,
// and with it the triangle winding. Texture rows run bottom-up here, so V flips too.
#define TINYGLTF_IMPLEMENTATION
#include "platform/render/TinyGltf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/render/GltfLoader.h"
#include "platform/render/GltfSkin.h"
#include "platform/render/Mesh.h"
#include "platform/resources/JsonText.h"

namespace platform {
namespace {

// Pictures are not ours to read here: materials load their textures themselves.
bool IgnoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

float ReadComponent(const unsigned char* p, int componentType, bool normalized) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, sizeof f);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0f : p[0];
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            auto v = static_cast<int8_t>(p[0]);
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return normalized ? v / 65535.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, sizeof v);
            return normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return static_cast<float>(v);
        }
        default: return 0.0f;
    }
}

// Sizes in a file are anything its writer chose: every product and sum below is checked before it
// is used, so none can wrap around a bounds check, and nothing is allocated before the checks pass.
bool Add(size_t a, size_t b, size_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool Mul(size_t a, size_t b, size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Where an accessor's bytes lie in its buffer: [start, start + (count - 1) * stride + elementSize).
struct Span {
    const std::vector<unsigned char>* data = nullptr;
    size_t start = 0;
    size_t stride = 0;
};

// Checks the accessor's view and buffer and that `count` elements of `elementSize` bytes fit in both.
bool LocateElements(const tinygltf::Model& model, const tinygltf::Accessor& a, size_t elementSize, const std::string& what,
    Span& span, std::string& error) {
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
        return error = what + " names a missing buffer view", false;
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size()))
        return error = "buffer view " + std::to_string(a.bufferView) + " names a missing buffer", false;
    span.data = &model.buffers[static_cast<size_t>(view.buffer)].data;
    span.stride = view.byteStride ? view.byteStride : elementSize;
    size_t viewEnd = 0, last = 0, steps = 0;
    bool fits = Add(view.byteOffset, view.byteLength, viewEnd) && Add(view.byteOffset, a.byteOffset, span.start);
    if (fits && a.count > 0)
        fits = Mul(a.count - 1, span.stride, steps) && Add(span.start, steps, last) && Add(last, elementSize, last) &&
            last <= viewEnd && last <= span.data->size();
    if (!fits) return error = what + " reads past the end of its buffer", false;
    return true;
}

// The accessor's elements as floats, `components` per element; false with the reason.
bool ReadAccessor(const tinygltf::Model& model, int index, const std::vector<int>& allowedComponents, std::vector<float>& out,
    int& components, std::string& error) {
    const std::string what = "accessor " + std::to_string(index);
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) return error = what + " does not exist", false;
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (std::find(allowedComponents.begin(), allowedComponents.end(), components) == allowedComponents.end())
        return error = what + " has " + std::to_string(components) + " components per element", false;
    int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (componentSize <= 0) return error = what + " has an unknown component type", false;
    if (a.sparse.isSparse) return error = what + " is sparse, which is not supported", false;
    if (a.count > GltfLoader::MAX_ELEMENTS)
        return error = what + " has " + std::to_string(a.count) + " elements, more than the " +
                   std::to_string(GltfLoader::MAX_ELEMENTS) + " a mesh may have",
               false;
    size_t elementSize = static_cast<size_t>(componentSize) * static_cast<size_t>(components);
    if (a.bufferView < 0) {
        out.assign(a.count * static_cast<size_t>(components), 0.0f);  // all zeros, as glTF says
        return true;
    }
    Span span;
    if (!LocateElements(model, a, elementSize, what, span, error)) return false;
    out.assign(a.count * static_cast<size_t>(components), 0.0f);
    const std::vector<unsigned char>& data = *span.data;
    for (size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < components; ++c) {
            float v = ReadComponent(
                &data[span.start + i * span.stride + static_cast<size_t>(c * componentSize)], a.componentType, a.normalized);
            if (!std::isfinite(v)) return error = what + " element " + std::to_string(i) + " is not a finite number", false;
            out[i * static_cast<size_t>(components) + static_cast<size_t>(c)] = v;
        }
    return true;
}

bool ReadIndices(const tinygltf::Model& model, int index, std::vector<uint32_t>& out, std::string& error) {
    const std::string what = "index accessor " + std::to_string(index);
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) return error = what + " does not exist", false;
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    if (a.type != TINYGLTF_TYPE_SCALAR) return error = "indices are not scalars", false;
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return error = "indices must be unsigned bytes, shorts or ints", false;
    if (a.count > GltfLoader::MAX_ELEMENTS)
        return error = what + " has " + std::to_string(a.count) + " indices, more than the " +
                   std::to_string(GltfLoader::MAX_ELEMENTS) + " a mesh may have",
               false;
    // Through floats would lose precision above 2^24: read the integers directly.
    size_t size = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType)));
    Span span;
    if (!LocateElements(model, a, size, what, span, error)) return false;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = &(*span.data)[span.start + i * span.stride];
        uint32_t v = 0;
        if (size == 1)
            v = p[0];
        else if (size == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        } else
            std::memcpy(&v, p, 4);
        out[i] = v;
    }
    return true;
}

// Buffers a .gltf names beside it are read through these instead of the reader's own file
// functions: only regular files in the mesh's own folder (no absolute path, no way up out of it),
// and no larger than a mesh may be. The reader's own sized its buffer by what the stream reported,
// which for a folder is -1: an allocation of the whole address space.
constexpr uintmax_t LARGEST_BUFFER_FILE = uintmax_t{1} << 28;

bool InsideFolder(const std::string& path, const std::string& folder) {
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return false;
    for (const auto& part : std::filesystem::path(path.substr(folder.size() + 1)))
        if (part == ".." || part.is_absolute()) return false;
    return true;
}

bool NeighbourExists(const std::string& path, void* folder) {
    std::error_code ec;
    return InsideFolder(path, *static_cast<const std::string*>(folder)) && std::filesystem::is_regular_file(path, ec);
}

std::string SamePath(const std::string& path, void*) { return path; }

bool ReadNeighbour(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* folder) {
    std::error_code ec;
    if (!NeighbourExists(path, folder)) return *err = "\"" + path + "\" is not a file beside the mesh", false;
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > LARGEST_BUFFER_FILE) return *err = "\"" + path + "\" is too large for a mesh buffer", false;
    std::ifstream in(path, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return *err = "\"" + path + "\" could not be read", false;
    return true;
}

bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "meshes are not written here";
    return false;
}

// The JSON part of a file: the whole of a .gltf, the first chunk of a .glb (empty when the header
// is not one; the glTF reader then says what is wrong).
std::string_view JsonPart(const unsigned char* bytes, size_t size, bool binary) {
    if (!binary) return {reinterpret_cast<const char*>(bytes), size};
    if (size < 20) return {};
    uint32_t chunkLength = 0;
    std::memcpy(&chunkLength, bytes + 12, 4);
    return {reinterpret_cast<const char*>(bytes) + 20, std::min<size_t>(chunkLength, size - 20)};
}

// One primitive's vertex attributes as floats; only POSITION must be there.
struct Attributes {
    std::vector<float> position, normal, uv, color;
    int colorComponents = 0;
    size_t count = 0;  // vertices
};

// An optional attribute, which must have one element per vertex when it is there.
bool ReadOptionalAttribute(const tinygltf::Model& model, const tinygltf::Primitive& prim, const char* name,
    const std::vector<int>& allowed, size_t count, std::vector<float>& out, int& components, std::string& error) {
    auto it = prim.attributes.find(name);
    if (it == prim.attributes.end()) return true;
    std::string why;
    if (!ReadAccessor(model, it->second, allowed, out, components, why)) return error = name + std::string(": ") + why, false;
    size_t elements = out.size() / static_cast<size_t>(components);
    if (elements != count)
        return error = name + std::string(" has ") + std::to_string(elements) + " elements for " + std::to_string(count) +
                   " vertices",
               false;
    return true;
}

bool ReadAttributes(const tinygltf::Model& model, const tinygltf::Primitive& prim, Attributes& a, std::string& error) {
    auto position = prim.attributes.find("POSITION");
    if (position == prim.attributes.end()) return error = "has no POSITION attribute", false;
    int components = 0;
    std::string why;
    if (!ReadAccessor(model, position->second, {3}, a.position, components, why)) return error = "POSITION: " + why, false;
    a.count = a.position.size() / 3;
    return ReadOptionalAttribute(model, prim, "NORMAL", {3}, a.count, a.normal, components, error) &&
        ReadOptionalAttribute(model, prim, "TEXCOORD_0", {2}, a.count, a.uv, components, error) &&
        ReadOptionalAttribute(model, prim, "COLOR_0", {3, 4}, a.count, a.color, a.colorComponents, error);
}

// The primitive's vertices in our axes (Z and V flipped); a missing attribute gets its default.
void AppendVertices(const Attributes& a, Mesh& mesh) {
    const std::vector<float>& pos = a.position;
    const std::vector<float>& nrm = a.normal;
    const std::vector<float>& tex = a.uv;
    const std::vector<float>& col = a.color;
    for (size_t i = 0; i < a.count; ++i) {
        mesh.vertices.emplace_back(pos[i * 3], pos[i * 3 + 1], -pos[i * 3 + 2]);
        mesh.normals.push_back(nrm.empty() ? Vector3::zero() : Vector3(nrm[i * 3], nrm[i * 3 + 1], -nrm[i * 3 + 2]));
        mesh.uv.push_back(tex.empty() ? Vector2(0, 0) : Vector2(tex[i * 2], 1.0f - tex[i * 2 + 1]));
        if (col.empty())
            mesh.colors.push_back(Color::white());
        else if (a.colorComponents == 3)
            mesh.colors.emplace_back(col[i * 3], col[i * 3 + 1], col[i * 3 + 2], 1.0f);
        else
            mesh.colors.emplace_back(col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]);
    }
}

// The primitive's indices (0, 1, 2... when it has none), each checked against its `count` vertices.
bool ReadPrimitiveIndices(const tinygltf::Model& model, const tinygltf::Primitive& prim, size_t count,
    std::vector<uint32_t>& indices, std::string& error) {
    if (prim.indices >= 0) {
        if (!ReadIndices(model, prim.indices, indices, error)) return false;
    } else {
        indices.resize(count);
        for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint32_t>(i);
    }
    for (uint32_t i : indices)
        if (i >= count)
            return error = "index " + std::to_string(i) + " is out of range (" + std::to_string(count) + " vertices)", false;
    return true;
}

// A list, strip or fan of triangles as a triangle list over vertices from `base`, degenerate ones
// (strip joins) left out.
bool Triangulate(int mode, const std::vector<uint32_t>& indices, size_t base, std::vector<int>& tris, std::string& error) {
    // Triangle lists in glTF's counter-clockwise order; ours is clockwise, so b and c swap.
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a == b || b == c || a == c) return;
        tris.push_back(static_cast<int>(base + a));
        tris.push_back(static_cast<int>(base + c));
        tris.push_back(static_cast<int>(base + b));
    };
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        if (indices.size() % 3 != 0)
            return error = std::to_string(indices.size()) + " indices do not make whole triangles", false;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) add(indices[i], indices[i + 1], indices[i + 2]);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        for (size_t i = 0; i + 2 < indices.size(); ++i)
            if (i % 2 == 0)
                add(indices[i], indices[i + 1], indices[i + 2]);
            else
                add(indices[i + 1], indices[i], indices[i + 2]);
    } else {
        for (size_t i = 1; i + 1 < indices.size(); ++i) add(indices[0], indices[i], indices[i + 1]);
    }
    return true;
}

bool IsPointsOrLines(int mode) { return mode >= TINYGLTF_MODE_POINTS && mode <= TINYGLTF_MODE_LINE_STRIP; }

// What the primitives add to the mesh as a whole.
struct MeshParts {
    std::vector<std::vector<int>> subMeshes;
    bool allNormals = true, anyUv = false, anyColor = false;
};

// One triangle primitive: its vertices appended to `mesh`, its triangles one more sub-mesh.
bool ReadPrimitive(
    const tinygltf::Model& model, const tinygltf::Primitive& prim, int mode, Mesh& mesh, MeshParts& parts, std::string& error) {
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return error = "drawing mode " + std::to_string(mode) + " is not supported (triangles only)", false;
    Attributes a;
    if (!ReadAttributes(model, prim, a, error)) return false;
    size_t base = mesh.vertices.size();
    if (base + a.count > static_cast<size_t>(INT32_MAX)) return error = "too many vertices", false;
    AppendVertices(a, mesh);
    parts.allNormals = parts.allNormals && !a.normal.empty();
    parts.anyUv = parts.anyUv || !a.uv.empty();
    parts.anyColor = parts.anyColor || !a.color.empty();
    std::vector<uint32_t> indices;
    std::vector<int> tris;
    if (!ReadPrimitiveIndices(model, prim, a.count, indices, error) || !Triangulate(mode, indices, base, tris, error))
        return false;
    parts.subMeshes.push_back(std::move(tris));
    return true;
}

// The sub-meshes set, attributes no primitive had dropped, and normals made where any was missing.
void FinishMesh(MeshParts& parts, Mesh& mesh) {
    if (!parts.anyUv) mesh.uv.clear();
    if (!parts.anyColor) mesh.colors.clear();
    mesh.SetSubMeshCount(static_cast<int>(parts.subMeshes.size()));
    for (size_t i = 0; i < parts.subMeshes.size(); ++i) mesh.SetTriangles(std::move(parts.subMeshes[i]), static_cast<int>(i));
    if (!parts.allNormals) mesh.RecalculateNormals();
    mesh.MarkModified();
}

}  // namespace

std::shared_ptr<Mesh> Mesh::LoadFile(const std::string& file, const std::string&, std::string& error) {
    GltfLoader::FileBytes read;
    if (!GltfLoader::ReadModelFile(file, read, error)) return nullptr;
    return GltfLoader::FromMemory(read.bytes.data(), read.bytes.size(), read.binary, file, read.folder, error);
}

bool GltfLoader::ReadModelFile(const std::string& file, FileBytes& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be opened";
        return false;
    }
    out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = file + ": could not be read";
        return false;
    }
    out.binary =
        file.size() >= 4 && (file.compare(file.size() - 4, 4, ".glb") == 0 || file.compare(file.size() - 4, 4, ".GLB") == 0);
    out.folder = file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/'));
    return true;
}

bool GltfLoader::ParseModel(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
    const std::string& folder, tinygltf::Model& model, std::string& error) {
    // The reader turns "extras" into values one call per level: too deep a file would exhaust the stack.
    if (JsonText::Depth(JsonPart(bytes, size, binary), JsonText::MAX_DEPTH) > JsonText::MAX_DEPTH) {
        error =
            file + ": not a readable glTF file (its JSON nests deeper than " + std::to_string(JsonText::MAX_DEPTH) + " levels)";
        return false;
    }
    if (size > UINT32_MAX) {
        error = file + ": not a readable glTF file (larger than 4 GiB)";
        return false;
    }
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&IgnoreImage, nullptr);
    std::string ownFolder = folder;
    loader.SetFsCallbacks(tinygltf::FsCallbacks{&NeighbourExists, &SamePath, &ReadNeighbour, &NoWrite, &ownFolder});
    std::string err, warn;
    bool ok = false;
    try {
        ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes, static_cast<unsigned int>(size), folder)
                    : loader.LoadASCIIFromString(
                          &model, &err, &warn, reinterpret_cast<const char*>(bytes), static_cast<unsigned int>(size), folder);
    } catch (const std::exception& e) {
        // The reader is not ours: whatever it throws is a file we cannot read, not the end of the program.
        ok = false;
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
        error = file + ": not a readable glTF file" + (err.empty() ? "" : " (" + err + ")");
        return false;
    }
    return true;
}

bool GltfLoader::ReadNeighbourFile(
    const std::string& path, const std::string& folder, std::vector<unsigned char>& out, std::string& error) {
    std::string ownFolder = folder;
    return ReadNeighbour(&out, &error, path, &ownFolder);
}

bool GltfLoader::ReadBufferView(const tinygltf::Model& model, int view, std::vector<unsigned char>& out, std::string& error) {
    if (view < 0 || view >= static_cast<int>(model.bufferViews.size()))
        return error = "buffer view " + std::to_string(view) + " does not exist", false;
    const tinygltf::BufferView& v = model.bufferViews[static_cast<size_t>(view)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(model.buffers.size()))
        return error = "buffer view " + std::to_string(view) + " names a missing buffer", false;
    const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(v.buffer)].data;
    size_t end = 0;
    if (!Add(v.byteOffset, v.byteLength, end) || end > data.size())
        return error = "buffer view " + std::to_string(view) + " reads past the end of its buffer", false;
    out.assign(data.begin() + static_cast<std::ptrdiff_t>(v.byteOffset), data.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

std::shared_ptr<Mesh> GltfLoader::FromMemory(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
    const std::string& folder, std::string& error) {
    tinygltf::Model model;
    if (!ParseModel(bytes, size, binary, file, folder, model, error)) return nullptr;
    if (model.meshes.empty()) {
        error = file + ": holds no mesh";
        return nullptr;
    }
    std::vector<int> materials;
    auto mesh = ReadMesh(model, 0, file, materials, error);
    if (!mesh) return nullptr;
    auto readAccessor = [&model](int index, const std::vector<int>& allowed, std::vector<float>& out, int& components,
                            std::string& why) { return ReadAccessor(model, index, allowed, out, components, why); };
    if (!GltfSkin::Read(model, *mesh, readAccessor, file, error)) return nullptr;
    mesh->MarkModified();
    return mesh;
}

std::shared_ptr<Mesh> GltfLoader::ReadMesh(const tinygltf::Model& model, int meshIndex, const std::string& context,
    std::vector<int>& materials, std::string& error, bool skipLines) {
    if (meshIndex < 0 || meshIndex >= static_cast<int>(model.meshes.size())) {
        error = context + ": mesh " + std::to_string(meshIndex) + " does not exist";
        return nullptr;
    }
    const tinygltf::Mesh& source = model.meshes[static_cast<size_t>(meshIndex)];
    materials.clear();
    auto mesh = std::make_shared<Mesh>();
    mesh->name = source.name;
    MeshParts parts;
    for (size_t p = 0; p < source.primitives.size(); ++p) {
        const tinygltf::Primitive& prim = source.primitives[p];
        int mode = prim.mode < 0 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
        if (skipLines && IsPointsOrLines(mode)) continue;
        std::string why;
        if (!ReadPrimitive(model, prim, mode, *mesh, parts, why)) {
            error = context + ": mesh \"" + source.name + "\" primitive " + std::to_string(p) + ": " + why;
            return nullptr;
        }
        materials.push_back(prim.material);
    }
    if (parts.subMeshes.empty()) {
        if (skipLines && !source.primitives.empty()) return error.clear(), nullptr;  // only points and lines: nothing to draw
        error = context + ": mesh \"" + source.name + "\" has no primitives";
        return nullptr;
    }
    FinishMesh(parts, *mesh);
    return mesh;
}

}  // namespace platform
