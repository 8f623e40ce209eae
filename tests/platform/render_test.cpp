// The renderer on a real offscreen GL context: pictures read back pixel by pixel, plus the glTF
// and material loaders.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LitPrograms.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderContext.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/math/RectInt.h"
#include "platform/render/Texture.h"
#include "platform/meshkit/PaintBrush.h"
#include "platform/ui/Font.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {

constexpr int W = 128, H = 128;

struct Rgb {
    int r, g, b;
};

// One square face of side `size`, normal `n`, clockwise seen from the side it faces.
void AddFace(Mesh& mesh, std::vector<int>& tris, Vector3 center, Vector3 n, Vector3 v, float size) {
    Vector3 u = Vector3::Cross(n, v);
    u = u * (size * 0.5f);
    v = v * (size * 0.5f);
    int base = mesh.vertexCount();
    mesh.vertices.push_back(center - u - v);
    mesh.vertices.push_back(center - u + v);
    mesh.vertices.push_back(center + u + v);
    mesh.vertices.push_back(center + u - v);
    for (int i : {0, 1, 2, 0, 2, 3}) tris.push_back(base + i);
}

std::shared_ptr<Mesh> Cube(float size = 1.0f) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<int> tris;
    float h = size * 0.5f;
    AddFace(*mesh, tris, {0, 0, -h}, Vector3::back(), Vector3::up(), size);
    AddFace(*mesh, tris, {0, 0, h}, Vector3::forward(), Vector3::up(), size);
    AddFace(*mesh, tris, {-h, 0, 0}, Vector3::left(), Vector3::up(), size);
    AddFace(*mesh, tris, {h, 0, 0}, Vector3::right(), Vector3::up(), size);
    AddFace(*mesh, tris, {0, h, 0}, Vector3::up(), Vector3::forward(), size);
    AddFace(*mesh, tris, {0, -h, 0}, Vector3::down(), Vector3::forward(), size);
    mesh->SetTriangles(tris, 0);
    mesh->RecalculateNormals();
    return mesh;
}

// A square facing -Z (toward a camera placed in front of it at negative z).
std::shared_ptr<Mesh> Quad(float size) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<int> tris;
    AddFace(*mesh, tris, Vector3::zero(), Vector3::back(), Vector3::up(), size);
    mesh->SetTriangles(tris, 0);
    mesh->RecalculateNormals();
    return mesh;
}

std::string Base64(const std::vector<unsigned char>& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[v & 63] : '=';
    }
    return out;
}

// Level `level` of the texture's GPU copy, rows bottom to top as the CPU copy holds them.
std::vector<uint8_t> GpuPixels(Texture& texture, int level = 0) {
    glBindTexture(GL_TEXTURE_2D, texture.GetGLHandle());
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

template <class T>
void Append(std::vector<unsigned char>& bytes, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

}  // namespace

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!context) context = new RenderContext();
        if (context->isValid()) return SetUpRenderer();
        contextOk = context->Create(W, H, true, "render tests");
        if (contextOk) SetUpRenderer();
    }
    static void SetUpRenderer() {
        renderer = new Renderer();
        rendererOk = renderer->Init(rendererError);
    }
    static void TearDownTestSuite() {
        if (renderer) renderer->Shutdown();
        delete renderer;
        renderer = nullptr;
        // The context stays open until the process ends: closing it unloads the GL driver, whose
        // own bookkeeping would then read as leaked under the sanitizers.
    }

    void SetUp() override {
        ASSERT_TRUE(contextOk) << "no offscreen GL context: " << context->error();
        ASSERT_TRUE(rendererOk) << rendererError;
        Screen::SetSize(W, H);
        RenderSettings::Reset();
        renderer->outlineColor = Color::green();
        renderer->outlineWidth = 3.0f;
        Scene::SetActiveScene(&scene);
    }
    void TearDown() override { Scene::SetActiveScene(nullptr); }

    Camera* MakeCamera(Vector3 position = {0, 0, -5}, Color background = Color::blue()) {
        GameObject* go = target->CreateGameObject("Camera");
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(Quaternion::LookRotation(Vector3::zero() - position));
        Camera* camera = go->AddComponent<Camera>();
        camera->backgroundColor = background;
        camera->fieldOfView = 40.0f;
        return camera;
    }

    GameObject* MakeObject(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
        Vector3 position = Vector3::zero()) {
        GameObject* go = target->CreateGameObject(name);
        go->transform()->SetPosition(position);
        go->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        go->AddComponent<MeshRenderer>()->materials = {std::move(material)};
        return go;
    }

    // A white 12 m floor through the origin, facing up.
    GameObject* MakeFloor() {
        auto floorMesh = std::make_shared<Mesh>();
        std::vector<int> tris;
        AddFace(*floorMesh, tris, Vector3::zero(), Vector3::up(), Vector3::forward(), 12.0f);
        floorMesh->SetTriangles(tris, 0);
        floorMesh->RecalculateNormals();
        return MakeObject("Floor", floorMesh, std::make_shared<Material>(Color::white()));
    }

    Light* MakeLight(LightType type, Vector3 position, Vector3 direction, float intensity = 1.0f) {
        GameObject* go = target->CreateGameObject("Light");
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(Quaternion::LookRotation(direction));
        Light* light = go->AddComponent<Light>();
        light->type = type;
        light->intensity = intensity;
        return light;
    }

    void Draw() {
        renderer->Render(*target, W, H);
        int w = 0, h = 0;
        ASSERT_TRUE(context->ReadPixels(frame, w, h));
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    }
    Rgb At(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4;
        return {frame[i], frame[i + 1], frame[i + 2]};
    }
    int Brightness(int x, int y) const {
        Rgb c = At(x, y);
        return c.r + c.g + c.b;
    }
    static bool Near(Rgb c, Color want, int tolerance = 40) {
        return std::abs(c.r - static_cast<int>(want.r * 255)) <= tolerance &&
            std::abs(c.g - static_cast<int>(want.g * 255)) <= tolerance &&
            std::abs(c.b - static_cast<int>(want.b * 255)) <= tolerance;
    }
    int CountNear(Color want, int tolerance = 40) const {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += Near(At(x, y), want, tolerance);
        return n;
    }

    static RenderContext* context;
    static Renderer* renderer;
    static bool contextOk, rendererOk;
    static std::string rendererError;
    // A fresh scene per case of a table: the helpers build into *target.
    void Use(Scene& s) {
        target = &s;
        Scene::SetActiveScene(&s);
    }
    Scene scene{"render"};
    Scene* target = &scene;
    std::vector<uint8_t> frame;
};

RenderContext* RenderTest::context = nullptr;
Renderer* RenderTest::renderer = nullptr;
bool RenderTest::contextOk = false;
bool RenderTest::rendererOk = false;
std::string RenderTest::rendererError;

TEST_F(RenderTest, LitRedCubeOnBlueBackground) {
    MakeCamera();
    GameObject* cube = MakeObject("Cube", Cube(), std::make_shared<Material>(Color::red()));
    cube->transform()->SetRotation(Quaternion::Euler(20, 30, 0));
    MakeLight(LightType::Directional, Vector3::zero(), Vector3(0.3f, -0.5f, 1.0f));
    Draw();
    Rgb centre = At(W / 2, H / 2);
    EXPECT_GT(centre.r, 120);
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);
    for (auto [x, y] : {std::pair{2, 2}, {W - 3, 2}, {2, H - 3}, {W - 3, H - 3}})
        EXPECT_TRUE(Near(At(x, y), Color::blue(), 2)) << x << "," << y;
    EXPECT_GE(renderer->stats().drawCalls, 1);
}

