#include "app/PreviewScene.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/Screen.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace Tavrin::App {
using namespace platform;

// Turns its object about the vertical axis; the preview's turntable.
class PreviewTurntable : public Behaviour {
    WY_COMPONENT(PreviewTurntable, Behaviour)
public:
    float degreesPerSecond = PreviewScene::TURN_DEGREES_PER_SECOND;
    void Update() override { transform()->Rotate(Vector3::up(), degreesPerSecond * Time::deltaTime(), Space::World); }
};
WY_REGISTER(PreviewTurntable)

bool PreviewScene::Build(Scene& scene, const std::string& templatePath, std::string& error) {
    std::string why;
    auto prefab = Resources::Load<Prefab>(templatePath, &why);
    if (!prefab) {
        error = "--preview " + templatePath + ": " + why;
        return false;
    }
    Scene* previous = Scene::GetActiveScene();
    Scene::SetActiveScene(&scene);

    GameObject* table = scene.CreateGameObject("Turntable");
    table->AddComponent<PreviewTurntable>();
    GameObject* subject = Object::Instantiate(prefab->root(), table->transform());

    // Frame what is drawn: the union of every renderer's box (or a metre around the origin).
    Bounds box(Vector3::zero(), Vector3::one());
    bool any = false;
    for (MeshRenderer* r : subject->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->drawnMesh()) continue;
        if (!any) box = r->bounds();
        else box.Encapsulate(r->bounds());
        any = true;
    }
    Vector3 centre = box.center;
    float radius = std::max(0.5f, box.extents.magnitude());
    // A scenery is framed on its platform, where the car will stand, not on its whole ground.
    if (Transform* platform = subject->transform()->FindDeepChild("platform")) {
        centre = platform->position() + Vector3(0.0f, 1.0f, 0.0f);
        radius = 9.0f;
    }

    GameObject* floor = scene.CreateGameObject("Floor");
    floor->transform()->SetPosition(Vector3(centre.x, box.min().y - 0.01f, centre.z));
    float floorScale = std::max(2.0f, radius * 1.2f);
    floor->transform()->SetLocalScale(Vector3(floorScale, 1.0f, floorScale));
    floor->AddComponent<MeshFilter>()->sharedMesh = Resources::Load<Mesh>("Builtin/Plane");
    auto floorMaterial = std::make_shared<Material>();
    floorMaterial->color = Color(0.42f, 0.44f, 0.47f, 1.0f);
    floor->AddComponent<MeshRenderer>()->materials = {floorMaterial};

    // A scenery brings its own light; anything else gets a sun.
    if (subject->GetComponentsInChildren<Light>(true).empty()) {
        GameObject* sun = scene.CreateGameObject("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(50.0f, -35.0f, 0.0f));
        sun->AddComponent<Light>()->shadows = true;
    }

    const float fov = 40.0f;
    // Fit the subject's sphere in the narrower of the two angles (portrait frames are narrow).
    float halfVertical = fov * 0.5f * Mathf::Deg2Rad;
    float halfHorizontal = std::atan(std::tan(halfVertical) * std::min(1.0f, Screen::aspect()));
    float distance = radius / std::sin(std::min(halfVertical, halfHorizontal)) * 1.05f;
    Vector3 direction = Quaternion::Euler(22.0f, -35.0f, 0.0f) * Vector3::forward();
    GameObject* lens = scene.CreateGameObject("Camera");
    lens->tag = "MainCamera";
    lens->transform()->SetPosition(centre - direction * distance);
    lens->transform()->LookAt(centre);
    Camera* camera = lens->AddComponent<Camera>();
    camera->fieldOfView = fov;
    camera->nearClipPlane = std::max(0.05f, distance - radius * 3.0f);
    camera->farClipPlane = distance + radius * 20.0f;
    camera->backgroundColor = Color(0.55f, 0.66f, 0.78f, 1.0f);

    Scene::SetActiveScene(previous);
    return true;
}

}  // namespace Tavrin::App
