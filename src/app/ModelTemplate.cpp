/*
 * Builds prefab JSON from model nodes and writes the meshes, materials and pictures they need as
 * it goes. Object and Subtree make the objects; AddMesh asks MeshPath and MaterialPath for
 * resource paths, and MaterialPath asks TexturePath. Each of these writes its file on the first
 * request and answers later ones from a map. A failure does not stop the work: the first one stays
 * in _error and paths are still returned, so the caller must look at error() before using the
 * result, and can undo everything through `written`.
 */
#include "app/ModelTemplate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "app/ModFolder.h"
#include "platform/render/GltfScene.h"
#include "platform/render/GltfWriter.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace Tavrin::App {
namespace fs = std::filesystem;
using namespace platform;

namespace {
const char* ModeName(MaterialMode mode) {
    switch (mode) {
        case MaterialMode::Unlit: return "unlit";
        case MaterialMode::Transparent: return "transparent";
        case MaterialMode::Additive: return "additive";
        default: return "lit";
    }
}
// Paint marks are stamped where a hit lands on the picture: a mesh without texture coordinates
// would take every mark over its whole face. Each vertex is projected along the axis its normal
// points most along, into the mesh's box.
void ProjectUv(Mesh& mesh) {
    const platform::Bounds& box = mesh.bounds();
    // One size for all axes keeps the marks' proportions: with extents 2, 0.5 and 1 the size is 4,
    // so x spans 0 to 1 but y only 0 to 0.25. The small minimum prevents a division by zero when
    // the mesh is a single point.
    float size = std::max({box.extents.x, box.extents.y, box.extents.z, 1e-4f}) * 2.0f;
    mesh.uv.resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vector3 p = (mesh.vertices[i] - box.min()) / size;
        // A vertex without a normal is treated as facing up and so takes its coordinates from x
        // and z.
        Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3::up();
        float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // A normal of (0.2, 0.9, 0.3) points most along y, which leaves x and z as the
        // coordinates. On a tie x goes before y, and y before z.
        mesh.uv[i] = ax >= ay && ax >= az ? Vector2(p.z, p.y) : ay >= az ? Vector2(p.x, p.z) : Vector2(p.x, p.y);
    }
    mesh.MarkModified();
}

}  // namespace

ModelTemplate::ModelTemplate(const GltfScene& scene, fs::path folder, std::string resourceFolder)
        : _scene(scene), _folder(std::move(folder)), _resourceFolder(std::move(resourceFolder)) {}

std::string ModelTemplate::ObjectName(const std::string& nodeName) {
    std::string name = nodeName;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

nlohmann::json ModelTemplate::Placement(const Matrix4x4& local) {
    Vector3 p = local.GetPosition(), s = local.lossyScale();
    Quaternion q = local.rotation();
    return {{"position", {p.x, p.y, p.z}}, {"rotation", {q.x, q.y, q.z, q.w}}, {"scale", {s.x, s.y, s.z}}};
}

nlohmann::json ModelTemplate::Object(int node, const Matrix4x4& local, const std::string& name) {
    const GltfNode& n = _scene.nodes[static_cast<size_t>(node)];
    nlohmann::json o = Placement(local);
    o["name"] = name.empty() ? ObjectName(n.name) : name;
    // The array exists before AddMesh and decorate run, as both may append to it; it is removed
    // again below if neither did.
    o["components"] = nlohmann::json::array();
    if (n.mesh >= 0) AddMesh(n, o);
    // Runs after the mesh components are in, so the importer can see or change them.
    if (decorate) decorate(node, o);
    if (o["components"].empty()) o.erase("components");
    return o;
}

void ModelTemplate::AddMesh(const GltfNode& n, nlohmann::json& o) {
    const GltfMesh& mesh = _scene.meshes[static_cast<size_t>(n.mesh)];
    nlohmann::json materials = nlohmann::json::array();
    // One entry for each submesh, in submesh order, even when several share a material.
    for (int s = 0; s < mesh.mesh->subMeshCount(); ++s) materials.push_back(MaterialPath(_scene.MaterialOf(mesh, s)));
    o["components"].push_back({{"type", "MeshFilter"}, {"mesh", MeshPath(n.mesh)}});
    o["components"].push_back({{"type", "MeshRenderer"}, {"materials", materials}, {"castShadows", true}});
}

// `local` places only the top node; those below keep the transforms the model file gives them.
// `skip` needs an entry for every node of the scene and is tested on children only, so the top
// node is made even if marked.
nlohmann::json ModelTemplate::Subtree(int node, const Matrix4x4& local, const std::vector<bool>& skip, int depth) {
    nlohmann::json o = Object(node, local);
    // A node at depth 64 is accepted if it has no children. Otherwise it is returned without them
    // and the error makes the import fail, which also bounds the recursion.
    if (depth >= MAX_DEPTH && !_scene.nodes[static_cast<size_t>(node)].children.empty()) {
        if (_error.empty())
            _error = "node \"" + _scene.nodes[static_cast<size_t>(node)].name + "\" nests deeper than " +
                std::to_string(MAX_DEPTH) + " levels";
        return o;
    }
    for (int child : _scene.nodes[static_cast<size_t>(node)].children) {
        if (skip[static_cast<size_t>(child)]) continue;
        const GltfNode& c = _scene.nodes[static_cast<size_t>(child)];
        o["children"].push_back(Subtree(child, Matrix4x4::TRS(c.position, c.rotation, c.scale), skip, depth + 1));
    }
    return o;
}

// Transforms the eight corners of each mesh's box, not its vertices, so under rotation the result
// can be larger than the mesh but never cuts into it. When nothing is drawn, min and max are left
// as they were.
bool ModelTemplate::Bounds(const Matrix4x4& placement, Vector3& min, Vector3& max) const {
    bool any = false;
    for (size_t i = 0; i < _scene.nodes.size(); ++i) {
        if (_scene.nodes[i].mesh < 0) continue;
        const Mesh& mesh = *_scene.meshes[static_cast<size_t>(_scene.nodes[i].mesh)].mesh;
        if (mesh.vertices.empty()) continue;
        Matrix4x4 m = placement * _scene.WorldMatrix(static_cast<int>(i));
        const platform::Bounds& b = mesh.bounds();
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the corner number picks max or min on one axis: corner 5 is max x, min
            // y, max z.
            Vector3 c(corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y, corner & 4 ? b.max().z : b.min().z);
            Vector3 w = m.MultiplyPoint3x4(c);
            // The first corner replaces whatever the caller had in min and max.
            min = any ? Vector3::Min(min, w) : w;
            max = any ? Vector3::Max(max, w) : w;
            any = true;
        }
    }
    return any;
}

