// Paint marks on car parts: per-slot material copies and paint textures from the part set-up,
// marks from real raycast hits, from the camera, on a part from the content, and a mark seen in
// an offscreen picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "destruction/PaintableCar.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/meshkit/MaterialCloner.h"
#include "platform/meshkit/PaintBrush.h"
#include "platform/meshkit/Paintable.h"
#include "platform/meshkit/PaintableTexture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace Tavrin {
using namespace platform;
namespace {

// A 2 x 2 square in the XY plane facing -Z, uv 0..1 across it; its lower-right triangle is
// sub-mesh 0, its upper-left one sub-mesh 1.
std::shared_ptr<Mesh> SquareMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Each uv is (x + 1) / 2, (y + 1) / 2 of the local position, so (0.5, -0.5) maps to (0.75,
    // 0.25). The tests get their expected coordinates from this.
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->SetSubMeshCount(2);
    // Both triangles share the diagonal u = v: points with u > v belong to slot 0, points with u <
    // v to slot 1. A ray aimed at one given slot has to stay off that line.
    mesh->SetTriangles({0, 2, 1}, 0);
    mesh->SetTriangles({0, 3, 2}, 1);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// The default black matters: IsDark recognises a mark by it. Brush fields not set here keep their
// defaults.
PaintBrush Disc(float size, Color color = Color::black()) {
    PaintBrush brush;
    brush.size = size;
    brush.color = color;
    return brush;
}

// Reads the texel under a uv at whatever size the texture has: 0.75 on a width of 128 gives column
// 96. A uv of exactly 1 would give an index one past the last texel.
Color At(const Texture& t, Vector2 uv) {
    return t.GetPixel(
        static_cast<int>(uv.x * static_cast<float>(t.width())), static_cast<int>(uv.y * static_cast<float>(t.height())));
}

// IsWhite and IsDark leave a wide gap between them, so a half-covered texel at a mark's edge
// passes neither. Sample well inside or well outside a mark.
bool IsWhite(const Color& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

bool IsDark(const Color& c) { return c.r < 0.1f && c.g < 0.1f && c.b < 0.1f; }

}  // namespace

// Fixture that gives each test its own scene and frame loop and resets the process-wide state
// (time, physics settings, resource cache, active scene) around it, so that tests do not depend on
// their order.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Physics::ResetSettings();
        Resources::SetRoot(WY_TEST_RESOURCES);
        // Has to come before the tests build anything: GameObject::Create is given no scene, so
        // the active one must already be in place.
        Scene::SetActiveScene(&scene);
        loop.SetScene(&scene);
    }
    void TearDown() override {
        // The scene quits while it is still the active one. The global and the loop then let go of
        // it, because it is a member of the fixture and is destroyed after this returns.
        scene.Quit();
        Scene::SetActiveScene(nullptr);
        loop.SetScene(nullptr);
        Resources::ClearCache();
        Physics::ResetSettings();
    }
    // Runs one step of a thirtieth of a second. Tests call it after adding PaintableCar, since the
    // material copies and paint textures are looked for after that frame.
    void Frame() { loop.Frame(1.0f / 30.0f); }

    // A part as cars have them: mesh, renderer and mesh collider on one object.
    GameObject* Part(const std::string& name, Vector3 position, std::vector<std::shared_ptr<Material>> materials,
        std::shared_ptr<Mesh> mesh = SquareMesh()) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        // The filter gets its mesh before the collider is added, and the collider is given none of
        // its own here.
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        go->AddComponent<MeshRenderer>()->materials = std::move(materials);
        go->AddComponent<MeshCollider>();
        return go;
    }
    HitPainter* Painter(PaintBrush brush) {
        HitPainter* painter = GameObject::Create("Gun")->AddComponent<HitPainter>();
        painter->brush = std::move(brush);
        return painter;
    }
    // Returns null when the object has no Paintable or the slot has no paint texture, so a test
    // can assert on the result before reading texels.
    static Texture* PaintTexture(GameObject* go, int slot) {
        Paintable* p = go->GetComponent<Paintable>();
        PaintableTexture* t = p ? p->GetPaintTexture(slot) : nullptr;
        return t ? t->texture() : nullptr;
    }

    Scene scene{"meshkit"};
    FrameLoop loop;
};