TEST_F(RenderTest, TheSkyRisesFromTheBackgroundToItsZenithAndFogFadesFarSurfacesIntoItsColour) {
    // The camera looks level along +Z: the lower half of the frame is below the horizon.
    const Color horizon(0.9f, 0.3f, 0.1f, 1.0f), zenith(0.1f, 0.2f, 0.9f, 1.0f), haze = Color::green();
    MakeCamera(Vector3::zero(), horizon)->transform()->SetRotation(Quaternion::identity());
    // Unlit white quads facing the camera: one near, one beyond the fog's end, side by side.
    auto white = std::make_shared<Material>(Color::white(), MaterialMode::Unlit);
    MakeObject("Near", Quad(1.0f), white, Vector3(-0.6f, -0.9f, 5.0f));
    MakeObject("Far", Quad(12.0f), white, Vector3(6.0f, -9.0f, 50.0f));

    // Off by default: the flat background everywhere and no fog.
    Draw();
    EXPECT_TRUE(Near(At(W / 2, H - 2), horizon, 2));
    EXPECT_TRUE(Near(At(W - W / 4, H / 4), Color::white(), 2));

    RenderSettings::skyGradient = true;
    RenderSettings::skyZenithColor = zenith;
    RenderSettings::fog = true;
    RenderSettings::fogColor = haze;
    RenderSettings::fogStartDistance = 10.0f;
    RenderSettings::fogEndDistance = 40.0f;
    Draw();
    Rgb top = At(W / 2, H - 2), low = At(2, H / 2 - 4);
    EXPECT_TRUE(Near(low, horizon, 3)) << "below the horizon";
    EXPECT_GT(top.b, low.b + 60) << "towards the zenith";
    EXPECT_LT(top.r, low.r - 60);
    EXPECT_TRUE(Near(At(W - W / 4, H / 4), haze, 3)) << "beyond the fog's end";
    EXPECT_TRUE(Near(At(W / 2 - 8, H / 2 - 16), Color::white(), 3)) << "nearer than the fog's start";
}

TEST_F(RenderTest, BackFacesAreCulledFrontFacesDrawn) {
    // The quad faces -Z; the camera looks at it from -Z (its front) or from +Z (its back).
    struct Case {
        Vector3 camera;
        bool visible;
    };
    for (Case c : {Case{{0, 0, -4}, true}, Case{{0, 0, 4}, false}}) {
        Scene local{"culling"};
        Use(local);
        MakeCamera(c.camera);
        MakeObject("Quad", Quad(2.0f), std::make_shared<Material>(Color::red(), MaterialMode::Unlit));
        Draw();
        EXPECT_EQ(Near(At(W / 2, H / 2), Color::red(), 2), c.visible) << "camera at z " << c.camera.z;
        Use(scene);
    }
}

TEST_F(RenderTest, LightingFollowsTheNormalsOfTheFrontFace) {
    // Light coming from behind the camera brightens the face that looks at it; from behind the
    // quad it leaves only the ambient.
    MakeCamera();
    MakeObject("Quad", Quad(3.0f), std::make_shared<Material>(Color::white()));
    Light* light = MakeLight(LightType::Directional, Vector3::zero(), Vector3::forward());
    Draw();
    int front = Brightness(W / 2, H / 2);
    light->transform()->SetRotation(Quaternion::LookRotation(Vector3::back()));
    Draw();
    int behind = Brightness(W / 2, H / 2);
    EXPECT_GT(front, behind + 150);
}

TEST_F(RenderTest, SwitchingALightOffDarkensTheLitSide) {
    struct Case {
        LightType type;
        Vector3 position;
    };
    for (Case c :
        {Case{LightType::Directional, {0, 0, -5}}, Case{LightType::Point, {0, 0, -2}}, Case{LightType::Spot, {0, 0, -3}}}) {
        Scene local{"lights"};
        Use(local);
        MakeCamera();
        MakeObject("Quad", Quad(3.0f), std::make_shared<Material>(Color::white()));
        Light* light = MakeLight(c.type, c.position, Vector3::forward(), 1.5f);
        light->range = 6.0f;
        light->spotAngle = 60.0f;
        Draw();
        int on = Brightness(W / 2, H / 2);
        light->SetEnabled(false);
        Draw();
        int off = Brightness(W / 2, H / 2);
        EXPECT_GT(on, off + 120) << "light type " << static_cast<int>(c.type);
        EXPECT_GT(off, 30) << "the ambient keeps the unlit side from going black";
        Use(scene);
    }
}

TEST_F(RenderTest, PointLightStopsAtItsRangeAndOnlyEightPerObjectCount) {
    MakeCamera();
    MakeObject("Quad", Quad(3.0f), std::make_shared<Material>(Color::white()));
    Draw();
    int ambient = Brightness(W / 2, H / 2);
    Light* far = MakeLight(LightType::Point, {0, 0, -3}, Vector3::forward(), 3.0f);
    far->range = 2.9f;  // ends just short of the quad
    Draw();
    EXPECT_NEAR(Brightness(W / 2, H / 2), ambient, 3);
    // A ninth weak light is dropped in favour of eight strong ones: the picture matches eight.
    far->intensity = 0.0f;
    std::vector<Light*> strong;
    for (int i = 0; i < 8; ++i) {
        Light* l = MakeLight(LightType::Point, {0, 0, -1}, Vector3::forward(), 0.05f);
        l->range = 5.0f;
        strong.push_back(l);
    }
    Draw();
    int eight = Brightness(W / 2, H / 2);
    EXPECT_GT(eight, ambient);
    Light* weak = MakeLight(LightType::Point, {0, 0, -1}, Vector3::forward(), 0.01f);
    weak->range = 5.0f;
    Draw();
    EXPECT_NEAR(Brightness(W / 2, H / 2), eight, 2);
}

TEST_F(RenderTest, WritingAPrivateMeshChangesOnlyThatObject) {
    MakeCamera({0, 0, -8});
    auto shared = Cube();
    auto material = std::make_shared<Material>(Color::red(), MaterialMode::Unlit);
    GameObject* left = MakeObject("Left", shared, material, {-1.5f, 0, 0});
    MakeObject("Right", shared, material, {1.5f, 0, 0});
    Draw();
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    Vector3 l = camera->WorldToScreenPoint({-1.5f, 0, 0}), r = camera->WorldToScreenPoint({1.5f, 0, 0});
    ASSERT_TRUE(Near(At(int(l.x), int(l.y)), Color::red(), 2));
    ASSERT_TRUE(Near(At(int(r.x), int(r.y)), Color::red(), 2));

    Mesh* own = left->GetComponent<MeshFilter>()->mesh();
    for (Vector3& v : own->vertices) v = v * 0.1f;  // crushed to a tenth
    own->MarkModified();
    Draw();
    EXPECT_TRUE(Near(At(int(l.x), int(l.y) + 10), Color::blue(), 2)) << "the crushed cube no longer covers this";
    EXPECT_TRUE(Near(At(int(r.x), int(r.y) + 10), Color::red(), 2)) << "the other object keeps the shared mesh";
    EXPECT_FLOAT_EQ(shared->vertices[0].x, -0.5f);
}

