#pragma once
// Reading a glTF mesh's skin (the first skin of the node that draws the mesh, or the file's first
// skin) and morph targets into a MeshSkin, after GltfLoader has read the vertices. Every joint index
// is checked against the joints, every weight and offset for being finite, and every count against
// the vertices, so a broken file is refused with the reason, never drawn bent.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace platform {

class Mesh;

class GltfSkin {
public:
    // Reads one accessor as floats (GltfLoader's checked reader): accessor, allowed component
    // counts, out values, out components per element, out reason.
    using AccessorReader = std::function<bool(int, const std::vector<int>&, std::vector<float>&, int&, std::string&)>;

    // Fills mesh.skin when the model's first mesh has joints, weights or morph targets; true when
    // it has none. `file` names the source in errors.
    static bool Read(
        const tinygltf::Model& model, Mesh& mesh, const AccessorReader& read, const std::string& file, std::string& error);
};

}  // namespace platform
