#pragma once
// Draws its object's MeshFilter mesh bent by a skeleton: each vertex follows up to four bones, found
// by the skin's joint names among the descendants of `rootBone` (by default the object that holds
// the nearest Animator above this one, else the top of the hierarchy), so every copy of a character
// bends with its own bones. The renderer skins on the GPU from boneMatrices(); nothing is computed
// where nothing draws (headless runs still pose the bones: the Animator and the physics move them).
//
// A joint with no bone of its name is reported once, naming the object and the bone, and stays in
// its bind pose (it moves with this object). Blend shapes are set by weight, 0 to 100, on this
// object's own copy of the mesh.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Ref.h"

namespace platform {

class Mesh;
class Transform;

class SkinnedMeshRenderer : public MeshRenderer {
    WY_COMPONENT(SkinnedMeshRenderer, MeshRenderer)
public:
    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);
    // How far the drawn box reaches around the bones, metres (skin and limbs beyond the joints).
    static constexpr float BOUNDS_MARGIN = 0.3f;

    Ref<GameObject> rootBone;

    // The bone of every joint of the skin (null where none has the joint's name); found on first use.
    const std::vector<Ref<Transform>>& bones();
    // Forgets the bones found, so the next use looks them up again (a rig rebuilt under the object).
    void RebindBones() { _bound = false; }
    // Per joint: the bone's world matrix times its inverse bind matrix (mesh space to world).
    const std::vector<Matrix4x4>& boneMatrices();
    // A vertex of the drawn mesh where the bones put it, in world space (as the GPU draws it).
    Vector3 SkinnedVertex(int index);
    // World box around the bones (and this object), widened by BOUNDS_MARGIN.
    Bounds skinnedBounds();
    // The mesh has a skin with joints (else this draws like a MeshRenderer).
    bool isSkinned() const;

    int blendShapeCount() const;
    int GetBlendShapeIndex(const std::string& name) const;  // -1 when none has the name
    float GetBlendShapeWeight(int index) const;
    // Out-of-range indices are reported once and ignored; weights are clamped to [0, 100].
    void SetBlendShapeWeight(int index, float weight);

private:
    void BindBones();
    void ApplyBlendShapes();

    bool _bound = false;
    std::vector<Ref<Transform>> _bones;
    std::vector<Matrix4x4> _matrices;
    std::vector<float> _weights;
    std::shared_ptr<Mesh> _source;  // the mesh the blend shapes start from
    bool _reportedShape = false;
};

}  // namespace platform
