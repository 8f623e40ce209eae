#pragma once
// What a mesh needs to bend with a skeleton, and its blend shapes: per vertex up to four joints and
// their weights, the joints' names (bones are found by name in the drawing object's hierarchy) with
// their inverse bind matrices (mesh space to each joint's space at bind time), and the blend
// shapes' vertex offsets. Read from a glTF file's skin and morph targets (GltfSkin.cpp); shared,
// unchanged, by every copy of the mesh.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace platform {

struct MeshSkin {
    static constexpr int MAX_JOINTS = 48;  // what the skinning shader holds

    struct BlendShape {
        std::string name;
        std::vector<Vector3> deltaVertices;  // one per vertex
        std::vector<Vector3> deltaNormals;  // empty or one per vertex
    };

    std::vector<std::string> jointNames;
    std::vector<Matrix4x4> inverseBindMatrices;  // one per joint
    std::vector<std::array<uint16_t, 4>> joints;  // per vertex: indices into jointNames (empty: no skin)
    std::vector<Vector4> weights;  // per vertex, summing to 1
    std::vector<BlendShape> blendShapes;

    bool skinned() const { return !jointNames.empty() && !joints.empty(); }
};

}  // namespace platform