// A sphere with coarser versions is drawn with the one its size on the screen calls for, and
// covers the same pixels as the full sphere would; a private copy (to be deformed) has none.
TEST_F(RenderTest, SimplerVersionsAreDrawnBySizeOnTheScreenAndLookTheSame) {
    auto detailed = PrimitiveMeshes::DetailedSphere();
    const auto& levels = detailed->detailLevels();
    ASSERT_EQ(levels.size(), 3u);
    struct Case {
        float scale;  // the bounds span about 61 pixels per unit of scale here
        int triangles;
    };
    const Case cases[] = {{2.0f, detailed->triangleCount()}, {0.6f, levels[2].mesh->triangleCount()},
        {0.3f, levels[1].mesh->triangleCount()}, {0.12f, levels[0].mesh->triangleCount()}};
    auto material = std::make_shared<Material>(Color::red(), MaterialMode::Unlit);
    for (const Case& c : cases) {
        int covered[2] = {};
        for (int simpler = 0; simpler < 2; ++simpler) {
            Scene s{"detail"};
            Use(s);
            MakeCamera();
            GameObject* ball = MakeObject("Ball", simpler ? detailed : PrimitiveMeshes::Sphere(), material);
            ball->transform()->SetLocalScale(Vector3::one() * c.scale);
            Draw();
            covered[simpler] = CountNear(Color::red(), 60);
            if (simpler) { EXPECT_EQ(renderer->stats().triangles, c.triangles) << "scale " << c.scale; }
        }
        // The outlines differ by a fraction of a pixel, so only along the edge.
        EXPECT_NEAR(covered[1], covered[0], 2.0 + 0.02 * covered[0]) << "scale " << c.scale;
    }

    Scene s{"detail"};
    Use(s);
    MakeCamera();
    GameObject* ball = MakeObject("Ball", detailed, material);
    ball->transform()->SetLocalScale(Vector3::one() * 0.12f);
    ball->GetComponent<MeshFilter>()->mesh();  // a private copy
    Draw();
    EXPECT_EQ(renderer->stats().triangles, detailed->triangleCount());
}

// What a simpler version must share with its mesh, and the error that names the difference.
TEST(MeshDetailTest, ASimplerVersionMustMatchTheMeshItStandsFor) {
    auto withColours = PrimitiveMeshes::Sphere(4, 8);
    withColours->colors.assign(withColours->vertices.size(), Color::white());
    auto twoParts = PrimitiveMeshes::Sphere(4, 8);
    twoParts->SetTriangles(twoParts->GetTriangles(0), 1);
    auto broken = PrimitiveMeshes::Sphere(4, 8);
    broken->SetTriangles({0, 1, 9999}, 0);
    struct Case {
        std::shared_ptr<Mesh> simpler;
        float maxPixels;
        const char* error;  // empty when accepted
    };
    const Case cases[] = {
        {PrimitiveMeshes::Sphere(4, 8), 10.0f, ""},
        {nullptr, 10.0f, "is missing"},
        {PrimitiveMeshes::Sphere(4, 8), 0.0f, "positive screen size"},
        {twoParts, 10.0f, "has 2 sub-meshes, not 1"},
        {withColours, 10.0f, "other vertex attributes"},
        {broken, 10.0f, "is broken"},
    };
    for (const Case& c : cases) {
        auto mesh = PrimitiveMeshes::Sphere();
        std::string error;
        const bool added = mesh->AddDetailLevel(c.simpler, c.maxPixels, error);
        EXPECT_EQ(added, !*c.error) << c.error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find("Sphere"), std::string::npos) << error;
        }
        EXPECT_EQ(mesh->detailLevels().size(), added ? 1u : 0u);
    }
    // Levels are kept simplest first, and go when the mesh changes.
    auto mesh = PrimitiveMeshes::Sphere();
    std::string error;
    ASSERT_TRUE(mesh->AddDetailLevel(PrimitiveMeshes::Sphere(6, 12), 25.0f, error));
    ASSERT_TRUE(mesh->AddDetailLevel(PrimitiveMeshes::Sphere(4, 8), 11.0f, error));
    EXPECT_EQ(mesh->detailLevels().front().maxPixels, 11.0f);
    mesh->MarkModified();
    EXPECT_TRUE(mesh->detailLevels().empty());
}

TEST_F(RenderTest, VertexColoursMultiplyTheMaterialColour) {
    MakeCamera();
    auto mesh = Quad(3.0f);
    mesh->colors.assign(static_cast<size_t>(mesh->vertexCount()), Color(0, 1, 1, 1));
    mesh->MarkModified();
    MakeObject("Quad", mesh, std::make_shared<Material>(Color(1, 1, 0, 1), MaterialMode::Unlit));
    Draw();
    EXPECT_TRUE(Near(At(W / 2, H / 2), Color::green(), 2));
}

TEST_F(RenderTest, HighlightedObjectGetsAnOutlineAroundItsSilhouette) {
    MakeCamera();
    GameObject* cube = MakeObject("Cube", Cube(), std::make_shared<Material>(Color::red(), MaterialMode::Unlit));
    Draw();
    EXPECT_EQ(CountNear(Color::green(), 30), 0) << "no outline off the HighLight layer";
    // The cube's right edge on screen: the last red pixel along the middle row.
    int edge = W / 2;
    while (edge + 1 < W && Near(At(edge + 1, H / 2), Color::red(), 2)) ++edge;

    renderer->highlightLayer = 11;
    cube->layer = 11;
    Draw();
    EXPECT_TRUE(Near(At(W / 2, H / 2), Color::red(), 2)) << "the object itself is untouched";
    EXPECT_TRUE(Near(At(edge + 2, H / 2), Color::green(), 2)) << "just outside the silhouette";
    EXPECT_TRUE(Near(At(edge + 8, H / 2), Color::blue(), 2)) << "beyond the outline width";
    EXPECT_TRUE(Near(At(2, 2), Color::blue(), 2));
    int ring = CountNear(Color::green(), 30);
    EXPECT_GT(ring, 4 * 30 * 2) << "a ring all round";
    renderer->outlineWidth = 6.0f;
    Draw();
    EXPECT_GT(CountNear(Color::green(), 30), ring * 3 / 2) << "a wider outline covers more";
}

TEST_F(RenderTest, RenderTextureHoldsWhatItsCameraSaw) {
    MakeCamera({0, 0, -5}, Color::blue());
    auto target = std::make_shared<RenderTexture>(32, 32);
    Camera* picture = MakeCamera({0, 0, -5}, Color::green());
    picture->targetTexture = target;
    MakeObject("Cube", Cube(), std::make_shared<Material>(Color::red(), MaterialMode::Unlit));
    Draw();
    ASSERT_TRUE(target->ReadPixels());
    Color centre = target->GetPixel(16, 16), corner = target->GetPixel(1, 1);
    EXPECT_GT(centre.r, 0.95f);
    EXPECT_LT(centre.g, 0.05f);
    EXPECT_GT(corner.g, 0.95f);
    EXPECT_LT(corner.b, 0.05f);
    EXPECT_EQ(renderer->stats().cameras, 2);
    EXPECT_TRUE(Near(At(2, 2), Color::blue(), 2)) << "the screen camera drew its own background";
    auto still = target->ToTexture();
    EXPECT_EQ(still->width(), 32);
    EXPECT_GT(still->GetPixel(16, 16).r, 0.95f);
}

