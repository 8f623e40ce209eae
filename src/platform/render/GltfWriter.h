#pragma once
// Writing one mesh as a binary glTF 2.0 file (.glb) that Mesh::LoadFile reads back as it was:
// positions, normals, texture coordinates and colours, one primitive per sub-mesh. The importers
// of user content write the meshes of a model this way, one file per mesh.
#include <string>
#include <vector>

namespace platform {

class Mesh;

class GltfWriter {
public:
    // The .glb bytes of `mesh`.
    static std::vector<unsigned char> ToBinary(const Mesh& mesh);
    // Writes them to `file`; false with the reason.
    static bool WriteFile(const Mesh& mesh, const std::string& file, std::string& error);
};

}  // namespace platform
