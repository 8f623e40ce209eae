// Whole glTF scenes: nested node transforms, meshes of several primitives and materials, strips and
// fans, pictures beside the file, and the broken files refused with the file and the node named.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <stb/stb_image_write.h>

#include "GltfSceneFile.h"
#include "platform/render/GltfMaterials.h"
#include "platform/render/GltfScene.h"
#include "platform/render/GltfWriter.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testing_gltf::Primitive;
using testing_gltf::SceneFile;

// Each test works in a directory of its own, where it writes a SceneFile as model.gltf, reads it
// back through GltfScene and checks nodes, meshes and materials against what was put in.
class GltfSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep the directories apart when several test
        // processes run at once.
        dir = fs::path(::testing::TempDir()) /
            ("wy-gltf-scene-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Rewrites model.gltf on each call, so one test can load many variants in turn. Null comes
    // back on failure, with the reason in error.
    std::shared_ptr<GltfScene> Load(const SceneFile& f, std::string& error) {
        fs::path file = dir / "model.gltf";
        f.Write(file);
        return GltfScene::LoadFile(file.string(), "", error);
    }
    fs::path dir;
};

// Positions are checked against sums worked out by hand down the chain Root, Turn, Leaf, and the
// 200 levels below Leaf show that depth alone does not stop the reader.
TEST_F(GltfSceneTest, NestedNodesKeepTheirTransformsInOurAxes) {
    SceneFile f;
    int box = f.AddMesh("Box", {SceneFile::Box(0.5f, 0.5f, 0.5f)});
    int root = f.AddNode("Root", -1, {1, 0, 0});
    // 90 degrees about glTF's +Y (right-handed): its (0, 0, 2) lands at (2, 0, 0).
    int turn = f.AddNode("Turn", root, {}, {0, 0.70710678, 0, 0.70710678});
    // Turn carries this offset to (2, 0, 0) and Root adds (1, 0, 0), so the leaf ends at (3, 0,
    // 0). Its z is 0 there, so the change of axes shows only in the Matrix node.
    int leaf = f.AddNode("Leaf", turn, {0, 0, 2}, {}, {2, 2, 2});
    f.SetMesh(leaf, box);
    int deep = leaf;
    for (int i = 0; i < 200; ++i) deep = f.AddNode("Level" + std::to_string(i), deep);  // deeper than any tool nests
    int moved = f.AddNode("Matrix", -1);
    // glTF stores matrices column by column, so the translation is in the last four numbers, not
    // in every fourth one.
    f.SetMatrix(moved, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 5, 1});  // translate (0, 3, 5)
    f.SetMesh(moved, box);
    std::string error;
    auto scene = Load(f, error);
    ASSERT_TRUE(scene) << error;
    // Root, Turn and Leaf, 200 levels, and Matrix.
    EXPECT_EQ(scene->nodes.size(), 204u);
    EXPECT_EQ(scene->meshes.size(), 1u) << "one mesh drawn by two nodes is read once";
    // A box is 12 triangles and two nodes draw it, so the count goes by what is drawn, not by the
    // meshes stored.
    EXPECT_EQ(scene->triangleCount(), 24);

    Scene live("gltf");
    Scene::SetActiveScene(&live);
    GameObject* top = scene->Instantiate("model");
    Transform* leafObject = top->transform()->FindDeepChild("Leaf");
    ASSERT_TRUE(leafObject);
    EXPECT_EQ(leafObject->position(), Vector3(3, 0, 0));
    EXPECT_EQ(leafObject->lossyScale(), Vector3(2, 2, 2));
    EXPECT_TRUE(top->transform()->FindDeepChild("Level199"));
    Transform* matrixObject = top->transform()->FindDeepChild("Matrix");
    ASSERT_TRUE(matrixObject);
    EXPECT_EQ(matrixObject->position(), Vector3(0, 3, -5)) << "glTF's +Z is our -Z";
    // Nodes keep the order they were added in: 0 is Root, 1 Turn, 2 Leaf. This is the point the
    // live Transform gave above, here asked of the loaded data instead.
    EXPECT_EQ(scene->WorldMatrix(2).GetPosition(), Vector3(3, 0, 0));
    ASSERT_TRUE(leafObject->GetComponent<MeshFilter>());
    live.Quit();
    // live is a local, so the active scene must be cleared before it goes out of scope and leaves
    // a dangling pointer.
    Scene::SetActiveScene(nullptr);
}

