#pragma once
// The stage the weapon suites stand on: the game stage with the player holding the weapon, the
// car on its container (still, unless told), optionally a lens above and in front of the car
// looking down at it a little, box parts of the car, the trace written down, and the held weapon
// built from a shipped template the way the picker builds it.
// Each suite derives from `WeaponStageTest`, calls `BuildStage` in its SetUp and adds only what its
// weapon needs (effects, a turntable, extra parts).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameStage.h"

#include "core/Cam.h"
#include "core/Utils.h"
#include "destruction/CarSlicer.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "weapons/IWeapon.h"
#include "platform/debug/Trace.h"
#include "platform/input/Input.h"
#include "platform/input/PanGesture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"

namespace Tavrin {

class WeaponStageTest : public ::testing::Test {
protected:
    static constexpr float FRAME = 1.0f / 30.0f;
    using T = DestructiblePartData::Type;

    struct StageOptions {
        std::uint64_t seed = 1;
        bool lens = true;  // the game camera (a `Cam` with its lens); the aiming suites need it
        // The level's turntable ("Rotation" with the scenery's "platform" and the car's container)
        // instead of a bare "Rotation" holding the container.
        bool turntable = false;
        bool carStill = true;  // the car does not turn, so the parts stay where a case touches them
    };

    // How a box part is made: tough parts stay on however often they are struck; drawn parts
    // carry a mesh filter and renderer (the slicer and the painter work on those).
    struct PartStyle {
        bool tough = true;
        bool drawn = false;
        bool sliceable = false;
        bool boxCollider = false;  // a box collider of the part's size instead of a mesh collider
    };

    void BuildStage(const StageOptions& options) {
        StartFresh(scene, loop, options.seed);
        platform::Input::Reset();
        platform::Physics::ResetSettings();
        platform::Resources::SetRoot(WY_TEST_RESOURCES);
        Utils::INFINITE_AMO = false;
        _trace = platform::Trace::AddListener([this](const nlohmann::json& e) { events.push_back(e); });
        stage = BuildGameStage(scene);
        game = stage.game;
        level = stage.map;
        catalogue = stage.catalogue;
        holder = stage.player;
        if (options.lens) BuildLens();
        platform::GameObject* container = nullptr;
        if (options.turntable) {
            table = BuildTurntable(stage);
            rotation = table.rotation;
            container = table.container;
        } else {
            rotation = platform::GameObject::Create("Rotation")->transform();
            container = platform::GameObject::Create("carContainer", rotation);
            game->carContainer = container;
        }
        car = PlaceCar(stage, container);
        if (options.carStill) car->CAR_ROTATION_SPEED = 0.0f;
    }

    void TearDown() override {
        if (_trace >= 0) platform::Trace::RemoveListener(_trace);
        _trace = -1;
        scene.Quit();
        platform::TweenManager::Clear();
        Utils::INFINITE_AMO = false;
        QXBehaviour::ClearRegistry();
        platform::Scene::SetActiveScene(nullptr);
        platform::Input::Reset();
    }

    static std::shared_ptr<platform::Mesh> Box(const platform::Vector3& size) {
        std::shared_ptr<platform::Mesh> mesh = platform::PrimitiveMeshes::Cube()->Clone();
        for (platform::Vector3& v : mesh->vertices) v = platform::Vector3::Scale(v, size);
        mesh->RecalculateBounds();
        return mesh;
    }

    // A closed box part of the car centred at `centre`, woken and initialised as the car does; a
    // plain style unless told (an overload, not a default argument: clang will not read the style's
    // member initialisers inside the class that declares it).
    template <class Element = DestructibleElement>
    Element* Part(const std::string& name, T type, const platform::Vector3& centre, const platform::Vector3& size) {
        return Part<Element>(name, type, centre, size, PartStyle{});
    }
    template <class Element = DestructibleElement>
    Element* Part(
        const std::string& name, T type, const platform::Vector3& centre, const platform::Vector3& size, PartStyle style) {
        scene.SuspendLifecycle();
        platform::GameObject* o = platform::GameObject::Create(name, car->transform());
        o->transform()->SetPosition(centre);
        auto* data = o->AddComponent<DestructiblePartData>();
        data->type = type;
        if (style.tough) {
            data->overrideDefaultHP = true;
            data->overrideHP = 5000;
        }
        if (style.drawn) {
            o->AddComponent<platform::MeshFilter>()->sharedMesh = Box(size);
            o->AddComponent<platform::MeshRenderer>()->materials = {std::make_shared<platform::Material>()};
        }
        if (style.boxCollider) {
            o->AddComponent<platform::BoxCollider>()->size = size;
        } else if (style.drawn) {
            o->AddComponent<platform::MeshCollider>();  // takes the filter's mesh
        } else {
            o->AddComponent<platform::MeshCollider>()->sharedMesh = Box(size);
        }
        if (style.sliceable) o->AddComponent<CarSlicer>();
        auto* element = o->AddComponent<Element>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        element->Init();
        return element;
    }

