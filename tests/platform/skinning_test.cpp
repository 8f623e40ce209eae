// Skinned meshes: a vertex bent by two bones against the position worked out by hand, bones found
// by name in each copy's own hierarchy, blend-shape weights, and skins read from glTF files.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/debug/Log.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshSkin.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {

// Two bones: "Root" at the origin and "Tip" one metre up; one vertex halfway between, shared
// 50/50, and one at the tip on "Tip" alone. A blend shape lifts the first vertex by 0.2.
std::shared_ptr<Mesh> TwoBoneMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {Vector3(0.1f, 0.5f, 0), Vector3(0, 1, 0), Vector3(0, 0, 0)};
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles({0, 1, 2}, 0);
    auto skin = std::make_shared<MeshSkin>();
    skin->jointNames = {"Root", "Tip"};
    // Undoes Tip's bind position: vertex 1 at (0, 1, 0) becomes (0, 0, 0) in Tip's space, so it
    // sits exactly on that bone.
    skin->inverseBindMatrices = {Matrix4x4::identity(), Matrix4x4::Translate(Vector3(0, -1, 0))};
    // Entries are indices into jointNames, paired slot by slot with the weights below. Unused
    // slots also say 0, which adds nothing because their weight is 0.
    skin->joints = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    skin->weights = {Vector4(0.5f, 0.5f, 0, 0), Vector4(1, 0, 0, 0), Vector4(1, 0, 0, 0)};
    // Holds one offset per vertex, in the order of mesh->vertices; only vertex 0 moves.
    skin->blendShapes = {{"lift", {Vector3(0, 0.2f, 0), Vector3::zero(), Vector3::zero()}, {}}};
    mesh->skin = skin;
    mesh->MarkModified();
    return mesh;
}

// Plain pointers into the hierarchy built by MakeCharacter; nothing here deletes the objects.
struct Character {
    GameObject* root;
    GameObject* tip;
    SkinnedMeshRenderer* renderer;
};

// Builds Root with the children Tip and Skin. The names Root and Tip must match the mesh's
// jointNames, since bones are looked up by name.
Character MakeCharacter(const std::shared_ptr<Mesh>& mesh, const Vector3& at) {
    Character c;
    c.root = GameObject::Create("Root");
    c.root->transform()->SetPosition(at);
    c.tip = GameObject::Create("Tip", c.root->transform());
    // The same place the inverse bind matrix assumes, so the two cancel at rest and a vertex is
    // displaced by `at` alone.
    c.tip->transform()->SetLocalPosition(Vector3(0, 1, 0));
    GameObject* skin = GameObject::Create("Skin", c.root->transform());
    skin->AddComponent<MeshFilter>()->sharedMesh = mesh;
    c.renderer = skin->AddComponent<SkinnedMeshRenderer>();
    // Both copies in a test hold a bone called "Tip"; giving each renderer its own root keeps the
    // two apart.
    c.renderer->rootBone = c.root;
    return c;
}

}  // namespace

// GoogleTest makes a new fixture for each test, so each gets its own scene. The scene is a member,
// so it exists before SetUp and outlives TearDown.
class SkinningTest : public ::testing::Test {
protected:
    void SetUp() override { Scene::SetActiveScene(&scene); }
    // Clears the active pointer while the scene still exists, so it is not left pointing at a
    // destroyed member.
    void TearDown() override { Scene::SetActiveScene(nullptr); }
    Scene scene{"skinning"};
};