// glTF mode 5 is a triangle strip, 6 a fan and 1 separate lines. Strips and fans are unrolled into
// plain triangle lists, n indices giving n - 2 triangles, while line primitives are left out
// without failing the load.
TEST_F(GltfSceneTest, PrimitivesBecomeSubMeshesWithTheirMaterialsStripsAndFansIncluded) {
    SceneFile f;
    int red = f.AddMaterial("Red", {1, 0, 0, 1});
    int grey = f.AddMaterial("Grey", {0.5, 0.5, 0.5, 0.5});
    f.materials[1]["alphaMode"] = "BLEND";
    f.materials[1]["doubleSided"] = true;
    f.materials[1]["emissiveFactor"] = {1, 1, 0};
    Primitive strip{{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0}, {0, 1, 2, 3, 4}, 5, red};
    Primitive fan{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 1, 0}, {0, 1, 2, 3, 4}, 6, grey};
    Primitive line{{0, 0, 0, 1, 0, 0}, {0, 1}, 1, grey};  // a tool's helper: nothing to draw
    // The line between strip and fan is dropped and leaves no gap: sub-mesh 0 is the strip, 1 the
    // fan, 2 the box.
    f.SetMesh(f.AddNode("Panel"), f.AddMesh("Panel", {strip, line, fan, SceneFile::Box(1, 1, 1, red)}));
    f.SetMesh(f.AddNode("Curve"), f.AddMesh("Curve", {line}));
    std::string error;
    auto scene = Load(f, error);
    ASSERT_TRUE(scene) << error;
    ASSERT_EQ(scene->meshes.size(), 1u);
    EXPECT_EQ(scene->nodes[1].mesh, -1) << "a node of lines only draws nothing";
    const Mesh& mesh = *scene->meshes[0].mesh;
    // Strip and box are both Red yet stay separate, so sub-meshes follow primitives, not
    // materials.
    ASSERT_EQ(mesh.subMeshCount(), 3);
    EXPECT_EQ(mesh.GetTriangles(0).size(), 9u) << "a strip of 5 indices is 3 triangles";
    EXPECT_EQ(mesh.GetTriangles(1).size(), 9u) << "a fan of 5 indices is 3 triangles";
    EXPECT_EQ(scene->materials.size(), 2u);
    auto first = scene->MaterialOf(scene->meshes[0], 0), second = scene->MaterialOf(scene->meshes[0], 1);
    EXPECT_EQ(first->name, "Red");
    EXPECT_EQ(first->mode, MaterialMode::Lit);
    EXPECT_EQ(second->name, "Grey");
    EXPECT_EQ(second->mode, MaterialMode::Transparent);
    EXPECT_TRUE(second->doubleSided);
    EXPECT_NEAR(second->color.r, GltfMaterials::LinearToDisplay(0.5f), 1e-5f) << "linear factors shown as the display shows them";
    // Alpha is coverage, not light, so it passes through without the conversion the colour gets.
    EXPECT_NEAR(second->color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(second->emission.g, 1.0f, 1e-5f);

    // The renderer draws every sub-mesh with its material, in order.
    Scene live("gltf");
    Scene::SetActiveScene(&live);
    GameObject* top = scene->Instantiate("model");
    auto* renderer = top->transform()->FindDeepChild("Panel")->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->materials.size(), 3u);
    EXPECT_EQ(renderer->materials[1]->name, "Grey");
    EXPECT_EQ(renderer->materials[2]->name, "Red");
    live.Quit();
    Scene::SetActiveScene(nullptr);
}

TEST_F(GltfSceneTest, PicturesBesideTheFileAreReadAndNoneFromOutsideIt) {
    // 2 x 2 RGBA, top row first: red, green, then blue, white.
    const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(stbi_write_png((dir / "paint pic.png").c_str(), 2, 2, 4, pixels, 8));
    ASSERT_TRUE(stbi_write_jpg((dir / "grain.jpg").c_str(), 2, 2, 4, pixels, 90));
    std::ifstream png(dir / "paint pic.png", std::ios::binary);
    std::vector<unsigned char> pngBytes{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
    SceneFile f;
    // The URI is percent-encoded, so the reader has to turn %20 back into a space to find the
    // file.
    int paint = f.AddMaterial("Paint", {1, 1, 1, 1}, "paint%20pic.png");
    int grain = f.AddMaterial("Grain", {1, 1, 1, 1}, "grain.jpg");
    int inside = f.AddMaterialWithEmbeddedPicture("Inside", pngBytes);
    f.SetMesh(f.AddNode("Body"),
        f.AddMesh("Body", {SceneFile::Box(1, 1, 1, paint), SceneFile::Box(1, 1, 1, grain), SceneFile::Box(1, 1, 1, inside)}));
    std::string error;
    auto scene = Load(f, error);
    ASSERT_TRUE(scene) << error;
    ASSERT_EQ(scene->textures.size(), 3u);
    ASSERT_TRUE(scene->materials[2]->mainTexture);
    EXPECT_EQ(scene->materials[2]->mainTexture->pixels(), scene->materials[0]->mainTexture->pixels()) << "embedded as beside";
    auto texture = scene->materials[0]->mainTexture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2);
    // Rows count from the bottom, so in a picture 2 high y = 1 is the top row, whose first pixel
    // is red.
    EXPECT_EQ(texture->GetPixel(0, 1), Color(1, 0, 0, 1)) << "the file's top row is our top row";
    EXPECT_EQ(scene->materials[1]->mainTexture->width(), 2);

    // A written-back picture reads as it was.
    ASSERT_TRUE(texture->WritePng((dir / "copy.png").string(), error)) << error;
    auto copy = Texture::LoadFile((dir / "copy.png").string(), "", error);
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->pixels(), texture->pixels());

    fs::create_directories(dir / "inner");
    SceneFile escape;
    // The picture named here does exist one directory up, so the refusal comes from where it lies
    // and not from a missing file.
    int outside = escape.AddMaterial("Outside", {1, 1, 1, 1}, "../paint%20pic.png");
    escape.SetMesh(escape.AddNode("Body"), escape.AddMesh("Body", {SceneFile::Box(1, 1, 1, outside)}));
    escape.Write(dir / "inner" / "model.gltf");
    EXPECT_FALSE(GltfScene::LoadFile((dir / "inner" / "model.gltf").string(), "", error));
    EXPECT_NE(error.find("material \"Outside\""), std::string::npos) << error;
}