// Names asked for in the order "Body", "body", "BODY" come out as "Body", "body_2", "BODY_3". The
// kind is part of the key, so a mesh and a material may share a name.
std::string ModelTemplate::UniqueName(const std::string& kind, const std::string& wanted, const std::string& fallback) {
    std::string base = ModFolder::SafeName(wanted, fallback), name = base;
    for (int n = 2;; ++n) {
        std::string key = kind + "/" + name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (_taken.emplace(key, 1).second) return name;
        name = base + "_" + std::to_string(n);
    }
}

bool ModelTemplate::Prepare(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec || !ModFolder::Inside(file, _folder)) {
        if (_error.empty()) _error = file.string() + ": cannot be written inside " + _folder.string();
        return false;
    }
    // Recorded before the caller opens the file, so that a half-written one is removed in a
    // roll-back too.
    written.push_back(file.string());
    return true;
}

std::string ModelTemplate::MeshPath(int mesh) {
    if (auto it = _meshes.find(mesh); it != _meshes.end()) return it->second;
    std::shared_ptr<Mesh> m = _scene.meshes[static_cast<size_t>(mesh)].mesh;
    if (m->uv.empty()) {
        // The coordinates go into a copy, leaving the scene's own mesh as it was loaded.
        m = m->Clone();
        ProjectUv(*m);
        ++projected;
    }
    std::string name = UniqueName("Meshes", m->name, "Mesh");
    fs::path file = _folder / "Meshes" / (name + ".glb");
    std::string why;
    if (Prepare(file) && !GltfWriter::WriteFile(*m, file.string(), why) && _error.empty()) _error = why;
    // Remembered even after a failed write, so a mesh is tried only once. The path has no
    // extension, unlike the file.
    return _meshes[mesh] = _resourceFolder + "/Meshes/" + name;
}

std::string ModelTemplate::TexturePath(const std::shared_ptr<Texture>& texture) {
    // Keyed by the texture object, so materials that share a picture share one file.
    if (auto it = _textures.find(texture.get()); it != _textures.end()) return it->second;
    std::string name = UniqueName("Textures", fs::path(texture->resourcePath).stem().string(), "Picture");
    fs::path file = _folder / "Textures" / (name + ".png");
    std::string why;
    if (Prepare(file) && !texture->WritePng(file.string(), why) && _error.empty()) _error = why;
    return _textures[texture.get()] = _resourceFolder + "/Textures/" + name;
}

std::string ModelTemplate::MaterialPath(const std::shared_ptr<Material>& material) {
    if (auto it = _materials.find(material.get()); it != _materials.end()) return it->second;
    std::string name = UniqueName("Materials", material->name, "Material");
    // The name inside the file stays as the model gave it; only the file name is made safe and
    // unique.
    nlohmann::json j = {{"name", material->name},
        {"color", {material->color.r, material->color.g, material->color.b, material->color.a}},
        {"mode", ModeName(material->mode)}, {"smoothness", material->smoothness}, {"doubleSided", material->doubleSided}};
    if (material->emission.r > 0 || material->emission.g > 0 || material->emission.b > 0)
        j["emission"] = {material->emission.r, material->emission.g, material->emission.b};
    if (material->mainTexture) j["texture"] = TexturePath(material->mainTexture);
    fs::path file = _folder / "Materials" / (name + Material::Extensions()[0]);
    if (Prepare(file)) {
        std::ofstream out(file, std::ios::trunc);
        out << j.dump(1) << "\n";
        // Closed before the test, since a write error may show only when the buffer is flushed.
        out.close();
        if (!out && _error.empty()) _error = file.string() + ": could not be written";
    }
    return _materials[material.get()] = _resourceFolder + "/Materials/" + name;
}

}  // namespace Tavrin::App
