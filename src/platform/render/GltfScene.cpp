// Reading a glTF scene: the node tree walked from the scene's roots without recursion (a file may
// nest deeper than the stack), each node visited once, so a cycle or a node with two parents is
// found and named; then the meshes those nodes draw and the materials those meshes name. Axes flip
// as for single meshes (GltfLoader.cpp): z of a translation, x and y of a rotation's vector part.
#include "platform/render/GltfScene.h"

#include "platform/render/TinyGltf.h"

#include <cmath>

#include "platform/render/GltfLoader.h"
#include "platform/render/GltfMaterials.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {

std::string NodeLabel(const tinygltf::Model& model, int index) {
    // Indexes the nodes unchecked, so callers must have tested the index. An unnamed node 12 reads
    // as node "#12".
    std::string label = "node \"";
    const std::string& name = model.nodes[static_cast<size_t>(index)].name;
    if (name.empty())
        label += std::string("#") + std::to_string(index);
    else
        label += name;
    return label + "\"";
}

// The 1e30 limit keeps the later cast from double to float finite, since a float ends near 3.4e38.
// An empty list passes.
bool Finite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
    return true;
}

// glTF's column-major matrix, flipped into our axes (S M S with S = diag(1, 1, -1)).
Matrix4x4 FlippedMatrix(const std::vector<double>& m) {
    Matrix4x4 out;
    for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(m[static_cast<size_t>(i)]);
    // Negates the entries in row 2 or column 2 but not the one in both, which S flips twice. So
    // the z of the translation changes sign and the z scale at (2, 2) does not.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if ((r == 2) != (c == 2)) out(r, c) = -out(r, c);
    return out;
}

// Fills the node's local transform from the matrix when there is one, else from translation,
// rotation and scale. Parts the file leaves out keep GltfNode's defaults. On false, `why` holds
// the reason without file or node, which WalkNodes adds.
bool ReadTransform(const tinygltf::Node& source, GltfNode& node, std::string& why) {
    if (source.matrix.size() == 16) {
        if (!Finite(source.matrix)) return why = "its matrix is not made of finite numbers", false;
        Matrix4x4 m = FlippedMatrix(source.matrix);
        // GltfNode stores position, rotation and scale, so the matrix is split; the flip comes
        // first so that all three are already in our axes.
        node.position = m.GetPosition();
        node.scale = m.lossyScale();
        node.rotation = m.rotation();
        return true;
    }
    if (!source.matrix.empty()) return why = "its matrix has " + std::to_string(source.matrix.size()) + " numbers, not 16", false;
    const auto& t = source.translation;
    const auto& r = source.rotation;
    const auto& s = source.scale;
    // Sizes are checked before elements are read below. An empty list means the part is absent and
    // is accepted.
    if ((!t.empty() && (t.size() != 3 || !Finite(t))) || (!r.empty() && (r.size() != 4 || !Finite(r))) ||
        (!s.empty() && (s.size() != 3 || !Finite(s))))
        return why = "its translation, rotation or scale is not a set of finite numbers of the right size", false;
    if (!t.empty()) node.position = Vector3(static_cast<float>(t[0]), static_cast<float>(t[1]), -static_cast<float>(t[2]));
    // Mirroring z reverses turns about x and y and leaves turns about z: a quarter turn about y,
    // (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
    if (!r.empty())
        node.rotation =
            Quaternion(-static_cast<float>(r[0]), -static_cast<float>(r[1]), static_cast<float>(r[2]), static_cast<float>(r[3]))
                .normalized();
    // Scale acts along the axes, so the mirror leaves it unchanged.
    if (!s.empty()) node.scale = Vector3(static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]));
    return true;
}