TEST_F(GltfSceneTest, BrokenFilesAreRefusedNamingTheFileAndTheNode) {
    struct Case {
        const char* what;
        void (*damage)(SceneFile&);
        std::vector<std::string> named;
    };
    // Every case starts from node 0 "Car" with child node 1 "Wheel", which draws mesh 0. Giving
    // Wheel child 0 closes a loop; making node 1 a root as well gives it a second way in; and
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38.
    const Case cases[] = {
        {"a node cycle", [](SceneFile& f) { f.nodes[1]["children"] = {0}; }, {"node \"Wheel\"", "reached twice"}},
        {"two parents", [](SceneFile& f) { f.roots.push_back(1); }, {"node \"Wheel\"", "reached twice"}},
        {"an index out of range",
            [](SceneFile& f) {
                // Three vertices allow indices 0 to 2 only. The fault lies in the mesh, but the
                // message must name the node that draws it.
                f.nodes[1]["mesh"] = f.AddMesh("Bad", {{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 9}}});
            },
            {"node \"Wheel\"", "index 9 is out of range"}},
        {"a missing child", [](SceneFile& f) { f.nodes[1]["children"] = {7}; }, {"node \"Wheel\"", "node 7"}},
        {"a missing mesh", [](SceneFile& f) { f.nodes[1]["mesh"] = 5; }, {"node \"Wheel\"", "mesh 5"}},
        {"a missing material", [](SceneFile& f) { f.meshes[0]["primitives"][0]["material"] = 3; },
            {"node \"Wheel\"", "material 3"}},
        {"a matrix out of range", [](SceneFile& f) { f.nodes[1]["matrix"] = std::vector<double>(16, 1e300); },
            {"node \"Wheel\"", "matrix"}},
    };
    for (const Case& c : cases) {
        SceneFile f;
        int car = f.AddNode("Car");
        f.SetMesh(f.AddNode("Wheel", car), f.AddMesh("Tyre", {SceneFile::Box(1, 1, 1)}));
        c.damage(f);
        std::string error;
        EXPECT_FALSE(Load(f, error)) << c.what;
        EXPECT_NE(error.find("model.gltf"), std::string::npos) << c.what << ": " << error;
        for (const std::string& word : c.named) EXPECT_NE(error.find(word), std::string::npos) << c.what << ": " << error;
    }
    // A buffer the file names but does not have.
    SceneFile f;
    f.SetMesh(f.AddNode("Body"), f.AddMesh("Body", {SceneFile::Box(1, 1, 1)}));
    nlohmann::json doc = f.Json();
    // No step here writes a missing.bin, so the buffer cannot be found even though the JSON itself
    // is sound.
    doc["buffers"][0]["uri"] = "missing.bin";
    std::ofstream(dir / "model.gltf") << doc.dump();
    std::string error;
    EXPECT_FALSE(GltfScene::LoadFile((dir / "model.gltf").string(), "", error));
    EXPECT_NE(error.find("model.gltf"), std::string::npos) << error;
}

// The mesh goes out as .glb and comes back through Mesh::LoadFile. Flipping z mirrors a mesh and
// reverses its winding, so writer and reader must undo each other exactly for vertices and indices
// to match.
TEST_F(GltfSceneTest, AWrittenMeshReadsBackAsItWas) {
    SceneFile f;
    f.SetMesh(f.AddNode("Body"), f.AddMesh("Body", {SceneFile::Box(1, 2, 3), SceneFile::Box(0.5f, 0.5f, 0.5f)}));
    std::string error;
    auto scene = Load(f, error);
    ASSERT_TRUE(scene) << error;
    const Mesh& original = *scene->meshes[0].mesh;
    ASSERT_TRUE(GltfWriter::WriteFile(original, (dir / "body.glb").string(), error)) << error;
    auto back = Mesh::LoadFile((dir / "body.glb").string(), "", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->vertices, original.vertices);
    ASSERT_EQ(back->subMeshCount(), 2);
    EXPECT_EQ(back->GetTriangles(0), original.GetTriangles(0)) << "the winding survives the round trip";
    EXPECT_EQ(back->GetTriangles(1), original.GetTriangles(1));
}

}  // namespace
}  // namespace platform