    // The held weapon made from the shipped template `path` as the picker makes it: the template's
    // children copied under a new object `name` under the player, a `Weapon` component on it that
    // `copyRecord` fills from the template's authored one (before the weapon's creation step),
    // then woken and held. Null, with the test failed, when the template or its component is missing.
    template <class Weapon, class Authored = Weapon>
    Weapon* HoldFromTemplate(const std::string& path, const std::string& name,
        const std::type_identity_t<std::function<void(Weapon&, const Authored&)>>& copyRecord) {
        std::string error;
        prefab = platform::Resources::Load<platform::Prefab>(path, &error);
        EXPECT_TRUE(prefab) << path << ": " << error;
        if (!prefab) return nullptr;
        const Authored* authored = prefab->root()->GetComponent<Authored>();
        EXPECT_NE(authored, nullptr) << path << " has no weapon of the family the case needs";
        if (!authored) return nullptr;
        scene.SuspendLifecycle();
        platform::GameObject* root =
            platform::GameObject::Create(name.empty() ? prefab->root()->name : name, holder->transform());
        for (platform::Transform* child : prefab->root()->transform()->children()) {
            platform::GameObject* copy = platform::Object::Instantiate(child->gameObject(), root->transform());
            copy->name = child->gameObject()->name;  // as when the whole template is copied
        }
        auto* weapon = root->AddComponent<Weapon>();
        copyRecord(*weapon, *authored);
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(root);
        holder->weapon = weapon;
        return weapon;
    }

    // The record every weapon carries, as the template authored it.
    static void CopyRecord(IWeapon& weapon, const IWeapon& authored) {
        weapon.fixID = authored.fixID;
        weapon.nbMaxMunition = authored.nbMaxMunition;
        weapon.attackSpeed = authored.attackSpeed;
        weapon.damage = authored.damage;
    }

    platform::Vector2 ScreenOf(const platform::Vector3& world) const {
        platform::Vector3 s = lens->WorldToScreenPoint(world);
        return platform::Vector2(s.x, s.y);
    }
    // One gesture update with the finger down at the screen point of `world`.
    static platform::PanGesture TouchAt(const platform::Vector2& screen) {
        platform::PanGesture gesture;
        gesture.HandlePointer({platform::PointerEvent::Type::Down, screen, 0});
        return gesture;
    }
    void Frames(int n, float dt = FRAME) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e["event"] == name) out.push_back(e);
        return out;
    }
    int Count(const std::string& name) const { return static_cast<int>(Events(name).size()); }

    platform::Scene scene{"weapons"};
    platform::FrameLoop loop;
    GameStage stage;
    Game* game = nullptr;
    Map* level = nullptr;
    ResourcesManager* catalogue = nullptr;
    Player* holder = nullptr;
    platform::Camera* lens = nullptr;
    platform::Transform* rotation = nullptr;
    Turntable table;  // with StageOptions::turntable
    DestructibleCar* car = nullptr;
    std::shared_ptr<platform::Prefab> prefab;
    std::vector<nlohmann::json> events;

private:
    // The lens stands above and in front of the car, looking down at it a little.
    void BuildLens() {
        platform::GameObject* rig = platform::GameObject::Create("Camera", stage.managers->transform());
        rig->transform()->SetPositionAndRotation(platform::Vector3(0, 3, -9), platform::Quaternion::Euler(12, 0, 0));
        auto* camera = rig->AddComponent<Cam>();
        lens = platform::GameObject::Create("Lens", rig->transform())->AddComponent<platform::Camera>();
        camera->qxCamera = lens;
    }

    int _trace = -1;
};

}  // namespace Tavrin