TEST_F(RenderTest, DirectionalShadowFallsUnderTheCasterWithoutAcne) {
    // A floor seen from above at an angle, a box floating over its middle, the sun straight down.
    Camera* camera = MakeCamera({0, 6, -6});
    camera->fieldOfView = 60.0f;
    MakeFloor();
    GameObject* box = MakeObject("Box", Cube(1.5f), std::make_shared<Material>(Color::white()), {0, 1.0f, 0});
    box->GetComponent<MeshRenderer>()->castShadows = true;
    // The sun high up and a little behind the box: its shadow falls toward the camera.
    Light* sun = MakeLight(LightType::Directional, Vector3::zero(), Vector3(0.0f, -1.0f, -0.6f));
    sun->shadows = true;
    // Sample the floor just in front of the box (in its shadow) and far to the side (open floor).
    Vector3 under = camera->WorldToScreenPoint({0.0f, 0.0f, -1.3f});
    Vector3 open = camera->WorldToScreenPoint({3.5f, 0.0f, -2.0f});
    Draw();
    int shadowed = Brightness(int(under.x), int(under.y));
    int lit = Brightness(int(open.x), int(open.y));
    // Standing on the floor, the shadow starts right at the box's foot: no gap under it.
    box->transform()->SetPosition({0, 0.75f, 0});
    Vector3 foot = camera->WorldToScreenPoint({0.0f, 0.0f, -0.8f});
    Draw();
    EXPECT_LT(Brightness(int(foot.x), int(foot.y)), lit - 150);
    // Moving the box aside uncovers the spot.
    box->transform()->SetPosition({30, 1, 0});
    Draw();
    int uncovered = Brightness(int(under.x), int(under.y));
    EXPECT_LT(shadowed, uncovered - 150);
    // Without shadows the open floor looks the same: no acne.
    sun->shadows = false;
    Draw();
    EXPECT_NEAR(lit, Brightness(int(open.x), int(open.y)), 6);
    int spread = 0;
    sun->shadows = true;
    Draw();
    for (int x = 10; x < W - 10; x += 7) spread = std::max(spread, std::abs(Brightness(x, 10) - Brightness(10, 10)));
    EXPECT_LT(spread, 12) << "the unshadowed near floor is evenly lit";
}

TEST_F(RenderTest, OnlyCastersWhoseShadowCanReachTheViewAreDrawnIntoTheShadowMap) {
    // The floor seen from above at an angle, the sun slanting toward the camera. A box above the
    // top of the view throws its shadow onto the middle of the floor; one behind the camera throws
    // its shadow further behind, where nothing is seen.
    Camera* camera = MakeCamera({0, 6, -6});
    camera->fieldOfView = 60.0f;
    MakeFloor()->GetComponent<MeshRenderer>()->castShadows = false;
    Light* sun = MakeLight(LightType::Directional, Vector3::zero(), Vector3(0.0f, -1.0f, -0.5f));
    sun->shadows = true;
    GameObject* box = MakeObject("Box", Cube(1.5f), std::make_shared<Material>(Color::white()), {30, 8, 4});
    box->GetComponent<MeshRenderer>()->castShadows = true;
    Vector3 middle = camera->WorldToScreenPoint({0.0f, 0.0f, 0.0f});
    ASSERT_GT(camera->WorldToScreenPoint({0.0f, 7.25f, 4.0f}).y, static_cast<float>(H)) << "the box is above the view";
    Draw();
    const int open = Brightness(int(middle.x), int(middle.y));

    struct Case {
        const char* name;
        Vector3 position;
        int shadowDraws;
        bool shadowsTheMiddle;
    };
    const Case cases[] = {
        {"above the view, its shadow in it", {0, 8, 4}, 1, true},
        {"behind the camera, its shadow behind too", {0, 1, -9}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->transform()->SetPosition(c.position);
        Draw();
        EXPECT_EQ(renderer->stats().shadowDrawCalls, c.shadowDraws);
        if (c.shadowsTheMiddle)
            EXPECT_LT(Brightness(int(middle.x), int(middle.y)), open - 100);
        else
            EXPECT_NEAR(Brightness(int(middle.x), int(middle.y)), open, 2);
    }
}

TEST_F(RenderTest, TransparentAndAdditiveBlendOverOpaque) {
    RenderSettings::ambientIntensity = 0.0f;
    MakeCamera();
    MakeLight(LightType::Directional, Vector3::zero(), Vector3::forward());
    MakeObject("Back", Quad(4.0f), std::make_shared<Material>(Color::blue(), MaterialMode::Unlit), {0, 0, 1});
    MakeObject("Glow", Quad(1.0f), std::make_shared<Material>(Color::green(), MaterialMode::Additive), {-1, 0, 0});
    MakeObject("Glass", Quad(1.0f), std::make_shared<Material>(Color(1, 0, 0, 0.5f), MaterialMode::Transparent), {1, 0, 0});
    Draw();
    Camera* camera = Camera::main();
    Vector3 a = camera->WorldToScreenPoint({-1, 0, 0}), b = camera->WorldToScreenPoint({1, 0, 0});
    Rgb glow = At(int(a.x), int(a.y));
    EXPECT_GT(glow.g, 240);
    EXPECT_GT(glow.b, 240) << "additive keeps what was under it";
    Rgb glass = At(int(b.x), int(b.y));
    EXPECT_NEAR(glass.r, 128, 12) << "half the lit red";
    EXPECT_NEAR(glass.b, 128, 12) << "half the blue behind shows through";
}

TEST_F(RenderTest, ParticlesAreCameraFacingAndBlendedByTheirSystem) {
    struct Case {
        ParticleBlend blend;
        Color expect;
    };
    for (Case c : {Case{ParticleBlend::Alpha, Color::red()}, Case{ParticleBlend::Additive, Color::magenta()}}) {
        Scene local{"particles"};
        Use(local);
        MakeCamera({2, 1, -5});  // off-axis: a flat quad facing -Z would look squashed, a billboard does not
        GameObject* go = local.CreateGameObject("Sparks");
        auto* system = go->AddComponent<ParticleSystem>();
        system->playOnAwake = false;
        system->rateOverTime = 0.0f;
        system->startSpeed = 0.0f;
        system->startSize = 1.0f;
        system->startColor = Color::red();
        system->shapeRadius = 0.0f;
        system->blend = c.blend;
        system->texture = std::make_shared<Texture>(4, 4, Color::white());
        system->Emit(1);
        ASSERT_EQ(system->particleCount(), 1);
        Draw();
        EXPECT_GE(renderer->stats().particles, 1);
        Camera* camera = Camera::main();
        Vector3 centre = camera->WorldToScreenPoint(Vector3::zero());
        EXPECT_TRUE(Near(At(int(centre.x), int(centre.y)), c.expect, 3));
        // A billboard one metre wide at this distance is as wide as it is high on screen.
        int left = int(centre.x), right = int(centre.x), down = int(centre.y), up = int(centre.y);
        while (left > 0 && Near(At(left - 1, int(centre.y)), c.expect, 3)) --left;
        while (right + 1 < W && Near(At(right + 1, int(centre.y)), c.expect, 3)) ++right;
        while (down > 0 && Near(At(int(centre.x), down - 1), c.expect, 3)) --down;
        while (up + 1 < H && Near(At(int(centre.x), up + 1), c.expect, 3)) ++up;
        EXPECT_NEAR(right - left, up - down, 2);
        // Depth tested against the opaque world: a wall in front hides it.
        MakeObject("Wall", Quad(3.0f), std::make_shared<Material>(Color::white(), MaterialMode::Unlit), {0, 0, -1});
        Draw();
        EXPECT_TRUE(Near(At(int(centre.x), int(centre.y)), Color::white(), 3));
        Use(scene);
    }
}

// ---- Loaders -------------------------------------------------------------------------------------

class RenderFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) / ("wy-render-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Resources::SetRoot(dir.string());
        Resources::ClearCache();
    }
    void TearDown() override {
        Resources::ClearCache();
        std::filesystem::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& text) {
        auto path = dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
    // One triangle: positions (0,0,0.5) (1,0,0.5) (0,1,0.5) facing +Z in glTF, i.e. toward glTF's
    // viewer. Accessor 3 holds the indices 0 1 2, accessor 4 the indices 1 2 7 (7 is no vertex).
    // `firstX` is the first vertex's x.
    // `uri` names the buffer instead of embedding it.
    static std::string Gltf(const std::string& primitiveExtra = "", const std::string& indicesOverride = "", float firstX = 0.0f,
        const std::string& bufferUri = "") {
        std::vector<unsigned char> bin = Buffer(firstX);
        std::string uri = bufferUri.empty() ? "data:application/octet-stream;base64," + Base64(bin) : bufferUri;
        std::string indices = indicesOverride.empty() ? "\"indices\": 3" : indicesOverride;
        return R"({"asset": {"version": "2.0"},
  "buffers": [{"byteLength": )" +
            std::to_string(bin.size()) + R"(, "uri": ")" + uri + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 72, "byteLength": 24},
                  {"buffer": 0, "byteOffset": 96, "byteLength": 8}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0,0,0.5], "max": [1,1,0.5]},
                {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC2"},
                {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"},
                {"bufferView": 3, "byteOffset": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
  "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, )" +
            indices + primitiveExtra + R"(}]}]})";
    }
    static std::vector<unsigned char> Buffer(float firstX = 0.0f) {
        std::vector<unsigned char> bin;
        for (float f : {firstX, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f}) Append(bin, f);
        for (int i = 0; i < 3; ++i)
            for (float f : {0.0f, 0.0f, 1.0f}) Append(bin, f);
        for (float f : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}) Append(bin, f);
        for (uint16_t i : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(7)}) Append(bin, i);
        return bin;
    }
    std::filesystem::path dir;
};

