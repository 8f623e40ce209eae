#include "app/PreviewScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "core/CarFraming.h"
#include "core/SceneryAtmosphere.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/GltfScene.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace Tavrin::App {
using namespace platform;

namespace {
// Where a turning subject stays, in viewport units: the middle band of the frame, clear of edges.
constexpr ScreenFrame PREVIEW_FRAME{0.06f, 0.94f, 0.3f, 0.7f};
// About how far the game's camera stands from the car.
constexpr float GAME_CAMERA_DISTANCE = 10.0f;
}  // namespace

// Turns its object about the vertical axis; the preview's turntable.
class PreviewTurntable : public Behaviour {
    WY_COMPONENT(PreviewTurntable, Behaviour)
public:
    float degreesPerSecond = PreviewScene::TURN_DEGREES_PER_SECOND;
    void Update() override { transform()->Rotate(Vector3::up(), degreesPerSecond * Time::deltaTime(), Space::World); }
};
WY_REGISTER(PreviewTurntable)

bool PreviewScene::IsModelFile(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.ends_with(".glb") || lower.ends_with(".gltf");
}

namespace {
// What is drawn and where the view centres on it.
struct Framing {
    Bounds box{Vector3::zero(), Vector3::one()};  // every renderer's box together (a metre around the origin without one)
    Vector3 centre;
    float radius = 0.5f;
    bool isScenery = false;  // framed on its platform, where the car will stand, not on its whole ground
};

Framing FrameSubject(GameObject* subject) {
    Framing f;
    bool any = false;
    for (MeshRenderer* r : subject->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->drawnMesh()) continue;
        if (!any)
            f.box = r->bounds();
        else
            f.box.Encapsulate(r->bounds());
        any = true;
    }
    f.centre = f.box.center;
    f.radius = std::max(0.5f, f.box.extents.magnitude());
    if (Transform* platform = subject->transform()->FindDeepChild("platform")) {
        f.isScenery = true;
        f.centre = platform->position() + Vector3(0.0f, 1.0f, 0.0f);
        f.radius = 9.0f;
    }
    return f;
}

void AddFloor(Scene& scene, const Framing& f) {
    GameObject* floor = scene.CreateGameObject("Floor");
    floor->transform()->SetPosition(Vector3(f.centre.x, f.box.min().y - 0.01f, f.centre.z));
    float floorScale = std::max(2.0f, f.radius * (f.isScenery ? 1.2f : 8.0f));
    floor->transform()->SetLocalScale(Vector3(floorScale, 1.0f, floorScale));
    floor->AddComponent<MeshFilter>()->sharedMesh = Resources::Load<Mesh>("Builtin/Plane");
    auto floorMaterial = std::make_shared<Material>();
    // Light enough that the subject's shadow and its dark parts (tyres, trim) read on it.
    floorMaterial->color = Color(0.55f, 0.56f, 0.58f, 1.0f);
    floor->AddComponent<MeshRenderer>()->materials = {floorMaterial};
}