// The scene's nodes, parents first; each file node once. `order[i]` is the file index of node i.
bool WalkNodes(
    const tinygltf::Model& model, const std::string& file, GltfScene& scene, std::vector<int>& order, std::string& error) {
    // A negative defaultScene means the file names none, so the first scene is taken. A file with
    // no scenes at all gives no roots, and the walk ends with an empty node list.
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    std::vector<int> roots;
    if (sceneIndex < static_cast<int>(model.scenes.size()))
        roots = model.scenes[static_cast<size_t>(sceneIndex)].nodes;
    else if (!model.scenes.empty())
        return error = file + ": the default scene " + std::to_string(sceneIndex) + " does not exist", false;
    std::vector<int> seenAs(model.nodes.size(), -1);  // file index -> our index
    // (file index, our parent index), taken last in first out; children pushed in reverse keep their order.
    std::vector<std::pair<int, int>> pending;
    // With roots 4 and 7, 7 is pushed first and 4 is popped first; 4's children then go on top of
    // 7, so a whole subtree is finished before the next sibling starts.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) pending.emplace_back(*it, -1);
    while (!pending.empty()) {
        // Taken as a copy, because pop_back destroys the entry and later pushes may move the rest.
        auto [index, parent] = pending.back();
        pending.pop_back();
        std::string under = parent < 0 ? "the scene" : "node \"" + scene.nodes[static_cast<size_t>(parent)].name + "\"";
        if (index < 0 || index >= static_cast<int>(model.nodes.size()))
            return error = file + ": " + under + " names node " + std::to_string(index) + ", which does not exist", false;
        // Tested when a node is popped, so a loop back to an ancestor and a second parent are both
        // caught here. It also ends the walk on a cycle, as no node is expanded twice.
        if (seenAs[static_cast<size_t>(index)] >= 0)
            return error = file + ": " + NodeLabel(model, index) + " is reached twice (from " + under +
                       "): the node tree has a cycle or a node with two parents",
                   false;
        if (scene.nodes.size() >= GltfScene::MAX_NODES)
            return error = file + ": more than " + std::to_string(GltfScene::MAX_NODES) + " nodes", false;
        const tinygltf::Node& source = model.nodes[static_cast<size_t>(index)];
        GltfNode node;
        node.name = source.name.empty() ? "node " + std::to_string(index) : source.name;
        node.parent = parent;
        std::string why;
        if (!ReadTransform(source, node, why)) return error = file + ": " + NodeLabel(model, index) + ": " + why, false;
        // The index this node gets from the push_back below. Its children receive it as their
        // parent, so a parent's index is always smaller than its child's; WorldMatrix and
        // Instantiate rely on that.
        int ours = static_cast<int>(scene.nodes.size());
        seenAs[static_cast<size_t>(index)] = ours;
        order.push_back(index);
        if (parent < 0)
            scene.roots.push_back(ours);
        else
            scene.nodes[static_cast<size_t>(parent)].children.push_back(ours);
        scene.nodes.push_back(std::move(node));
        for (auto it = source.children.rbegin(); it != source.children.rend(); ++it) pending.emplace_back(*it, ours);
    }
    return true;
}

// Every mesh a node draws, read once; the first node drawing it names it in errors.
bool ReadMeshes(
    const tinygltf::Model& model, const std::string& file, const std::vector<int>& order, GltfScene& scene, std::string& error) {
    // File mesh index to index in scene.meshes, -1 while not read. Three nodes drawing file mesh 5
    // give one GltfMesh entry and three equal `mesh` values.
    std::vector<int> ours(model.meshes.size(), -1);
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        int meshIndex = model.nodes[static_cast<size_t>(order[i])].mesh;
        if (meshIndex < 0) continue;
        std::string where = file + ": " + NodeLabel(model, order[i]);
        if (meshIndex >= static_cast<int>(model.meshes.size()))
            return error = where + ": names mesh " + std::to_string(meshIndex) + ", which does not exist", false;
        if (ours[static_cast<size_t>(meshIndex)] < 0) {
            GltfMesh entry;
            entry.mesh = GltfLoader::ReadMesh(model, meshIndex, where, entry.materials, error, /*skipLines=*/true);
            // The error text tells the two kinds of null mesh apart: none means nothing to draw
            // and the node keeps mesh -1, some means the read failed.
            if (!entry.mesh && error.empty()) continue;  // points and lines only: the node draws nothing
            if (!entry.mesh) return false;
            if (entry.mesh->name.empty()) entry.mesh->name = "mesh " + std::to_string(meshIndex);
            // Only the upper end is checked, since negative entries stand for the default
            // material. The model's own count serves here because materials are read later, one
            // per file material, so the indices stay the same.
            for (int m : entry.materials)
                if (m >= static_cast<int>(model.materials.size()))
                    return error = where + ": mesh \"" + entry.mesh->name + "\" names material " + std::to_string(m) +
                               ", which does not exist",
                           false;
            ours[static_cast<size_t>(meshIndex)] = static_cast<int>(scene.meshes.size());
            scene.meshes.push_back(std::move(entry));
        }
        scene.nodes[i].mesh = ours[static_cast<size_t>(meshIndex)];
    }
    return true;
}

}  // namespace