TEST_F(RenderFilesTest, GltfLoadsWithFlippedAxesAndWinding) {
    std::string file = Write("Tri.gltf", Gltf());
    std::string error;
    auto mesh = Mesh::LoadFile(file, "Tri", error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->name, "Tri");
    ASSERT_EQ(mesh->vertexCount(), 3);
    ASSERT_EQ(mesh->subMeshCount(), 1);
    EXPECT_EQ(mesh->vertices[1], Vector3(1, 0, -0.5f));
    ASSERT_EQ(mesh->normals.size(), 3u);
    EXPECT_EQ(mesh->normals[0], Vector3(0, 0, -1)) << "toward glTF's viewer is toward -Z here";
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int>{0, 2, 1}));
    EXPECT_FLOAT_EQ(mesh->uv[0].y, 1.0f) << "V runs bottom-up";
    // The winding agrees with the stored normals: recomputing them gives the same direction.
    auto copy = mesh->Clone();
    copy->RecalculateNormals();
    EXPECT_EQ(copy->normals[0], mesh->normals[0]);
    EXPECT_TRUE(mesh->colors.empty());
    // Loaded through the resources folder too.
    auto viaResources = Resources::Load<Mesh>("Tri");
    ASSERT_TRUE(viaResources);
    EXPECT_EQ(viaResources->vertexCount(), 3);
}