// Two parts share both materials and only the first is set up for paint. The second one and the
// shared materials serve as witnesses that nothing leaked out of the copies.
TEST_F(PaintTest, ClonedSlotsKeepMarksOffEveryOtherRendererOfTheMaterial) {
    auto paint = std::make_shared<Material>(Color::red());
    auto trim = std::make_shared<Material>(Color::gray());
    GameObject* a = Part("Door_FL", {0, 0, 3}, {paint, trim});
    GameObject* b = Part("Door_FR", {5, 0, 3}, {paint, trim});
    a->AddComponent<PaintableCar>();
    Frame();
    MeshRenderer* ra = a->GetComponent<MeshRenderer>();
    MeshRenderer* rb = b->GetComponent<MeshRenderer>();
    const std::shared_ptr<Material> shared[] = {paint, trim};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(ra->materials[static_cast<size_t>(i)], shared[i]);
        EXPECT_EQ(ra->materials[static_cast<size_t>(i)]->color, shared[i]->color) << "the copy keeps the look";
        ASSERT_NE(PaintTexture(a, i), nullptr);
        EXPECT_EQ(ra->materials[static_cast<size_t>(i)]->mainTexture.get(), PaintTexture(a, i));
        // The neighbour must still hold the very same material object, and that object must have
        // gained no texture; otherwise a mark on one door would show on both.
        EXPECT_EQ(rb->materials[static_cast<size_t>(i)], shared[i]);
        EXPECT_EQ(shared[i]->mainTexture, nullptr);
    }
    EXPECT_TRUE(PaintTexture(a, 0)->isPlain()) << "white, held as one colour until painted";
    ASSERT_TRUE(a->GetComponent<Paintable>()->Paint(Disc(1.0f), {0.5f, 0.5f}, 0, {0.2f, 0.2f}));
    EXPECT_TRUE(IsDark(At(*PaintTexture(a, 0), {0.5f, 0.5f})));
    EXPECT_TRUE(IsWhite(At(*PaintTexture(a, 1), {0.5f, 0.5f}))) << "one slot's mark stays on that slot";
    EXPECT_FALSE(PaintTexture(a, 0)->isPlain());
    EXPECT_TRUE(PaintTexture(a, 1)->isPlain());

    // Removing a slot's copy puts the shared material back, unmarked.
    Object::DestroyImmediate(a->GetComponents<MaterialCloner>()[0]);
    EXPECT_EQ(ra->materials[0], paint);
    EXPECT_EQ(paint->mainTexture, nullptr);

    // Set up by hand and activated once, components in any order: the copy is made first.
    GameObject* c = Part("Trunk", {-5, 0, 3}, {paint});
    // The texture is added ahead of the cloner on purpose. If activation simply followed the order
    // of the components, the paint texture would land on the shared material, which the last check
    // rules out.
    c->AddComponent<PaintableTexture>();
    c->AddComponent<MaterialCloner>();
    auto* manual = c->AddComponent<Paintable>();
    // Manual activation lets Activate do the work within this call; no frame runs before the
    // checks.
    manual->activation = PaintableActivation::Manual;
    manual->Activate();
    EXPECT_NE(c->GetComponent<MeshRenderer>()->materials[0], paint);
    EXPECT_EQ(paint->mainTexture, nullptr);
}