std::shared_ptr<GltfScene> GltfScene::LoadFile(const std::string& file, const std::string&, std::string& error) {
    GltfLoader::FileBytes read;
    if (!GltfLoader::ReadModelFile(file, read, error)) return nullptr;
    return FromMemory(read.bytes.data(), read.bytes.size(), read.binary, file, read.folder, error);
}

// The order matters: WalkNodes fills the node list and `order`, and ReadMeshes needs both. A scene
// is returned only when all steps succeed; a half-built one is freed with its shared pointer.
std::shared_ptr<GltfScene> GltfScene::FromMemory(const unsigned char* bytes, size_t size, bool binary, const std::string& file,
    const std::string& folder, std::string& error) {
    tinygltf::Model model;
    if (!GltfLoader::ParseModel(bytes, size, binary, file, folder, model, error)) return nullptr;
    auto scene = std::make_shared<GltfScene>();
    std::vector<int> order;
    if (!WalkNodes(model, file, *scene, order, error) || !ReadMeshes(model, file, order, *scene, error)) return nullptr;
    if (!GltfMaterials::Read(model, file, folder, scene->materials, scene->textures, error)) return nullptr;
    // Kept outside `materials`, so that it does not shift the file's material indices.
    scene->_default = std::make_shared<Material>(Color(0.8f, 0.8f, 0.8f, 1.0f));
    scene->_default->name = "default";
    return scene;
}

int GltfScene::triangleCount() const {
    int total = 0;
    // A mesh of 100 triangles drawn by three nodes adds 300.
    for (const GltfNode& n : nodes)
        if (n.mesh >= 0) total += meshes[static_cast<size_t>(n.mesh)].mesh->triangleCount();
    return total;
}

Matrix4x4 GltfScene::WorldMatrix(int node) const {
    Matrix4x4 m = Matrix4x4::identity();
    // Climbs from the node to its root, putting each parent's matrix on the left: for C under B
    // under A the product grows C, B * C, A * B * C. A negative `node` gives identity; an index
    // past the end is the caller's to avoid.
    for (int i = node; i >= 0; i = nodes[static_cast<size_t>(i)].parent) {
        const GltfNode& n = nodes[static_cast<size_t>(i)];
        m = Matrix4x4::TRS(n.position, n.rotation, n.scale) * m;
    }
    return m;
}

std::shared_ptr<Material> GltfScene::MaterialOf(const GltfMesh& mesh, int subMesh) const {
    // Three cases reach the default: a sub-mesh outside the list, a material entry of -1, and an
    // index beyond the loaded materials.
    int index =
        subMesh >= 0 && subMesh < static_cast<int>(mesh.materials.size()) ? mesh.materials[static_cast<size_t>(subMesh)] : -1;
    return index >= 0 && index < static_cast<int>(materials.size()) ? materials[static_cast<size_t>(index)] : _default;
}

GameObject* GltfScene::Instantiate(const std::string& name, Transform* parent) const {
    Scene* scene = Scene::GetActiveScene();
    // Without an active scene nothing is created and the result is null.
    if (!scene) return nullptr;
    GameObject* top = scene->CreateGameObject(name, parent);
    std::vector<GameObject*> made(nodes.size(), nullptr);
    for (size_t i = 0; i < nodes.size(); ++i) {  // parents come first
        const GltfNode& n = nodes[i];
        // `made` is filled in index order, so the parent's object exists by the time its child
        // asks for it. Scene roots hang under `top`, which is given no mesh itself.
        Transform* under = n.parent < 0 ? top->transform() : made[static_cast<size_t>(n.parent)]->transform();
        GameObject* o = scene->CreateGameObject(n.name, under);
        o->transform()->SetLocalPosition(n.position);
        o->transform()->SetLocalRotation(n.rotation);
        o->transform()->SetLocalScale(n.scale);
        if (n.mesh >= 0) {
            const GltfMesh& m = meshes[static_cast<size_t>(n.mesh)];
            o->AddComponent<MeshFilter>()->sharedMesh = m.mesh;
            auto* renderer = o->AddComponent<MeshRenderer>();
            // One material per sub-mesh, in sub-mesh order; gaps are filled with the default so
            // later entries keep their places.
            for (int s = 0; s < m.mesh->subMeshCount(); ++s) renderer->materials.push_back(MaterialOf(m, s));
        }
        made[i] = o;
    }
    return top;
}

}  // namespace platform