// A scenery brings its own sun. A car's own lights (head lamps, beacons) light nothing but their
// surroundings: whatever brings no directional light gets a warm one.
void AddSunUnlessLit(Scene& scene, GameObject* subject) {
    for (Light* light : subject->GetComponentsInChildren<Light>(true))
        if (light->type == LightType::Directional) return;
    GameObject* sun = scene.CreateGameObject("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(50.0f, -35.0f, 0.0f));
    Light* light = sun->AddComponent<Light>();
    light->color = Color(1.0f, 0.96f, 0.9f, 1.0f);
    light->intensity = 1.1f;
    light->shadows = true;
}

// The lens, placed and opened so the subject fills the frame; `distance` is how far it stands.
Camera* AddCamera(Scene& scene, GameObject* subject, Transform* table, const Framing& f, float& distance) {
    // A scenery is seen lower, so that its sky shows above its far props.
    const Vector3 direction = Quaternion::Euler(f.isScenery ? 13.0f : 22.0f, -35.0f, 0.0f) * Vector3::forward();
    GameObject* lens = scene.CreateGameObject("Camera");
    lens->tag = "MainCamera";
    Camera* camera = lens->AddComponent<Camera>();
    camera->backgroundColor = Color(0.72f, 0.80f, 0.88f, 1.0f);
    Bounds own;
    if (!f.isScenery && CarFraming::LocalBounds(subject, own)) {
        // Anything that turns on the table: the lens opens just wide enough that the subject
        // stays whole at every angle of its turn, in the middle band of the portrait frame.
        distance = std::max(2.0f, own.extents.magnitude() * 2.6f);
        Vector3 aim = table->position() + Vector3(0.0f, own.center.y, 0.0f);
        lens->transform()->SetPosition(aim - direction * distance);
        lens->transform()->LookAt(aim);
        float fov = CarFraming::FieldOfViewFor(own, table->position(), lens->transform()->position(),
            lens->transform()->rotation(), Screen::aspect(), PREVIEW_FRAME);
        camera->fieldOfView = Mathf::Clamp(fov, 10.0f, 90.0f);
    } else {
        const float fov = 40.0f;
        // Fit the subject's sphere in the narrower of the two angles (portrait frames are narrow).
        float halfVertical = fov * 0.5f * Mathf::Deg2Rad;
        float halfHorizontal = std::atan(std::tan(halfVertical) * std::min(1.0f, Screen::aspect()));
        distance = f.radius / std::sin(std::min(halfVertical, halfHorizontal)) * 1.05f;
        lens->transform()->SetPosition(f.centre - direction * distance);
        lens->transform()->LookAt(f.centre);
        camera->fieldOfView = fov;
    }
    camera->nearClipPlane = std::max(0.05f, distance - f.radius * 3.0f);
    camera->farClipPlane = distance + f.radius * 20.0f;
    return camera;
}

// A scenery's own sky, fog and ambient light; anything else against the flat background.
void ApplyAtmosphere(GameObject* subject, Camera* camera, float distance) {
    SceneryAtmosphere* air = subject->GetComponent<SceneryAtmosphere>();
    if (!air) return SceneryAtmosphere::ApplyNone();
    air->Apply();
    // The preview stands much further back than the game's camera (about 10 m from the car): the
    // fog moves back with it, so the place looks as hazy as it does in play.
    const float further = std::max(0.0f, distance - GAME_CAMERA_DISTANCE);
    RenderSettings::fogStartDistance += further;
    RenderSettings::fogEndDistance += further;
    if (Transform* color = subject->transform()->Find("COLOR"))
        if (MeshRenderer* renderer = color->gameObject()->GetComponent<MeshRenderer>())
            if (Material* material = renderer->GetMaterial(0)) camera->backgroundColor = material->color;
}
}  // namespace

bool PreviewScene::Build(Scene& scene, const std::string& path, std::string& error, nlohmann::json* counts) {
    std::string why;
    std::shared_ptr<Prefab> prefab;
    std::shared_ptr<GltfScene> model;
    if (IsModelFile(path))
        model = GltfScene::LoadFile(path, path, why);
    else
        prefab = Resources::Load<Prefab>(path, &why);
    if (!prefab && !model) {
        error = "--preview " + path + ": " + why;
        return false;
    }
    Scene* previous = Scene::GetActiveScene();
    Scene::SetActiveScene(&scene);

    GameObject* table = scene.CreateGameObject("Turntable");
    table->AddComponent<PreviewTurntable>();
    GameObject* subject = nullptr;
    if (model) {
        subject = model->Instantiate(std::filesystem::path(path).stem().string(), table->transform());
        if (counts)
            *counts = {{"nodes", model->nodes.size()}, {"meshes", model->meshes.size()}, {"triangles", model->triangleCount()},
                {"materials", model->materials.size()}};
    } else {
        subject = Object::Instantiate(prefab->root(), table->transform());
    }

    const Framing framing = FrameSubject(subject);
    AddFloor(scene, framing);
    AddSunUnlessLit(scene, subject);
    float distance = 0.0f;
    Camera* camera = AddCamera(scene, subject, table->transform(), framing, distance);
    ApplyAtmosphere(subject, camera, distance);

    Scene::SetActiveScene(previous);
    return true;
}

}  // namespace Tavrin::App