TEST_F(SkinningTest, AVertexFollowsItsBonesByWeight) {
    auto mesh = TwoBoneMesh();
    Character a = MakeCharacter(mesh, Vector3(5, 0, 0));
    Character b = MakeCharacter(mesh, Vector3(-5, 0, 0));
    EXPECT_EQ(a.renderer->SkinnedVertex(0), Vector3(5.1f, 0.5f, 0)) << "bind pose: where the mesh has it";

    // Tip turned a quarter about +Z (x goes to y) and moved 0.5 right: vertex 0 is
    // 0.5 * (5.1, 0.5, 0) + 0.5 * tip(R * ((0.1, 0.5, 0) - (0, 1, 0))) with tip at (5.5, 1, 0):
    // R * (0.1, -0.5, 0) = (0.5, 0.1, 0), so 0.5 * (5.1, 0.5, 0) + 0.5 * (6.0, 1.1, 0) = (5.55, 0.8, 0).
    a.tip->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    a.tip->transform()->SetLocalPosition(Vector3(0.5f, 1, 0));
    EXPECT_EQ(a.renderer->SkinnedVertex(0), Vector3(5.55f, 0.8f, 0));
    // Vertex 1 lies at Tip's own origin, so the quarter turn leaves it alone and it lands on Tip's
    // world position, (5 + 0.5, 1, 0).
    EXPECT_EQ(a.renderer->SkinnedVertex(1), Vector3(5.5f, 1, 0)) << "on the tip alone";
    EXPECT_EQ(b.renderer->SkinnedVertex(0), Vector3(-4.9f, 0.5f, 0)) << "the other copy bends with its own bones";
    EXPECT_TRUE(b.renderer->skinnedBounds().Contains(Vector3(-5, 1, 0)));
}

TEST_F(SkinningTest, AMissingBoneIsReportedOnceAndKeepsItsBindPose) {
    auto mesh = TwoBoneMesh();
    Character c = MakeCharacter(mesh, Vector3(0, 0, 2));
    // Renamed before the first skinning call, so the lookup by name finds no "Tip" under this
    // root.
    c.tip->name = "Elsewhere";
    std::vector<std::string> errors;
    int id = Debug::AddListener([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    Vector3 v = c.renderer->SkinnedVertex(1);
    // Repeats the call with the bone still missing; the count of one error below shows that the
    // report is not made again.
    c.renderer->SkinnedVertex(1);
    // The listener holds a reference to the local `errors`, so it is removed before the ASSERT,
    // which would leave the function early on failure.
    Debug::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Tip\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Root/Skin"), std::string::npos) << errors[0];
    // Vertex 1 hangs on the missing bone alone, yet still follows the root: (0, 1, 0) moved by (0,
    // 0, 2).
    EXPECT_EQ(v, Vector3(0, 1, 2));
}

TEST_F(SkinningTest, BlendShapeWeightsMoveTheObjectsOwnCopy) {
    auto mesh = TwoBoneMesh();
    Character c = MakeCharacter(mesh, Vector3::zero());
    ASSERT_EQ(c.renderer->blendShapeCount(), 1);
    EXPECT_EQ(c.renderer->GetBlendShapeIndex("lift"), 0);
    // Weights are percentages: 50 applies half of the 0.2 lift, taking y from 0.5 to 0.6.
    c.renderer->SetBlendShapeWeight(0, 50);
    EXPECT_FLOAT_EQ(c.renderer->GetBlendShapeWeight(0), 50.0f);
    EXPECT_EQ(c.renderer->drawnMesh()->vertices[0], Vector3(0.1f, 0.6f, 0));
    EXPECT_EQ(mesh->vertices[0], Vector3(0.1f, 0.5f, 0)) << "the shared mesh is untouched";
    c.renderer->SetBlendShapeWeight(0, 250);
    EXPECT_EQ(c.renderer->drawnMesh()->vertices[0], Vector3(0.1f, 0.7f, 0)) << "clamped to 100";
    c.renderer->SetBlendShapeWeight(3, 10);  // reported, ignored
    EXPECT_EQ(c.renderer->drawnMesh()->vertices[0], Vector3(0.1f, 0.7f, 0));
}

// A glTF text with one triangle skinned to the joints "A" and "B" (one metre above A); vertex 2's
// first joint is `lastJoint`, and the file holds `inverseBindCount` inverse bind matrices.
std::string SkinnedGltf(unsigned char lastJoint, int inverseBindCount) {
    std::vector<float> pos = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Four joint slots per vertex: vertex 0 uses joint 0, vertex 1 joint 1, and vertex 2 the
    // caller's value, which may be out of range.
    std::vector<unsigned char> joints = {0, 0, 0, 0, 1, 0, 0, 0, lastJoint, 0, 0, 0};
    std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    std::vector<float> ibm;
    for (int j = 0; j < 2; ++j) {
        // glTF stores matrices column by column, so the translation is in elements 12 to 14. The y
        // of -j undoes B's one metre; the z of 0.5 makes a sign flip on loading visible.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -static_cast<float>(j), 0.5f, 1};
        ibm.insert(ibm.end(), m, m + 16);
    }
    std::vector<unsigned char> bin;
    auto put = [&](const void* p, size_t n) {
        bin.insert(bin.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    // The order and sizes here must match the bufferViews below: 36 + 12 + 48 + 128 = 224 bytes,
    // starting at 0, 36, 48 and 96.
    put(pos.data(), 36);
    put(joints.data(), 12);
    put(weights.data(), 48);
    // Both matrices are written whatever inverseBindCount says; only the accessor's count changes,
    // so a mismatch with the joints is the sole defect in that case.
    put(ibm.data(), 128);
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    for (size_t i = 0; i < bin.size(); i += 3) {
        // Base64 packs three bytes into 24 bits and writes them as four 6-bit digits. 224 bytes
        // leave two over after 74 groups, so the text ends in one '='.
        uint32_t v = static_cast<uint32_t>(bin[i]) << 16 | (i + 1 < bin.size() ? static_cast<uint32_t>(bin[i + 1]) << 8 : 0) |
            (i + 2 < bin.size() ? bin[i + 2] : 0);
        enc += digits[(v >> 18) & 63];
        enc += digits[(v >> 12) & 63];
        enc += i + 1 < bin.size() ? digits[(v >> 6) & 63] : '=';
        enc += i + 2 < bin.size() ? digits[v & 63] : '=';
    }
    // The skin lists nodes 0 and 1, which gives the joint names A and B. Values in JOINTS_0 index
    // that list of two, not the nodes.
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 2]}],
      "nodes": [{"name": "A", "children": [1]}, {"name": "B", "translation": [0, 1, 0]}, {"mesh": 0, "skin": 0}],
      "meshes": [{"name": "M", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}]}],
      "skins": [{"joints": [0, 1], "inverseBindMatrices": 3}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                    {"bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4"},
                    {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
                    {"bufferView": 3, "componentType": 5126, "count": )" +
        std::to_string(inverseBindCount) + R"(, "type": "MAT4"}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 12},
                      {"buffer": 0, "byteOffset": 48, "byteLength": 48}, {"buffer": 0, "byteOffset": 96, "byteLength": 128}],
      "buffers": [{"byteLength": 224, "uri": "data:application/octet-stream;base64,)" +
        enc + R"("}]})";
}