static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(RenderFilesTest, BrokenGltfFilesNameTheFileAndTheFault) {
    struct Case {
        std::string name, text, expect;
    };
    std::string good = Gltf();
    std::string noPosition = good;
    noPosition.replace(noPosition.find("\"POSITION\": 0, "), 15, "");
    std::vector<Case> cases = {
        {"NotJson.gltf", "{ this is not json", "not a readable glTF file"},
        {"NoPosition.gltf", noPosition, "no POSITION"},
        {"Lines.gltf", Gltf(", \"mode\": 1"), "mode 1 is not supported"},
        {"BadIndex.gltf", Gltf("", "\"indices\": 4"), "out of range"},
        {"Empty.gltf", R"({"asset": {"version": "2.0"}})", "holds no mesh"},
        // Sizes whose products or sums wrap around: each must be refused before anything is read.
        {"HugeCount.gltf",
            Replaced(good, R"("bufferView": 0, "componentType": 5126, "count": 3)",
                R"("bufferView": 0, "componentType": 5126, "count": 6148914691236517206)"),
            "accessor 0"},
        {"HugeByteOffset.gltf",
            Replaced(good, R"({"bufferView": 0, "componentType")",
                R"({"bufferView": 0, "byteOffset": 18446744073709551600, "componentType")"),
            "accessor 0"},
        {"HugeViewOffset.gltf",
            Replaced(good, R"({"buffer": 0, "byteOffset": 0, "byteLength": 36})",
                R"({"buffer": 0, "byteOffset": 18446744073709551600, "byteLength": 64})"),
            "POSITION"},
        {"HugeIndexCount.gltf",
            Replaced(good, R"({"bufferView": 3, "componentType": 5123, "count": 3)",
                R"({"bufferView": 3, "componentType": 5123, "count": 9223372036854775807)"),
            "index accessor 3"},
        {"HugeCountWithoutData.gltf",
            Replaced(good, R"({"bufferView": 0, "componentType": 5126, "count": 3)",
                R"({"componentType": 5126, "count": 100000000000)"),
            "more than the"},
        {"NotANumberVertex.gltf", Gltf("", "", NAN), "POSITION: accessor 0 element 0 is not a finite number"},
        {"InfiniteVertex.gltf", Gltf("", "", -INFINITY), "is not a finite number"},
        // Buffers named beside the file: only regular files in its own folder (a folder made the
        // reader allocate the whole address space).
        {"BufferIsAFolder.gltf", Gltf("", "", 0.0f, "sub"), "File not found : sub"},
        {"BufferIsItsFolder.gltf", Gltf("", "", 0.0f, "."), "File not found : ."},
        {"sub/BufferUpAFolder.gltf", Gltf("", "", 0.0f, "../Tri.bin"), "File not found : ../Tri.bin"},
        {"BufferAbsolute.gltf", Gltf("", "", 0.0f, "/etc/hostname"), "File not found : /etc/hostname"},
        {"DeepExtras.gltf",
            Replaced(good, R"({"asset": {"version": "2.0"},)",
                R"({"asset": {"version": "2.0"}, "extras": )" + std::string(100000, '[') + std::string(100000, ']') + ","),
            "nests deeper than"},
    };
    std::filesystem::create_directories(dir / "sub");
    std::vector<unsigned char> bin = Buffer();
    std::ofstream(dir / "Tri.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
    std::string error;
    EXPECT_TRUE(Mesh::LoadFile(Write("Beside.gltf", Gltf("", "", 0.0f, "Tri.bin")), "x", error))
        << "a buffer beside it loads: " << error;
    for (const Case& c : cases) {
        std::string file = Write(c.name, c.text);
        error.clear();
        EXPECT_FALSE(Mesh::LoadFile(file, "x", error)) << c.name;
        EXPECT_NE(error.find(file), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    }
}

// Pictures found by fuzzing the loader: each loads or is refused with the file named, and none
// reads or allocates beyond what it holds.
TEST_F(RenderFilesTest, HostilePicturesLoadOrAreRefused) {
    auto chunk = [](const std::string& tag, const std::string& data) {
        auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
        return be(static_cast<uint32_t>(data.size())) + tag + data + be(0);  // stb does not check the CRC
    };
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    const std::string header4x4 = chunk("IHDR", std::string("\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0", 13));
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;  // "" when it loads
    } cases[] = {
        // An empty first data chunk: stb copied zero bytes from a null buffer.
        {"EmptyChunk.png",
            std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x06"
                        "\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x00\x49\x44\x41\x54\x78\x9c\x30\x15\xc8\x01\x00\x30\x0c\xc3"
                        "\xb0\x00\x2b\x30\x9f\x05\x15\x7e\x9b\x45\x4e\x45\x49\x7d\x23\x54\x25\x63\x08\x84\x75\x2e\x30\xca\x0d"
                        "\x45\xa1\xea\x03\x39\xc8\x23\x31\x35\xad\xbf\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                100),
            "not a readable PNG"},
        // 20000 x 20000 would ask for 1.6 GB before a single row is read.
        {"Huge.png",
            signature + chunk("IHDR", std::string("\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 13)) +
                chunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + chunk("IEND", ""),
            "not a readable PNG (Image too large to decode)"},
        {"NoData.png", signature + header4x4 + chunk("IEND", ""), "not a readable PNG"},
        // 16000 x 16000 fits the decoder's limit: 1 GB of pixels, twice over with our copy.
        {"Large.png",
            signature + chunk("IHDR", std::string("\0\0\x3e\x80\0\0\x3e\x80\x08\x06\0\0\0", 13)) +
                chunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + chunk("IEND", ""),
            "the picture is 16000x16000, more than 8192 pixels a side"},
        // A data chunk claiming 2 GB in a file of 60 bytes (found by fuzzing): the decoder made room first.
        {"ChunkLongerThanTheFile.png", signature + header4x4 + std::string("\x7f\xff\xff\xf0IDAT\x78\x9c\x15\x88", 12),
            "not a readable PNG (a chunk at byte 33 claims 2147483632 bytes)"},
        // 68 bytes that another format's reader (found by fuzzing) would make a 20069 x 8308 picture of.
        {"NotAPng.png",
            std::string("\x00\x00\x03\xfa\xb7\x00\x40\xe2\x6e\x89\x50\x65\x4e\x6d\x74\x20\x10\x00\x00\x00\x01\x00\xf7\x00"
                        "\x40\x1f\x00\x00\x80\x3e\x00\x00\xd5\xcc\xff\xda\xc1\x6e\x89\x50\x65\x4e\x6d\x74\x20\x10\x00\x00"
                        "\x00\x01\x00\xf7\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\xd5\xcc\xff\xda\xc1\xfb\xa6",
                68),
            "not a readable PNG (no PNG signature)"},
        {"Truncated.png", signature + header4x4.substr(0, 10), "not a readable PNG"},
    };
    for (const Case& c : cases) {
        std::string file = Write(c.name, c.bytes);
        std::string error;
        auto texture = Texture::LoadFile(file, "x", error);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(texture) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(texture) << c.name;
        EXPECT_NE(error.find(file), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(RenderFilesTest, MaterialFilesLoadAndReportBadKeys) {
    Write("Paint.mat.json", R"({"color": "#FF8000", "mode": "transparent", "flat": true,
                                "emission": [0.1, 0.2, 0.3], "smoothness": 0.3})");
    auto m = Resources::Load<Material>("Paint");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->color, Color(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(m->mode, MaterialMode::Transparent);
    EXPECT_TRUE(m->flatShading);
    EXPECT_EQ(m->emission, Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(m->smoothness, 0.3f);
    EXPECT_EQ(m->queue(), Material::QUEUE_TRANSPARENT);

    struct Case {
        std::string text, key;
    };
    for (const Case& c : {Case{R"({"colour": "#FFFFFF"})", "colour"}, Case{R"({"mode": "shiny"})", "mode"},
             Case{R"({"color": "red"})", "color"}, Case{R"({"smoothness": 2})", "smoothness"},
             Case{R"({"texture": "Textures/Missing"})", "texture"}, Case{R"({"flat": 1})", "flat"}}) {
        std::string file = Write("Bad.mat.json", c.text);
        std::string error;
        EXPECT_FALSE(Material::LoadFile(file, "Bad", error)) << c.text;
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_NE(error.find("\"" + c.key + "\""), std::string::npos) << error;
    }
}

}  // namespace platform

namespace platform {

// The warm-up readies the variants a scene with a shadowed sun and fog asks for, and leaves nothing
// behind that changes a picture: a warmed renderer draws the frame a cold one draws, pixel for
// pixel. A lamp coming on readies the variants it asks for; the camera moving into the fog builds
// its fogged variants at their first draw, once: coming back, or the lamp going out again, builds
// nothing.
TEST_F(RenderTest, WarmUpReadiesTheVariantsAndChangesNoPicture) {
    Scene local{"warm-up"};
    Use(local);
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 12.0f;
    RenderSettings::fogEndDistance = 40.0f;
    RenderSettings::shadowDistance = 15.0f;
    Camera* camera = MakeCamera({0, 2, -5});
    camera->farClipPlane = 200.0f;
    MakeObject("Cube", Cube(1.5f), std::make_shared<Material>(Color(0.8f, 0.3f, 0.2f)));
    auto flat = std::make_shared<Material>(Color(0.2f, 0.6f, 0.9f));
    flat->flatShading = true;
    GameObject* floor = MakeObject("Floor", Cube(1.0f), flat, {0, -1.2f, 0});
    floor->transform()->SetLocalScale({6, 0.2f, 6});
    MakeLight(LightType::Directional, Vector3::zero(), Vector3(0.3f, -1.0f, 0.4f))->shadows = true;
    auto glass = std::make_shared<Material>(Color(1, 1, 1, 0.4f), MaterialMode::Transparent);
    MakeObject("Glass", Quad(1.0f), glass, {0.8f, 0.5f, -1.0f});
    Light* lamp = MakeLight(LightType::Point, {0, 1.5f, -1.5f}, Vector3::forward(), 2.0f);
    lamp->range = 3.0f;
    lamp->SetEnabled(false);

    renderer->Render(local, W, H);
    std::vector<uint8_t> cold;
    int w = 0, h = 0;
    ASSERT_TRUE(context->ReadPixels(cold, w, h));

    Renderer warmed;
    std::string error;
    ASSERT_TRUE(warmed.Init(error)) << error;
    warmed.WarmUp(local, W, H);
    EXPECT_GT(warmed.stats().variantsReadied, 0);
    const int built = warmed.stats().shaderVariants;
    warmed.Render(local, W, H);
    std::vector<uint8_t> warm;
    ASSERT_TRUE(context->ReadPixels(warm, w, h));
    EXPECT_TRUE(cold == warm) << "the warmed renderer's picture differs from the cold one's";
    EXPECT_EQ(warmed.stats().variantsReadied, 0) << "the same lights: nothing more to ready";

    struct Step {
        const char* what;
        Vector3 cameraAt;
        bool lampOn;
        bool readies;  // new ways of drawing to ready: the light set changed to one not seen before
        bool builds;  // new variants built, readied or at their first draw
    } steps[] = {
        {"the camera out of the shadow's reach, into the fog", {0, 8, -60}, false, false, true},
        {"and back", {0, 2, -5}, false, false, false},
        {"into the fog again", {0, 8, -60}, false, false, false},
        {"and back again", {0, 2, -5}, false, false, false},
        {"a lamp lights the cube", {0, 2, -5}, true, true, true},
        {"the lamp out: readied before", {0, 2, -5}, false, false, false},
    };
    for (const Step& step : steps) {
        camera->transform()->SetPosition(step.cameraAt);
        camera->transform()->SetRotation(Quaternion::LookRotation(Vector3::zero() - step.cameraAt));
        lamp->SetEnabled(step.lampOn);
        const int before = warmed.stats().shaderVariants;
        warmed.Render(local, W, H);
        EXPECT_EQ(warmed.stats().variantsReadied > 0, step.readies) << step.what;
        EXPECT_EQ(warmed.stats().shaderVariants > before, step.builds) << step.what;
    }
    EXPECT_GT(warmed.stats().shaderVariants, built) << "the lamp's variants";
    warmed.Shutdown();
    Use(scene);
}

// Opaque copies of one mesh and material are drawn several to a draw, and the picture is the one
// drawn a draw each: 40 shared cubes (more than one draw holds), some of them mirrored (their
// winding turns over) and two lit by a lamp (drawn alone), among a transparent pane and a cube of
// another colour, under a shadowed sun.
TEST_F(RenderTest, CopiesOfOneMeshDrawTogetherWithTheSamePicture) {
    auto shared = Cube(0.3f);
    auto red = std::make_shared<Material>(Color(0.8f, 0.2f, 0.2f));
    MakeCamera({0, 3, -7});
    MakeLight(LightType::Directional, Vector3::zero(), Vector3(0.3f, -1.0f, 0.4f))->shadows = true;
    MakeFloor()->transform()->SetPosition({0, -0.6f, 0});
    for (int i = 0; i < 40; ++i) {
        GameObject* cube = MakeObject(
            "Copy", shared, red, {-2.6f + 0.55f * static_cast<float>(i % 10), -0.4f, -1.5f + 0.8f * static_cast<float>(i / 10)});
        cube->transform()->SetRotation(Quaternion::Euler(0, 9.0f * static_cast<float>(i), 0));
        if (i % 7 == 3) cube->transform()->SetLocalScale({-1, 1, 1});
    }
    MakeObject("Other", shared, std::make_shared<Material>(Color(0.2f, 0.8f, 0.2f)), {0, 0.4f, -0.5f});
    MakeObject(
        "Pane", Quad(1.0f), std::make_shared<Material>(Color(1, 1, 1, 0.4f), MaterialMode::Transparent), {0.5f, 0.3f, -2.0f});
    Light* lamp = MakeLight(LightType::Point, {2.4f, 0.2f, 1.2f}, Vector3::forward(), 2.0f);
    lamp->range = 0.7f;

    renderer->SetInstancing(false);
    Draw();
    const std::vector<uint8_t> alone = frame;
    const Renderer::Stats each = renderer->stats();
    renderer->SetInstancing(true);
    Draw();
    const Renderer::Stats together = renderer->stats();
    EXPECT_TRUE(frame == alone) << "copies drawn together change the picture";
    EXPECT_EQ(together.triangles, each.triangles);
    EXPECT_EQ(each.instancedCopies, 0);
    EXPECT_GE(together.instancedCopies, 30) << "the lamp's two and the mirrored ones' groups aside";
    EXPECT_LE(together.drawCalls, each.drawCalls - together.instancedCopies + 10);
}

// A rectangle written into a texture the GPU already holds goes up alone, and the GPU copy then
// equals the CPU copy; a rectangle that misses the picture, or is not one, is refused and changes
// nothing. 16 x 12, so that rows and columns differ and a wrong row length shows.
TEST_F(RenderTest, TextureRectanglesUploadAloneAndWrongOnesAreRefused) {
    constexpr int TW = 16, TH = 12, BIG = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        RectInt rect;
        int64_t sent;  // pixels uploaded; -1: refused
        const char* error;
    } cases[] = {
        {"inside", {3, 2, 5, 4}, 20, ""},
        {"the top right corner", {11, 8, 5, 4}, 20, ""},
        {"the bottom row", {0, 0, TW, 1}, TW, ""},
        {"over the left edge: clipped", {-3, 9, 6, 6}, 9, ""},
        {"huge: clipped to the picture", {-5, -5, BIG, BIG}, TW * TH, ""},
        {"empty", {4, 4, 0, 3}, 0, ""},
        {"wholly outside", {TW, 0, 2, 2}, -1, "lies wholly outside the picture"},
        {"far off", {-BIG, -BIG, 10, 10}, -1, "lies wholly outside the picture"},
        {"negative width", {2, 2, -1, 3}, -1, "has a negative side"},
    };
    Texture texture(TW, TH, Color(0.2f, 0.4f, 0.6f, 1.0f));
    texture.filterMode = FilterMode::Point;
    texture.GetGLHandle();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A source larger than the picture, every pixel its own colour, so a misplaced row shows.
        std::vector<uint8_t> source(static_cast<size_t>(TW + 8) * (TH + 8) * 4);
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(n) * 31);
        ++n;
        const std::vector<uint8_t> before = texture.pixels();
        const int64_t sentBefore = Texture::uploadCounters().pixels;
        std::string error;
        const bool ok = texture.SetPixels(c.rect, source.data(), TW + 8, &error);
        EXPECT_EQ(ok, c.sent >= 0) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(c.rect.ToString()), std::string::npos) << error;
            EXPECT_NE(error.find("(16 x 12)"), std::string::npos) << "the error names the texture: " << error;
            EXPECT_TRUE(texture.pixels() == before);
        }
        EXPECT_TRUE(GpuPixels(texture) == texture.pixels()) << "the GPU copy differs from the CPU copy";
        EXPECT_EQ(Texture::uploadCounters().pixels - sentBefore, std::max<int64_t>(c.sent, 0));
    }
    std::string error;
    EXPECT_FALSE(texture.SetPixels({0, 0, 4, 4}, nullptr, 4, &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
    std::vector<uint8_t> row(16);
    EXPECT_FALSE(texture.SetPixels({0, 0, 8, 1}, row.data(), 4, &error));
    EXPECT_NE(error.find("shorter than the rectangle"), std::string::npos) << error;
    EXPECT_FALSE(texture.MarkModified({-4, 0, 4, 4}, &error));
    EXPECT_NE(error.find("wholly outside"), std::string::npos) << error;
}

// Marks made in one frame go up together, each part once, and a mip chain follows its top level.
TEST_F(RenderTest, SeveralRectanglesUploadAsTheirUnionAndTheMipChainFollows) {
    Texture texture(64, 64, Color::white());
    texture.GetGLHandle();
    const Texture::UploadCounters before = Texture::uploadCounters();
    // Three neighbours and one far off: two uploads' worth, far less than the picture.
    const std::vector<uint8_t> red = [] {
        std::vector<uint8_t> p(16 * 16 * 4);
        for (size_t i = 0; i < p.size(); i += 4) p[i] = 255, p[i + 1] = 0, p[i + 2] = 0, p[i + 3] = 255;
        return p;
    }();
    for (RectInt r : {RectInt(0, 0, 8, 8), RectInt(8, 0, 8, 8), RectInt(0, 8, 16, 8), RectInt(48, 48, 16, 16)})
        ASSERT_TRUE(texture.SetPixels(r, red.data(), 16));
    EXPECT_EQ(texture.pendingRegion().rects().size(), 2u);
    EXPECT_TRUE(GpuPixels(texture) == texture.pixels());
    const Texture::UploadCounters& after = Texture::uploadCounters();
    EXPECT_EQ(after.uploads - before.uploads, 1);
    EXPECT_EQ(after.pixels - before.pixels, 16 * 16 * 2);
    EXPECT_EQ(after.storageCreated, before.storageCreated) << "the texture's GPU storage is kept";
    EXPECT_EQ(after.mipChainsBuilt - before.mipChainsBuilt, 1);
    // The red corner is a uniform 16 x 16 block: each level below shows it red too.
    const std::vector<uint8_t> level2 = GpuPixels(texture, 2);  // 16 x 16
    ASSERT_EQ(level2.size(), 16u * 16u * 4u);
    EXPECT_EQ(level2[0], 255);
    EXPECT_EQ(level2[1], 0) << "the mip chain was not rebuilt after the marks";
    EXPECT_EQ(level2[(15 * 16 + 15) * 4 + 1], 0);
    EXPECT_EQ(level2[(8 * 16 + 0) * 4 + 1], 255) << "white where nothing was marked";
    GpuPixels(texture);
    EXPECT_EQ(Texture::uploadCounters().uploads, after.uploads) << "nothing changed: nothing uploads";
}

// The callers mark what they wrote: a paint mark that wraps over a corner, and a new glyph, each
// upload their own pixels and leave the GPU copy equal to the CPU copy.
TEST_F(RenderTest, PaintMarksAndNewGlyphsUploadTheirOwnRectangles) {
    Texture paint(64, 32, Color::white());
    paint.wrapMode = WrapMode::Repeat;
    paint.GetGLHandle();
    PaintBrush brush;
    brush.color = Color(0.1f, 0.1f, 0.1f, 0.9f);
    int64_t sent = Texture::uploadCounters().pixels;
    ASSERT_TRUE(brush.Stamp(paint, {0.0f, 1.0f}, {0.2f, 0.4f}));  // over the corner: four pieces
    EXPECT_EQ(paint.pendingRegion().rects().size(), 4u);
    EXPECT_TRUE(GpuPixels(paint) == paint.pixels()) << "a piece of the wrapped mark did not upload";
    EXPECT_LT(Texture::uploadCounters().pixels - sent, 64 * 32 / 4);

    std::string error;
    auto font = Font::LoadFile(std::string(WY_TEST_RESOURCES) + "/Fonts/DejaVuSans.ttf", "Fonts/DejaVuSans", error);
    ASSERT_TRUE(font) << error;
    font->GetGlyph(font->GlyphIndex('A'), 40);
    Texture* page = font->Page(0);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->mipmaps) << "glyphs are drawn at their own size";
    page->GetGLHandle();
    sent = Texture::uploadCounters().pixels;
    const Font::Glyph& g = font->GetGlyph(font->GlyphIndex('W'), 40);
    EXPECT_TRUE(GpuPixels(*page) == page->pixels()) << "the new glyph did not reach the GPU";
    EXPECT_EQ(Texture::uploadCounters().pixels - sent, g.width * g.height) << "only the glyph's cell uploads";
}

// A plain picture holds one colour, not pixels, until written: it draws as a filled one does, and
// its first writing gives it every pixel, the written ones and the colour elsewhere, on both sides.
TEST_F(RenderTest, PlainPicturesHoldOneColourUntilWritten) {
    const Color colour(0.2f, 0.6f, 0.4f, 1.0f);
    int drawnAt[2] = {};
    std::vector<uint8_t> pictures[2];
    for (int plain = 0; plain < 2; ++plain) {
        Scene s{"plain"};
        Use(s);
        MakeCamera();
        auto texture = std::make_shared<Texture>(64, 64, colour);
        if (plain) texture->ResizePlain(64, 64, colour);
        texture->wrapMode = WrapMode::Repeat;
        auto material = std::make_shared<Material>(Color::white(), MaterialMode::Unlit);
        material->mainTexture = texture;
        MakeObject("Quad", Quad(2.0f), material);
        const int64_t sent = Texture::uploadCounters().pixels;
        Draw();
        drawnAt[plain] = CountNear(colour, 3);
        pictures[plain] = frame;
        if (!plain) continue;
        EXPECT_EQ(Texture::uploadCounters().pixels - sent, 1) << "one texel stands for the picture";
        EXPECT_TRUE(texture->isPlain());
        EXPECT_TRUE(Near(At(W / 2, H / 2), colour, 3));
        EXPECT_EQ(texture->GetPixel(5, 7), Color(51 / 255.0f, 153 / 255.0f, 102 / 255.0f, 1.0f)) << "read without filling";
        EXPECT_TRUE(texture->isPlain());

        texture->SetPixel(3, 4, Color::red());
        EXPECT_FALSE(texture->isPlain());
        ASSERT_EQ(texture->pixels().size(), 64u * 64u * 4u);
        Draw();
        const std::vector<uint8_t> gpu = GpuPixels(*texture);
        EXPECT_TRUE(gpu == texture->pixels()) << "the whole picture went up at its first writing";
        EXPECT_EQ(gpu[(4 * 64 + 3) * 4], 255);
        EXPECT_EQ(gpu[(40 * 64 + 30) * 4 + 1], 153);
    }
    EXPECT_GT(drawnAt[0], W * H / 4);
    EXPECT_TRUE(pictures[0] == pictures[1]) << "a plain picture draws as a filled one";
}

// A loaded picture's CPU copy goes once the GPU holds it and comes back from its file when read;
// what is written into, what was read, and a render texture before its read-back keep their own.
TEST_F(RenderTest, LoadedPicturesLetTheirCpuCopyGoOnceUploaded) {
    const std::string file =
        (std::filesystem::path(::testing::TempDir()) / ("wy-cpu-copy-" + std::to_string(::getpid()) + ".png")).string();
    Texture source(8, 4, Color::white());
    source.SetPixel(3, 1, Color::red());
    std::string error;
    ASSERT_TRUE(source.WritePng(file, error)) << error;

    auto loaded = Texture::LoadFile(file, "x", error);
    ASSERT_TRUE(loaded) << error;
    loaded->GetGLHandle();
    EXPECT_FALSE(loaded->holdsPixels()) << "the GPU holds the picture: the CPU copy should be gone";
    EXPECT_TRUE(GpuPixels(*loaded) == source.pixels()) << "the upload lost the picture";
    loaded->ReleaseGL();  // as a new context would: the file gives the pixels back for the upload
    EXPECT_TRUE(GpuPixels(*loaded) == source.pixels());
    EXPECT_FALSE(loaded->holdsPixels());
    EXPECT_TRUE(std::as_const(*loaded).pixels() == source.pixels()) << "a read decodes the file again";
    loaded->GetGLHandle();
    EXPECT_TRUE(loaded->holdsPixels()) << "a picture that was read keeps its pixels";

    auto painted = Texture::LoadFile(file, "x", error);
    ASSERT_TRUE(painted) << error;
    painted->GetGLHandle();
    painted->SetPixel(0, 0, Color::blue());
    painted->GetGLHandle();
    EXPECT_TRUE(painted->holdsPixels()) << "a written picture is the only copy of what was written";
    EXPECT_TRUE(GpuPixels(*painted) == painted->pixels());
    EXPECT_NEAR(painted->GetPixel(3, 1).r, 1.0f, 1e-6f) << "the write started from the file's pixels";

    RenderTexture target(16, 8);
    EXPECT_TRUE(target.pixels().empty()) << "a render texture needs no CPU copy before its read-back";
    EXPECT_EQ(target.GetPixel(1, 1).a, 0.0f);
    std::filesystem::remove(file);
}

}  // namespace platform
