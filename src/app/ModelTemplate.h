#pragma once
// Turning the nodes of a model file into template objects (prefab JSON) in the user content
// folder: each object named after its node, drawing its mesh (written once as a .glb named after
// the mesh) with its materials (written once as .mat.json files named after them, their pictures as
// PNG beside). File names are made safe and unique; object names keep the node's name, only '/'
// (a path separator in object paths) becomes '_'. The car and scenery importers build on it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math/Matrix4x4.h"

namespace platform {
class GltfScene;
struct GltfNode;
class Material;
class Texture;
}  // namespace platform

namespace Tavrin::App {

class ModelTemplate {
public:
    // Files go under `folder` on disk, known to the game as `resourceFolder` (under Mods/).
    ModelTemplate(const platform::GltfScene& scene, std::filesystem::path folder, std::string resourceFolder);

    static std::string ObjectName(const std::string& nodeName);
    // An object for node `node` placed by `local` (its transform in its new parent), with its
    // mesh and materials, no children; `name` replaces the node's own name when not empty.
    nlohmann::json Object(int node, const platform::Matrix4x4& local, const std::string& name = "");
    // Templates nest objects no deeper than this (the template reader's own limit is far above).
    static constexpr int MAX_DEPTH = 64;
    // The node and everything under it, as the file nests them; `skip` leaves nodes (and what is
    // under them) out.
    nlohmann::json Subtree(int node, const platform::Matrix4x4& local, const std::vector<bool>& skip, int depth = 0);
    static nlohmann::json Placement(const platform::Matrix4x4& local);

    // Every mesh node's box in the scene's space, through `placement`; false when nothing is drawn.
    bool Bounds(const platform::Matrix4x4& placement, platform::Vector3& min, platform::Vector3& max) const;

    // Called with every object made, to add the importer's own components.
    std::function<void(int node, nlohmann::json& object)> decorate;

    const std::filesystem::path& folder() const { return _folder; }
    // The first file that could not be written, or "".
    const std::string& error() const { return _error; }
    std::vector<std::string> written;  // every file, for a roll-back
    int projected = 0;  // meshes given texture coordinates they lacked

private:
    void AddMesh(const platform::GltfNode& node, nlohmann::json& object);
    std::string MeshPath(int mesh);
    std::string MaterialPath(const std::shared_ptr<platform::Material>& material);
    std::string TexturePath(const std::shared_ptr<platform::Texture>& texture);
    // A file name unique in its kind's folder (case aside: phones' file systems may not tell).
    std::string UniqueName(const std::string& kind, const std::string& wanted, const std::string& fallback);
    bool Prepare(const std::filesystem::path& file);

    const platform::GltfScene& _scene;
    std::filesystem::path _folder;
    std::string _resourceFolder;
    std::map<int, std::string> _meshes;
    std::map<const platform::Material*, std::string> _materials;
    std::map<const platform::Texture*, std::string> _textures;
    std::map<std::string, int> _taken;  // kind + lower-case name
    std::string _error;
};

}  // namespace Tavrin::App
