#include "platform/render/Mesh.h"

namespace platform {

std::shared_ptr<Mesh> Mesh::LoadFile(const std::string& file, const std::string&, std::string& error) {
    error = file + ": glTF meshes cannot be read by this build yet";
    return nullptr;
}

}  // namespace platform