TEST_F(PaintTest, PartSetUpLeavesOnePaintableAndOneClonerAndTexturePerSlot) {
    auto paint = std::make_shared<Material>(Color::red());
    auto trim = std::make_shared<Material>(Color::gray());
    GameObject* part = Part("Hood", {0, 0, 3}, {paint, trim});
    // Left-overs of an earlier set-up, some of them at work: slot 0 has no copy, so its paint
    // texture sits on the shared material.
    part->AddComponent<Paintable>();
    part->AddComponent<Paintable>()->activation = PaintableActivation::Manual;
    // Three cloners all aimed at slot 1 make duplicates there and leave slot 0 without a copy.
    for (int i = 0; i < 3; ++i) part->AddComponent<MaterialCloner>()->index = 1;
    part->AddComponent<PaintableTexture>()->slot = 0;
    part->GetComponent<Paintable>()->Activate();
    // Proves that the left-overs really changed the shared material. Without this, finding its
    // texture null further down would show nothing.
    ASSERT_NE(paint->mainTexture, nullptr);

    part->AddComponent<PaintableCar>();
    part->AddComponent<PaintableCar>();  // set up twice over: still one of each
    // Gone at once, and what they changed undone.
    EXPECT_TRUE(part->GetComponents<Paintable>().empty());
    EXPECT_TRUE(part->GetComponents<MaterialCloner>().empty());
    EXPECT_TRUE(part->GetComponents<PaintableTexture>().empty());
    EXPECT_EQ(paint->mainTexture, nullptr);
    // Slot 1 had several cloners on it, and removing them all must still lead back to the original
    // material, not to one of the copies.
    EXPECT_EQ(part->GetComponent<MeshRenderer>()->materials[1], trim);

    Frame();
    // Checks the finished set-up of one object; `shared` lists the materials its slots must have
    // moved away from. A failed ASSERT leaves just this lambda, which is enough to protect the
    // paintables[0] accesses after it.
    auto expectOneSetUp = [](GameObject* go, const std::vector<std::shared_ptr<Material>>& shared) {
        auto paintables = go->GetComponents<Paintable>();
        ASSERT_EQ(paintables.size(), 1u);
        EXPECT_EQ(paintables[0]->activation, PaintableActivation::OnStart);
        EXPECT_TRUE(paintables[0]->activated());
        std::vector<int> indices, slots;
        for (MaterialCloner* c : go->GetComponents<MaterialCloner>()) indices.push_back(c->index);
        for (PaintableTexture* t : go->GetComponents<PaintableTexture>()) slots.push_back(t->slot);
        EXPECT_EQ(indices, (std::vector<int>{0, 1}));
        EXPECT_EQ(slots, (std::vector<int>{0, 1}));
        MeshRenderer* r = go->GetComponent<MeshRenderer>();
        for (size_t i = 0; i < shared.size(); ++i) {
            EXPECT_NE(r->materials[i], shared[i]);
            ASSERT_NE(paintables[0]->GetPaintTexture(static_cast<int>(i)), nullptr);
            EXPECT_EQ(r->materials[i]->mainTexture.get(), paintables[0]->GetPaintTexture(static_cast<int>(i))->texture());
        }
    };
    expectOneSetUp(part, {paint, trim});
    EXPECT_EQ(paint->mainTexture, nullptr);

    // A copy of a marked part brings its original's set-up and materials along: it ends with its
    // own, starting from the marks it showed, and marks on it stay on it.
    ASSERT_TRUE(part->GetComponent<Paintable>()->Paint(Disc(1.0f), {0.25f, 0.25f}, 0, {0.1f, 0.1f}));
    GameObject* copy = Object::Instantiate(part);
    Frame();
    SCOPED_TRACE("copy");
    // Here the materials to differ from are the original part's own copies, not paint and trim:
    // the instance must not go on sharing them with the part it came from.
    expectOneSetUp(copy, part->GetComponent<MeshRenderer>()->materials);
    EXPECT_TRUE(IsDark(At(*PaintTexture(copy, 0), {0.25f, 0.25f})));
    // This mark goes to 0.75 because the original already has one at 0.25. White at 0.75 on the
    // original then shows that the two textures are separate.
    ASSERT_TRUE(copy->GetComponent<Paintable>()->Paint(Disc(1.0f), {0.75f, 0.75f}, 0, {0.1f, 0.1f}));
    EXPECT_TRUE(IsWhite(At(*PaintTexture(part, 0), {0.75f, 0.75f})));
}

