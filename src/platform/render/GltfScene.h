#pragma once
// A whole glTF 2.0 scene as a modelling tool exports it: the default scene (or the first), every
// node of it nested to any depth with its transform, every mesh those nodes draw (one sub-mesh per
// primitive) and the materials with their pictures. Instantiate builds it as objects; the content
// importers read its nodes to write templates. A node reached twice (a cycle, or two parents), a
// missing buffer or an index out of range is refused with the file and the node named.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/resources/Asset.h"

namespace platform {

class GameObject;
class Material;
class Mesh;
class Texture;
class Transform;

struct GltfNode {
    std::string name;
    int parent = -1;  // index in GltfScene::nodes; -1 for a root of the scene
    std::vector<int> children;
    // Local transform in our axes (left-handed, +Z forward).
    Vector3 position = Vector3::zero();
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
    int mesh = -1;  // index in GltfScene::meshes
};

struct GltfMesh {
    std::shared_ptr<Mesh> mesh;
    std::vector<int> materials;  // per sub-mesh: index in GltfScene::materials, -1 for the default
};

class GltfScene : public Asset {
public:
    // Nodes in one scene beyond this are a broken file, not a model for a phone.
    static constexpr size_t MAX_NODES = 65536;

    static std::vector<std::string> Extensions() { return {".glb", ".gltf"}; }
    static std::shared_ptr<GltfScene> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // `file` names the source in messages; `folder` is where neighbouring buffers and pictures are.
    static std::shared_ptr<GltfScene> FromMemory(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
        const std::string& folder, std::string& error);

    std::vector<GltfNode> nodes;  // parents before their children
    std::vector<int> roots;
    std::vector<GltfMesh> meshes;
    std::vector<std::shared_ptr<Material>> materials;  // names as in the file ("material N" when unnamed)
    std::vector<std::shared_ptr<Texture>> textures;  // every picture a material uses

    // Triangles drawn: each node's mesh counted once per node that draws it.
    int triangleCount() const;
    // The node's transform from its scene root down (the scene's own space).
    Matrix4x4 WorldMatrix(int node) const;
    // The material a node's sub-mesh draws with (the default grey when the file names none).
    std::shared_ptr<Material> MaterialOf(const GltfMesh& mesh, int subMesh) const;
    // Objects for the whole scene under one new object named `name`, in the active scene: one per
    // node, named after it, drawing its mesh with its materials.
    GameObject* Instantiate(const std::string& name, Transform* parent = nullptr) const;

private:
    std::shared_ptr<Material> _default;
};

}  // namespace platform
