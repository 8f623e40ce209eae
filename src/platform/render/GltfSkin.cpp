// glTF is right-handed with +Z toward the viewer and we flip Z (see GltfLoader.cpp): points and
// offsets flip their z, and a matrix M becomes S M S with S = diag(1, 1, -1).
#include "platform/render/GltfSkin.h"

#include "platform/render/TinyGltf.h"

#include <cmath>

#include "platform/render/Mesh.h"
#include "platform/render/MeshSkin.h"

namespace platform {
namespace {

// `columnMajor` must point at 16 floats. Entries in row 2 or column 2 change sign, except (2, 2),
// where the two flips cancel.
Matrix4x4 FlipZ(const float* columnMajor) {
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = columnMajor[i];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if ((r == 2) != (c == 2)) m(r, c) = -m(r, c);
    return m;
}

// The skin of the node that draws mesh 0, else the file's first skin, else -1.
int SkinOfFirstMesh(const tinygltf::Model& model) {
    // Mesh 0 is the one Read fills, so a node drawing it decides. The result may still be past the
    // end of the file's skins; ReadJoints checks that.
    for (const tinygltf::Node& n : model.nodes)
        if (n.mesh == 0 && n.skin >= 0) return n.skin;
    return model.skins.empty() ? -1 : 0;
}

// Fills the joint names and, in the same order, one inverse bind matrix per joint. Must run before
// ReadWeights, which checks joint numbers against the size of jointNames.
bool ReadJoints(
    const tinygltf::Model& model, int skinIndex, MeshSkin& skin, const GltfSkin::AccessorReader& read, std::string& error) {
    if (skinIndex >= static_cast<int>(model.skins.size()))
        return error = "skin " + std::to_string(skinIndex) + " does not exist", false;
    const tinygltf::Skin& s = model.skins[static_cast<size_t>(skinIndex)];
    if (s.joints.empty()) return error = "skin " + std::to_string(skinIndex) + " has no joints", false;
    if (s.joints.size() > static_cast<size_t>(MeshSkin::MAX_JOINTS))
        return error = "skin has " + std::to_string(s.joints.size()) + " joints, more than the " +
                   std::to_string(MeshSkin::MAX_JOINTS) + " drawn",
               false;
    for (int j : s.joints) {
        if (j < 0 || j >= static_cast<int>(model.nodes.size()))
            return error = "skin joint " + std::to_string(j) + " is not a node", false;
        const std::string& name = model.nodes[static_cast<size_t>(j)].name;
        if (name.empty()) return error = "skin joint node " + std::to_string(j) + " has no name (bones are found by name)", false;
        // The position in this list is the joint number that JOINTS_0 uses, not the node index:
        // with joints {7, 3}, number 1 is node 3.
        skin.jointNames.push_back(name);
    }
    // The matrices are optional in glTF; without them each joint gets identity, so both lists stay
    // equally long.
    if (s.inverseBindMatrices < 0) {
        skin.inverseBindMatrices.assign(s.joints.size(), Matrix4x4::identity());
        return true;
    }
    std::vector<float> values;
    int components = 0;
    if (!read(s.inverseBindMatrices, {16}, values, components, error)) return error = "inverseBindMatrices: " + error, false;
    // Matrices are paired with joints by position: 3 joints need exactly 48 floats, and more or
    // fewer are refused.
    if (values.size() != s.joints.size() * 16)
        return error = "inverseBindMatrices has " + std::to_string(values.size() / 16) + " matrices for " +
                   std::to_string(s.joints.size()) + " joints",
               false;
    for (size_t j = 0; j < s.joints.size(); ++j) skin.inverseBindMatrices.push_back(FlipZ(&values[j * 16]));
    return true;
}

// One primitive's JOINTS_0 / WEIGHTS_0 appended for its `count` vertices (zero weights when absent).
bool ReadWeights(
    const tinygltf::Primitive& prim, size_t count, MeshSkin& skin, const GltfSkin::AccessorReader& read, std::string& error) {
    auto j = prim.attributes.find("JOINTS_0");
    auto w = prim.attributes.find("WEIGHTS_0");
    // True when exactly one of the two is there.
    if ((j == prim.attributes.end()) != (w == prim.attributes.end()))
        return error = "has JOINTS_0 or WEIGHTS_0 without the other", false;
    if (j == prim.attributes.end()) {
        // A primitive without skin data still appends entries, to keep one per mesh vertex;
        // otherwise the next primitive's weights would land on these vertices. Each such vertex
        // follows joint 0 with full weight.
        skin.joints.insert(skin.joints.end(), count, {0, 0, 0, 0});
        skin.weights.insert(skin.weights.end(), count, Vector4(1, 0, 0, 0));
        return true;
    }
    std::vector<float> joints, weights;
    int jc = 0, wc = 0;
    if (!read(j->second, {4}, joints, jc, error)) return error = "JOINTS_0: " + error, false;
    if (!read(w->second, {4}, weights, wc, error)) return error = "WEIGHTS_0: " + error, false;
    if (joints.size() != count * 4 || weights.size() != count * 4)
        return error = "JOINTS_0 / WEIGHTS_0 do not have one element per vertex (" + std::to_string(count) + ")", false;
    for (size_t v = 0; v < count; ++v) {
        std::array<uint16_t, 4> ids{};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            float id = joints[v * 4 + static_cast<size_t>(k)], weight = weights[v * 4 + static_cast<size_t>(k)];
            // Written as a negated test so that NaN, for which >= is false, is refused as well.
            if (!(weight >= 0.0f)) return error = "WEIGHTS_0 element " + std::to_string(v) + " has a negative weight", false;
            // The joint number only matters where the weight is above zero; the other slots are
            // stored as joint 0 whatever the file has there. The range is tested on the float,
            // before the cast to uint16_t.
            if (weight > 0.0f && !(id >= 0.0f && id < static_cast<float>(skin.jointNames.size())))
                return error = "JOINTS_0 element " + std::to_string(v) + " names joint " + std::to_string(static_cast<long>(id)) +
                           " of " + std::to_string(skin.jointNames.size()),
                       false;
            ids[static_cast<size_t>(k)] = weight > 0.0f ? static_cast<uint16_t>(id) : 0;
            sum += weight;
        }
        // Guards the division below: a sum of zero, or almost zero, has no meaningful proportions.
        if (!(sum > 1e-6f)) return error = "vertex " + std::to_string(v) + " has no weight on any joint", false;
        // Scales the weights to a sum of 1: 0.5 and 0.3 add up to 0.8 and become 0.625 and 0.375.
        Vector4 wv(weights[v * 4] / sum, weights[v * 4 + 1] / sum, weights[v * 4 + 2] / sum, weights[v * 4 + 3] / sum);
        skin.joints.push_back(ids);
        skin.weights.push_back(wv);
    }
    return true;
}

// Adds one primitive's morph offsets to blend shapes that span the whole mesh. `base` is where its
// vertices start in the mesh, `count` how many it has and `total` the mesh's vertex count.
bool ReadTargets(const tinygltf::Mesh& source, const tinygltf::Primitive& prim, size_t base, size_t count, size_t total,
    MeshSkin& skin, const GltfSkin::AccessorReader& read, std::string& error) {
    for (size_t t = 0; t < prim.targets.size(); ++t) {
        // The first primitive that has target t creates the shape, with zero offsets for the whole
        // mesh. Primitives with fewer targets, or a target with no POSITION, therefore leave their
        // vertices unmoved.
        if (skin.blendShapes.size() <= t) {
            MeshSkin::BlendShape shape;
            // Target 2 without an entry in targetNames is called "shape2".
            shape.name = t < source.extras.Get("targetNames").ArrayLen()
                ? source.extras.Get("targetNames").Get(static_cast<int>(t)).Get<std::string>()
                : "shape" + std::to_string(t);
            shape.deltaVertices.assign(total, Vector3::zero());
            skin.blendShapes.push_back(std::move(shape));
        }
        auto position = prim.targets[t].find("POSITION");
        if (position == prim.targets[t].end()) continue;
        std::vector<float> d;
        int comps = 0;
        if (!read(position->second, {3}, d, comps, error))
            return error = "morph target " + std::to_string(t) + ": " + error, false;
        if (d.size() != count * 3)
            return error = "morph target " + std::to_string(t) + " does not have one offset per vertex", false;
        // Offsets flip z like points, and `base` shifts them: with base 100, vertex 5 writes entry
        // 105.
        for (size_t v = 0; v < count; ++v)
            skin.blendShapes[t].deltaVertices[base + v] = Vector3(d[v * 3], d[v * 3 + 1], -d[v * 3 + 2]);
    }
    return true;
}

}  // namespace