TEST_F(PaintTest, AHitOnAMeshColliderPaintsItsSlotAtItsTextureCoordinate) {
    GameObject* square =
        Part("Roof", {0, 0, 3}, {std::make_shared<Material>(Color::red()), std::make_shared<Material>(Color::gray())});
    square->transform()->SetLocalScale({2, 2, 1});  // 4 m across
    square->AddComponent<PaintableCar>();
    GameObject* box = GameObject::Create("Crate");
    box->transform()->SetPosition({10, 0, 3});
    box->AddComponent<BoxCollider>();
    // The crate does have a Paintable, so the refusal below comes from the kind of collider hit
    // and not from a missing component.
    box->AddComponent<Paintable>();
    Frame();
    // 0.4 m on a 4 m square: a tenth of the texture across.
    HitPainter* painter = Painter(Disc(0.4f));

    // Origins are in metres on a square running from -2 to 2. The point (1, -1) is (0.5, -0.5)
    // locally, giving uv (0.75, 0.25) in slot 0; (-1, 1) gives (0.25, 0.75) in slot 1.
    struct Case {
        Vector3 origin;
        int slot;
        Vector2 uv;
    } cases[] = {{{1, -1, 0}, 0, {0.75f, 0.25f}}, {{-1, 1, 0}, 1, {0.25f, 0.75f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, Vector3::forward(), hit));
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 2e-3f);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 2e-3f);
        ASSERT_TRUE(painter->PaintAt(hit));
        Texture* mine = PaintTexture(square, c.slot);
        Texture* other = PaintTexture(square, 1 - c.slot);
        ASSERT_TRUE(mine && other);
        EXPECT_TRUE(IsDark(At(*mine, c.uv)));
        EXPECT_TRUE(IsDark(At(*mine, c.uv + Vector2(0.03f, 0.0f)))) << "inside the 0.05 radius";
        EXPECT_TRUE(IsWhite(At(*mine, c.uv + Vector2(0.0f, 0.07f)))) << "outside it";
        // On the second pass the other slot already has the first pass's mark, but at (0.75,
        // 0.25), far from the point read here.
        EXPECT_TRUE(IsWhite(At(*other, c.uv)));
    }

    // A collider that is not a mesh has no texture coordinate to paint at; a disabled painter paints
    // nothing.
    RaycastHit crate;
    ASSERT_TRUE(Physics::Raycast(Vector3(10, 0, 0), Vector3::forward(), crate));
    EXPECT_FALSE(painter->PaintAt(crate));
    RaycastHit again;
    // This ray meets the square at uv (0.625, 0.125), a spot that could be painted, so the false
    // result below is due to the disabled painter.
    ASSERT_TRUE(Physics::Raycast(Vector3(0.5f, -1.5f, 0), Vector3::forward(), again));
    painter->SetEnabled(false);
    EXPECT_FALSE(painter->PaintAt(again));
}

TEST_F(PaintTest, PaintingFromTheCameraMarksTheSurfaceItSees) {
    auto red = std::make_shared<Material>(Color::red());
    // The pane is at z = 3 and the body at z = 6, both centred on the axis and sharing one
    // material, so the same uv on each tells which of them took the mark.
    GameObject* front = Part("Window_Front", {0, 0, 3}, {red});
    GameObject* back = Part("Body_Main", {0, 0, 6}, {red});
    GameObject* blocker = GameObject::Create("Spectator");
    blocker->transform()->SetPosition({3, 0, 2});
    blocker->AddComponent<BoxCollider>();
    for (GameObject* go : {front, back}) go->AddComponent<PaintableCar>();
    Frame();
    Camera* eye = GameObject::Create("Camera")->AddComponent<Camera>();
    HitPainter* painter = Painter(Disc(0.2f));

    // The shot reached the body from inside the car; the camera sees the pane in front of it.
    RaycastHit shot;
    // Starting at z = 4, between the two, the ray can reach only the body.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 4), Vector3::forward(), shot));
    ASSERT_EQ(shot.collider->gameObject(), back);
    eye->transform()->SetPosition({0, 0, -5});
    ASSERT_TRUE(painter->PaintFromCamera(eye, shot));
    EXPECT_TRUE(IsDark(At(*PaintTexture(front, 0), {0.5f, 0.5f})));
    EXPECT_TRUE(IsWhite(At(*PaintTexture(back, 0), {0.5f, 0.5f})));

    // Something that cannot be painted in the line of sight, or no camera: the shot's own hit.
    eye->transform()->SetPosition({6, 0, -2});
    ASSERT_TRUE(painter->PaintFromCamera(eye, shot));
    EXPECT_TRUE(IsDark(At(*PaintTexture(back, 0), {0.5f, 0.5f})));
    RaycastHit lower;
    // Half a metre down on a 2 m square is v = 0.25. The earlier mark has a radius of 0.05 around
    // v = 0.5, so it cannot account for a dark texel here.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, -0.5f, 4), Vector3::forward(), lower));
    ASSERT_TRUE(painter->PaintFromCamera(nullptr, lower));
    EXPECT_TRUE(IsDark(At(*PaintTexture(back, 0), {0.5f, 0.25f})));
}

