/*
 * Poses a mesh by its bones and blend shapes. Bones are looked up once by joint name and cached;
 * boneMatrices turns their current world matrices into one matrix per joint, and SkinnedVertex
 * blends those on the CPU. Joint index j means the same entry in the joint names, the bones, the
 * inverse bind matrices and the vertex joint ids, so none of these lists may be reordered or
 * shortened alone. Blend shapes work separately, rewriting the vertices of the object's own mesh
 * from an untouched source.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/debug/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshSkin.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"

namespace platform {

WY_REGISTER(SkinnedMeshRenderer)

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) { t.Field("rootBone", &SkinnedMeshRenderer::rootBone); }

namespace {
// Builds the path from the leaf upwards, as in "Car/Body/Door"; a null transform gives an empty
// string.
std::string PathOf(const Transform* t) {
    std::string path;
    for (; t; t = t->parent()) path = path.empty() ? t->name() : t->name() + "/" + path;
    return path;
}
}  // namespace

// Requiring one joints entry per vertex is what lets SkinnedVertex index that list with a vertex
// number.
bool SkinnedMeshRenderer::isSkinned() const {
    Mesh* mesh = drawnMesh();
    return mesh && mesh->skin && mesh->skin->skinned() && mesh->skin->joints.size() == mesh->vertices.size();
}

void SkinnedMeshRenderer::BindBones() {
    // Set before the early return, so an object without a mesh or skin is not searched again until
    // RebindBones clears the flag.
    _bound = true;
    _bones.clear();
    Mesh* mesh = drawnMesh();
    if (!mesh || !mesh->skin) return;
    Transform* root = rootBone ? rootBone->transform() : nullptr;
    if (!root) {
        Animator* animator = GetComponentInParent<Animator>(true);
        root = animator ? animator->transform() : transform()->root();
    }
    std::string missing;
    for (const std::string& name : mesh->skin->jointNames) {
        // The root may itself be a joint, so its own name is tried before its descendants.
        Transform* bone = root->name() == name ? root : root->FindDeepChild(name);
        // A bone that was not found is stored as null rather than left out, which keeps later
        // joints at their own index.
        _bones.emplace_back(bone);
        if (!bone) missing += (missing.empty() ? "\"" : ", \"") + name + "\"";
    }
    if (!missing.empty())
        Debug::LogError("SkinnedMeshRenderer on \"" + PathOf(transform()) + "\": no bone " + missing + " under \"" +
            PathOf(root) + "\"; those joints keep their bind pose");
}

const std::vector<Ref<Transform>>& SkinnedMeshRenderer::bones() {
    if (!_bound) BindBones();
    return _bones;
}

// Refills one shared buffer on each call, so a reference from an earlier call shows the new
// values. The matrices are rebuilt every time because bones move between calls; only the lookup is
// cached.
const std::vector<Matrix4x4>& SkinnedMeshRenderer::boneMatrices() {
    const std::vector<Ref<Transform>>& found = bones();
    Mesh* mesh = drawnMesh();
    _matrices.clear();
    if (!mesh || !mesh->skin) return _matrices;
    const Matrix4x4& self = transform()->localToWorldMatrix();
    const std::vector<Matrix4x4>& inverseBind = mesh->skin->inverseBindMatrices;
    _matrices.reserve(found.size());
    for (size_t j = 0; j < found.size(); ++j) {
        Transform* bone = found[j].get();
        // A bone destroyed or missing leaves its vertices where the bind pose put them.
        _matrices.push_back(bone && j < inverseBind.size() ? bone->localToWorldMatrix() * inverseBind[j] : self);
    }
    return _matrices;
}

Vector3 SkinnedMeshRenderer::SkinnedVertex(int index) {
    Mesh* mesh = drawnMesh();
    if (!mesh || index < 0 || index >= mesh->vertexCount()) return transform()->position();
    const Vector3& v = mesh->vertices[static_cast<size_t>(index)];
    if (!isSkinned()) return transform()->localToWorldMatrix().MultiplyPoint3x4(v);
    const std::vector<Matrix4x4>& m = boneMatrices();
    const auto& ids = mesh->skin->joints[static_cast<size_t>(index)];
    const Vector4& w = mesh->skin->weights[static_cast<size_t>(index)];
    Vector3 out = Vector3::zero();
    for (int k = 0; k < 4; ++k) {
        float weight = w[k];
        if (weight > 0.0f && ids[static_cast<size_t>(k)] < m.size())
            out += m[ids[static_cast<size_t>(k)]].MultiplyPoint3x4(v) * weight;
    }
    return out;
}

Bounds SkinnedMeshRenderer::skinnedBounds() {
    if (!isSkinned()) return bounds();
    Bounds box(transform()->position(), Vector3::zero());
    for (const Ref<Transform>& bone : bones())
        if (bone) box.Encapsulate(bone->position());
    // Expand takes growth of the full size, hence the doubling: 0.6 m in total is 0.3 m on each
    // side.
    box.Expand(BOUNDS_MARGIN * 2.0f);
    return box;
}

int SkinnedMeshRenderer::blendShapeCount() const {
    // Once blend shapes have been applied, the source mesh is the reference for shape data, not
    // the filter's altered copy.
    Mesh* mesh = _source ? _source.get() : drawnMesh();
    return mesh && mesh->skin ? static_cast<int>(mesh->skin->blendShapes.size()) : 0;
}

int SkinnedMeshRenderer::GetBlendShapeIndex(const std::string& name) const {
    Mesh* mesh = _source ? _source.get() : drawnMesh();
    if (!mesh || !mesh->skin) return -1;
    for (size_t i = 0; i < mesh->skin->blendShapes.size(); ++i)
        if (mesh->skin->blendShapes[i].name == name) return static_cast<int>(i);
    return -1;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    return index >= 0 && static_cast<size_t>(index) < _weights.size() ? _weights[static_cast<size_t>(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    int count = blendShapeCount();
    if (index < 0 || index >= count) {
        if (!_reportedShape)
            Debug::LogError("SkinnedMeshRenderer on \"" + PathOf(transform()) + "\": no blend shape " + std::to_string(index) +
                " (the mesh has " + std::to_string(count) + ")");
        // One flag serves all bad indices, so a second, different one is ignored silently.
        _reportedShape = true;
        return;
    }
    // Clamping alone would let NaN through, so non-finite weights become 0; 130 becomes 100.
    float w = std::isfinite(weight) ? std::clamp(weight, 0.0f, 100.0f) : 0.0f;
    _weights.resize(static_cast<size_t>(count), 0.0f);
    // An unchanged weight returns here, which spares the rebuild of all vertices.
    if (_weights[static_cast<size_t>(index)] == w) return;
    _weights[static_cast<size_t>(index)] = w;
    ApplyBlendShapes();
}

void SkinnedMeshRenderer::ApplyBlendShapes() {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return;
    // The source must be taken before filter->mesh() is called, while sharedMesh is still the
    // unaltered mesh.
    if (!_source) _source = filter->sharedMesh;
    Mesh* own = filter->mesh();
    if (!own || own->vertices.size() != _source->vertices.size()) return;
    // Starting again from the source keeps deltas from piling up over repeated calls. At weight 50
    // a delta of 0.2 adds 0.1, however often the weight was changed before.
    own->vertices = _source->vertices;
    for (size_t s = 0; s < _weights.size(); ++s) {
        float w = _weights[s] / 100.0f;
        if (w == 0.0f) continue;
        const auto& delta = _source->skin->blendShapes[s].deltaVertices;
        for (size_t v = 0; v < own->vertices.size() && v < delta.size(); ++v) own->vertices[v] += delta[v] * w;
    }
    own->MarkModified();
}

}  // namespace platform