// Works on the model's mesh 0 alone and expects `mesh` to hold that mesh's vertices already, with
// the primitives appended in file order.
bool GltfSkin::Read(
    const tinygltf::Model& model, Mesh& mesh, const AccessorReader& read, const std::string& file, std::string& error) {
    if (model.meshes.empty()) return true;
    const tinygltf::Mesh& source = model.meshes[0];
    bool anyWeights = false, anyTargets = false;
    for (const tinygltf::Primitive& p : source.primitives) {
        // Either attribute counts, so that a primitive with just one of them reaches ReadWeights
        // and is refused instead of being treated as unskinned.
        anyWeights = anyWeights || p.attributes.count("JOINTS_0") || p.attributes.count("WEIGHTS_0");
        anyTargets = anyTargets || !p.targets.empty();
    }
    int skinIndex = SkinOfFirstMesh(model);
    if (!anyWeights && !anyTargets) return true;
    auto skin = std::make_shared<MeshSkin>();
    std::string why;
    // A mesh with morph targets but no weights skips this and gets a MeshSkin with no joints.
    if (anyWeights) {
        if (skinIndex < 0)
            return error = file + ": mesh \"" + source.name + "\" has joint weights but the file has no skin", false;
        if (!ReadJoints(model, skinIndex, *skin, read, why)) return error = file + ": " + why, false;
    }
    size_t base = 0, total = mesh.vertices.size();
    for (size_t p = 0; p < source.primitives.size(); ++p) {
        const tinygltf::Primitive& prim = source.primitives[p];
        auto position = prim.attributes.find("POSITION");
        if (position == prim.attributes.end() || position->second < 0 ||
            position->second >= static_cast<int>(model.accessors.size()))
            return error = file + ": primitive " + std::to_string(p) + " has no POSITION", false;
        size_t count = model.accessors[static_cast<size_t>(position->second)].count;
        // Keeps the writes to deltaVertices in range: `total` comes from the vertices already
        // read, `count` from the file's accessor.
        if (base + count > total)
            return error = file + ": primitive " + std::to_string(p) + " has more vertices than were read", false;
        std::string where = file + ": mesh \"" + source.name + "\" primitive " + std::to_string(p) + ": ";
        if (anyWeights && !ReadWeights(prim, count, *skin, read, why)) return error = where + why, false;
        if (anyTargets && !ReadTargets(source, prim, base, count, total, *skin, read, why)) return error = where + why, false;
        // With primitives of 100 and 50 vertices, the second covers 100 to 149.
        base += count;
    }
    // Attached only after everything was read, so a failed read leaves the mesh's skin as it was.
    mesh.skin = std::move(skin);
    return true;
}

}  // namespace platform