TEST_F(PaintTest, ACarPartFromTheContentTakesMarksWhereItIsShot) {
    auto hood = Resources::Load<Mesh>("Vehicules/Cars/Meshes/Car0/Hood");
    ASSERT_TRUE(hood);
    ASSERT_EQ(hood->uv.size(), hood->vertices.size()) << "the part has texture coordinates";
    // Placed at the origin without scaling, so the mesh's local bounds can be used as world
    // coordinates for the ray below.
    GameObject* part = Part("Hood", Vector3::zero(), {std::make_shared<Material>(Color::red())}, hood);
    part->AddComponent<PaintableCar>();
    Frame();
    Texture* texture = PaintTexture(part, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_GE(texture->width(), 128) << "sized from the part";

    // Starts 1 m above the highest point of the bounds, over their centre, so the downward ray
    // begins outside the part.
    Vector3 top = hood->bounds().center + Vector3(0, hood->bounds().extents.y + 1.0f, 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(top, Vector3::down(), hit));
    ASSERT_GE(hit.triangleIndex, 0);
    // White before the paint call: the dark texel afterwards must then be the new mark and not
    // something the part started with.
    EXPECT_TRUE(IsWhite(At(*texture, hit.textureCoord)));
    ASSERT_TRUE(Painter(Disc(0.1f))->PaintAt(hit));
    EXPECT_TRUE(IsDark(At(*texture, hit.textureCoord)));
}

// The mark in a picture: drawn once before painting (the texture reaches the GPU), painted, drawn
// again (the changed texture is uploaded again).
TEST_F(PaintTest, AMarkShowsInTheNextPicture) {
    // The context comes first because the renderer needs it to initialise; being declared first,
    // it also outlives the renderer.
    RenderContext context;
    ASSERT_TRUE(context.Create(64, 64, true, "meshkit")) << context.error();
    Renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(error)) << error;
    Screen::SetSize(64, 64);
    RenderSettings::Reset();

    // Unlit keeps the scene's lighting out of the picture: plain red where the paint texture is
    // white, black where it is marked.
    GameObject* part = Part("Door", {0, 0, 0}, {std::make_shared<Material>(Color::red(), MaterialMode::Unlit)});
    part->AddComponent<PaintableCar>();
    GameObject* eye = GameObject::Create("Camera");
    eye->transform()->SetPosition({0, 0, -5});
    Camera* camera = eye->AddComponent<Camera>();
    // At 5 m a 40 degree view spans about 3.64 m, or some 17.6 pixels per metre on 64 pixels. The
    // square then reaches about 17 pixels from the centre.
    camera->fieldOfView = 40.0f;
    // Blue tells the background from the part: low blue together with high red means the pixel
    // lies on the door.
    camera->backgroundColor = Color::blue();
    Frame();

    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    auto draw = [&] {
        renderer.Render(scene, 64, 64);
        ASSERT_TRUE(context.ReadPixels(pixels, w, h));
    };
    // Finds a pixel in row order at four bytes each. The pointer goes into `pixels`, which draw()
    // refills, so fetch it again after each draw.
    auto pixel = [&](int x, int y) {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    };
    draw();
    EXPECT_GT(pixel(32, 32)[0], 200);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, -5), Vector3::forward(), hit));
    ASSERT_TRUE(Painter(Disc(0.5f))->PaintFromCamera(camera, hit));
    draw();
    const uint8_t* centre = pixel(32, 32);
    EXPECT_LT(centre[0], 40) << "the mark";
    EXPECT_LT(centre[1], 40);
    // The 0.5 m mark has a radius of about 4.4 pixels, so 12 pixels aside is clear of the mark and
    // still on the square.
    const uint8_t* aside = pixel(32 + 12, 32);
    EXPECT_GT(aside[0], 200) << "the part around it";
    EXPECT_LT(aside[2], 40);
    // Shut down explicitly while the context is still alive.
    renderer.Shutdown();
}

}  // namespace Tavrin
