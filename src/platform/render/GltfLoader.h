#pragma once
// Reading a mesh from glTF 2.0 bytes (Mesh::LoadFile reads the file and comes here; the fuzz target
// comes here directly). Every count, offset and stride in the file is checked before anything is
// allocated or read, and a vertex, normal, texture coordinate or colour that is not finite is
// refused: the physics and the renderer cannot use one.
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class Mesh;

class GltfLoader {
public:
    // More elements than this in one accessor is a broken file, not a mesh for a phone.
    static constexpr size_t MAX_ELEMENTS = size_t{1} << 24;

    // `file` names the source in messages; `folder` is where neighbouring buffers are looked up.
    static std::shared_ptr<Mesh> FromMemory(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
                                            const std::string& folder, std::string& error);
};

}  // namespace platform
