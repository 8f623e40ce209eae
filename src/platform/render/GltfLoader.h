#pragma once
// Reading meshes from glTF 2.0 bytes. Mesh::LoadFile reads a file's first mesh through FromMemory
// (the fuzz target comes here directly); GltfScene reads a whole scene through ParseModel and
// ReadMesh. Every count, offset and stride in the file is checked before anything is allocated or
// read, and a vertex, normal, texture coordinate or colour that is not finite is refused: the
// physics and the renderer cannot use one.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace platform {

class Mesh;

class GltfLoader {
public:
    // More elements than this in one accessor is a broken file, not a mesh for a phone.
    static constexpr size_t MAX_ELEMENTS = size_t{1} << 24;

    // The file's first mesh with its skin. `file` names the source in messages; `folder` is where
    // neighbouring buffers are looked up.
    static std::shared_ptr<Mesh> FromMemory(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
        const std::string& folder, std::string& error);

    // A model file's bytes, read whole, with what parsing them needs: whether it is the binary form
    // (by its .glb name) and the folder its neighbouring buffers lie in. False with "<file>: ...".
    struct FileBytes {
        std::vector<unsigned char> bytes;
        bool binary = false;
        std::string folder;
    };
    static bool ReadModelFile(const std::string& file, FileBytes& out, std::string& error);

    // The parsed file (buffers read, pictures left encoded); false with "<file>: ..." when it is not one.
    static bool ParseModel(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
        const std::string& folder, tinygltf::Model& model, std::string& error);
    // One mesh of a parsed file: one sub-mesh per primitive, in order, and each primitive's material
    // index (-1 for none) in `materials`. Messages start with `where`. With `skipLines`, point and
    // line primitives (a tool's helpers and curves) are left out instead of refused, and a mesh of
    // nothing else gives null with an empty error.
    static std::shared_ptr<Mesh> ReadMesh(const tinygltf::Model& model, int meshIndex, const std::string& where,
        std::vector<int>& materials, std::string& error, bool skipLines = false);
    // The bytes of one buffer view, checked against its buffer.
    static bool ReadBufferView(const tinygltf::Model& model, int view, std::vector<unsigned char>& out, std::string& error);
    // A file a .gltf names beside it: only a regular file inside `folder` (no absolute path, no way
    // up out of it), and no larger than a mesh buffer may be.
    static bool ReadNeighbourFile(
        const std::string& path, const std::string& folder, std::vector<unsigned char>& out, std::string& error);
};

}  // namespace platform