TEST_F(SkinningTest, SkinsFromGltfAreReadMirroredAndCheckedAgainstTheirJoints) {
    struct Case {
        unsigned char lastJoint;
        int inverseBindCount;
        const char* expected;  // "" loads
    } cases[] = {
        {1, 2, ""},
        {7, 2, "names joint 7 of 2"},
        {1, 1, "inverseBindMatrices has 1 matrices for 2 joints"},
    };
    for (const Case& c : cases) {
        std::string text = SkinnedGltf(c.lastJoint, c.inverseBindCount);
        std::string error;
        auto mesh = GltfLoader::FromMemory(
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), false, "person.gltf", ".", error);
        // An empty `expected` means the file must load; otherwise the mesh must be null and the
        // error must name the file and contain this text.
        if (*c.expected) {
            EXPECT_FALSE(mesh);
            EXPECT_NE(error.find("person.gltf: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(mesh) << error;
        ASSERT_TRUE(mesh->skin);
        EXPECT_EQ(mesh->skin->jointNames, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(mesh->skin->joints[2][0], 1);
        EXPECT_EQ(mesh->skin->weights[2], Vector4(1, 0, 0, 0)) << "weights summing to 2 are brought to 1";
        // B's matrix was written with the translation (0, -1, 0.5); only z changes sign.
        EXPECT_EQ(mesh->skin->inverseBindMatrices[1].GetPosition(), Vector3(0, -1, -0.5f)) << "z flips like the points";
    }
}

}  // namespace platform
