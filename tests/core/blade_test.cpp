// Blades and the car slicer, from the katana's shipped template on a small car: what a cut costs
// and what it slices, the slicer's refusals (a part sliced once, a repeated identifier, a slice
// still running, a mesh that cannot be sliced), what becomes of the two pieces, and that the
// worker's result is the one the frame would have computed itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WeaponStage.h"

#include "destruction/CarSlicerManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/CutWeapon.h"

namespace Tavrin {
using namespace platform;

class BladeTest : public WeaponStageTest {
protected:
    // Drawn closed boxes at their template health, with their slicer.
    static constexpr PartStyle SLICEABLE{.tough = false, .drawn = true, .sliceable = true};

    void SetUp() override {
        BuildStage({.seed = 5});
        trash = GameObject::Create("Trash", stage.managers->transform())->transform();
        game->trash = trash;
        sliceMaterial = std::make_shared<Material>();
        sliceMaterial->name = "CarSlice";
        catalogue->carSliceMaterial = sliceMaterial;
        slash = GameObject::Create("Slash", stage.managers->transform());
        slash->SetActive(false);
        catalogue->slashScreen = slash;
        DestructibleElement::CAR_CENTER = Vector3::zero();

        door = Part("Door", T::Door, Vector3(0, 1, 0), Vector3(1.5f, 0.8f, 0.1f), SLICEABLE);
        hood = Part("Hood", T::Hood, Vector3(2.5f, 1, 0), Vector3(1.0f, 0.8f, 0.1f), SLICEABLE);
        pane = Part("Window", T::SideGlass, Vector3(-2.5f, 1, 0), Vector3(1.0f, 0.8f, 0.1f), {.tough = false, .drawn = true});
        game->state = Game::States::Playing;
    }

    CutWeapon* MakeWeapon(const std::function<void(CutWeapon&)>& setUp = nullptr) {
        return HoldFromTemplate<CutWeapon>("Weapons/Weapon5", "Katana", [&](CutWeapon& weapon, const CutWeapon& authored) {
            CopyRecord(weapon, authored);
            weapon.target = {T::Door, T::Hood, T::SideGlass};
            if (setUp) setUp(weapon);
        });
    }

    void CutAt(CutWeapon* weapon, const Vector3& world) {
        PanGesture gesture = TouchAt(ScreenOf(world));
        weapon->Hit(gesture);
    }
    // A few frames, each slice under way waited for and applied as the frame's poll would (the
    // worker's own pace never decides a case).
    void FramesUntilSliced(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            for (GameObject* root : scene.GetRootGameObjects())
                for (CarSlicerManager* m : root->GetComponentsInChildren<CarSlicerManager>(true))
                    if (m->IsSlicing()) m->FinishSlice();
        }
    }
    std::vector<GameObject*> InTrash(const std::string& name) const {
        std::vector<GameObject*> out;
        for (Transform* t : trash->children())
            if (t->gameObject()->name == name) out.push_back(t->gameObject());
        return out;
    }

    Transform* trash = nullptr;
    GameObject* slash = nullptr;
    std::shared_ptr<Material> sliceMaterial;
    DestructibleElement* door = nullptr;
    DestructibleElement* hood = nullptr;
    DestructibleElement* pane = nullptr;
};

// A cut takes the part's whole health, sweeps the slash and slices the part in two along the
// vertical plane through the point: the part keeps one half (its element, at 0), the other half
// is a new object without destruction components; both lie in the trash container with bodies and
// fly away from the car's centre. The caps draw in the slice material.
TEST_F(BladeTest, ACutSlicesThePartInTwoAndBothHalvesFlyAway) {
    CutWeapon* weapon = MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    const int full = weapon->ammunition;
    const int vertices = door->GetComponent<MeshFilter>()->sharedMesh->vertexCount();
    CutAt(weapon, Vector3(0.2f, 1.0f, -0.05f));

    EXPECT_EQ(door->GetRemainingHp(), 0);
    EXPECT_EQ(weapon->ammunition, full - 1);
    EXPECT_EQ(weapon->_id, 1);
    EXPECT_FLOAT_EQ(weapon->_cooldown, weapon->attackSpeed);
    ASSERT_NE(door->GetComponent<CarSlicerManager>(), nullptr) << "added at once";
    EXPECT_TRUE(door->GetComponent<CarSlicerManager>()->asynchronous);
    GameObject* sweep = car->transform()->childCount() > 0
        ? car->transform()->GetChild(car->transform()->childCount() - 1)->gameObject()
        : nullptr;
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->name, "Slash(Clone)");
    EXPECT_NEAR(sweep->transform()->position().y, 7.0f, 1e-3f) << "starts 6 above the point";
    EXPECT_TRUE(Events("cut").empty()) << "the request waits one frame";

    FramesUntilSliced();
    const auto cuts = Events("cut");
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0]["part"], "Door");
    EXPECT_EQ(cuts[0]["slice_id"], 0);
    EXPECT_GT(cuts[0]["cap_triangles"].get<int>(), 0);
    EXPECT_GT(cuts[0]["negative_vertices"].get<int>(), 0);
    EXPECT_GT(cuts[0]["positive_vertices"].get<int>(), 0);
    EXPECT_GE(cuts[0]["negative_vertices"].get<int>() + cuts[0]["positive_vertices"].get<int>(), vertices);

    std::vector<GameObject*> halves = InTrash("Door");
    ASSERT_EQ(halves.size(), 2u);
    GameObject* kept = door->gameObject();
    GameObject* other = halves[0] == kept ? halves[1] : halves[0];
    EXPECT_NE(other, kept);
    EXPECT_NE(kept->GetComponent<DestructibleElement>(), nullptr) << "the part keeps its destroyed element";
    EXPECT_NE(kept->GetComponent<CarSlicerManager>(), nullptr) << "so it is never sliced again";
    for (const char* what : {"DestructibleElement", "DestructiblePartData", "MeshDeformer", "CarSlicer", "CarSlicerManager"}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(other->GetComponent(*TypeRegistry::Get().Find(what)), nullptr);
    }
    // The plane's normal is world right: the kept half is on the left of the point, the other on
    // its right (in the door's own space, which both halves keep; the door stood at x = 0).
    Bounds keptBounds = kept->GetComponent<MeshFilter>()->sharedMesh->bounds();
    Bounds otherBounds = other->GetComponent<MeshFilter>()->sharedMesh->bounds();
    EXPECT_NEAR(keptBounds.max().x, 0.2f, 1e-3f);
    EXPECT_NEAR(otherBounds.min().x, 0.2f, 1e-3f);
    for (GameObject* half : {kept, other}) {
        SCOPED_TRACE(half == kept ? "kept" : "other");
        Mesh* mesh = half->GetComponent<MeshFilter>()->sharedMesh.get();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->subMeshCount(), 2) << "the box's sub-mesh and the caps";
        auto& materials = half->GetComponent<MeshRenderer>()->materials;
        ASSERT_EQ(materials.size(), 2u);
        EXPECT_EQ(materials[1], sliceMaterial);
        MeshCollider* collider = half->GetComponent<MeshCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_TRUE(collider->convex);
        ASSERT_NE(half->GetComponent<Rigidbody>(), nullptr);
    }
    Frames(2);
    // Each blown away from the car's centre (the origin here).
    for (GameObject* half : {kept, other}) {
        const Vector3 v = half->GetComponent<Rigidbody>()->velocity();
        EXPECT_GT(v.magnitude(), 1.0f);
        EXPECT_GT(Vector3::Dot(v, half->transform()->position()), 0.0f);
    }
}

// Two quick cuts on one door slice it once; a later cut on either half starts nothing; two cuts
// on two parts pass the identifiers 0 and 1.
TEST_F(BladeTest, APartIsSlicedOnceAndTheIdentifiersCountUp) {
    CutWeapon* weapon = MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    CutAt(weapon, Vector3(0.2f, 1.0f, -0.05f));
    weapon->_cooldown = 0.0f;
    CutAt(weapon, Vector3(-0.3f, 1.0f, -0.05f));
    FramesUntilSliced();
    EXPECT_EQ(Events("cut").size(), 1u);
    auto ignored = Events("slice_ignored");
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0]["why"], "already_sliced");

    weapon->_cooldown = 0.0f;
    CutAt(weapon, Vector3(2.5f, 1.0f, -0.05f));
    FramesUntilSliced();
    ASSERT_EQ(Events("cut").size(), 2u);
    EXPECT_EQ(Events("cut")[1]["part"], "Hood");
    EXPECT_EQ(door->GetComponent<CarSlicerManager>()->_sliceId, 0);
    EXPECT_EQ(hood->GetComponent<CarSlicerManager>()->_sliceId, 2) << "the second door cut took 1";

    // A later cut that reaches either half starts nothing: the other half has no element to
    // cut, the part itself has been sliced already.
    const size_t cutsBefore = Events("cut").size();
    std::vector<GameObject*> halves = InTrash("Door");
    ASSERT_EQ(halves.size(), 2u);
    for (GameObject* half : halves) {
        RaycastHit onHalf;
        onHalf.collider = half->GetComponent<MeshCollider>();
        onHalf.point = half->GetComponent<MeshRenderer>()->bounds().center;
        DestructibleElement* element = car->CutCar(onHalf, weapon);
        EXPECT_EQ(element != nullptr, half == door->gameObject());
        if (element) element->GetComponent<CarSlicer>()->StartSlice(Plane(Vector3::right(), onHalf.point), 9);
    }
    FramesUntilSliced();
    EXPECT_EQ(Events("cut").size(), cutsBefore);
    EXPECT_EQ(Events("slice_ignored").back()["why"], "already_sliced");
}

// What a cut costs, and what it does to a part the blade does not accept or that has no slicer.
TEST_F(BladeTest, EveryAttemptCostsOneAndOnlyAcceptedPartsAreCut) {
    struct Case {
        const char* name;
        Vector3 point;
        bool reachesCar;
        bool damaged;
        bool slices;
    };
    const Case cases[] = {
        {"sky", Vector3(0, 40, -5), false, false, false},
        {"pane without a slicer", Vector3(-2.5f, 1.0f, -0.05f), true, true, false},
        {"door, not accepted", Vector3(0.2f, 1.0f, -0.05f), true, false, false},
    };
    CutWeapon* weapon = MakeWeapon([](CutWeapon& w) { w.target = {T::SideGlass, T::Hood}; });
    ASSERT_NE(weapon, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        weapon->_cooldown = 0.0f;
        const int before = weapon->ammunition;
        const size_t slashes = Events("slash").size();
        CutAt(weapon, c.point);
        FramesUntilSliced();
        EXPECT_EQ(weapon->ammunition, before - 1);
        EXPECT_EQ(Events("slash").size() - slashes, c.reachesCar ? 1u : 0u);
        EXPECT_TRUE(Events("cut").empty());
    }
    EXPECT_EQ(pane->GetRemainingHp(), 0);
    EXPECT_EQ(door->GetRemainingHp(), door->GetMaxHp());
    EXPECT_EQ(door->GetComponent<CarSlicerManager>(), nullptr);

    // An empty magazine, or the cooldown, stops the attempt before it is paid.
    weapon->ammunition = 0;
    weapon->_cooldown = 0.0f;
    CutAt(weapon, Vector3(2.5f, 1.0f, -0.05f));
    EXPECT_EQ(weapon->ammunition, 0);
    EXPECT_EQ(hood->GetRemainingHp(), hood->GetMaxHp());
}

// The slicer's own refusals, asked directly: a repeated non-zero identifier, a request while a
// slice runs, a mesh that cannot be sliced (and the part stays whole and in place).
TEST_F(BladeTest, TheSlicerIgnoresRepeatsBusyRequestsAndMeshesItCannotSlice) {
    auto* manager = door->gameObject()->AddComponent<CarSlicerManager>()->Init(catalogue);
    int delivered = 0;
    auto count = [&](const CarSliceResult&) { ++delivered; };
    const Plane through(Vector3::right(), Vector3(0.2f, 1, 0));
    EXPECT_TRUE(manager->Slice(through, 3, count));
    EXPECT_TRUE(manager->IsSlicing());
    EXPECT_FALSE(manager->Slice(through, 4, count)) << "still running";
    ASSERT_TRUE(manager->FinishSlice());
    EXPECT_EQ(delivered, 1);
    EXPECT_FALSE(manager->Slice(through, 3, count)) << "the same identifier";
    std::vector<std::string> whys;
    for (const auto& e : Events("slice_ignored")) whys.push_back(e["why"]);
    EXPECT_EQ(whys, (std::vector<std::string>{"slice_running", "same_id"}));

    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Plane plane;
        const char* why;
    };
    auto nan = Box(Vector3::one());
    nan->vertices[0].x = std::nanf("");
    const Case cases[] = {
        {"no triangles", std::make_shared<Mesh>(), through, "empty_mesh"},
        {"missed by the plane", Box(Vector3::one()), Plane(Vector3::right(), Vector3(30, 0, 0)), "plane_misses_mesh"},
        {"not finite", nan, Plane(Vector3::right(), Vector3(2.5f, 1, 0)), "non_finite_vertex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        hood->GetComponent<MeshFilter>()->sharedMesh = c.mesh;
        CarSlicerManager* m = hood->gameObject()->GetComponent<CarSlicerManager>();
        if (!m) m = hood->gameObject()->AddComponent<CarSlicerManager>()->Init(catalogue);
        m->asynchronous = std::string(c.name) != "not finite";  // both paths
        EXPECT_TRUE(m->Slice(c.plane, 0, count));
        m->FinishSlice();
        Frames(1);
        auto ignored = Events("slice_ignored");
        ASSERT_EQ(ignored.size(), 1u);
        EXPECT_EQ(ignored[0]["why"], c.why);
        EXPECT_EQ(hood->GetComponent<MeshFilter>()->sharedMesh, c.mesh) << "left whole";
        EXPECT_EQ(hood->transform()->parent(), car->transform());
    }
    EXPECT_EQ(delivered, 1);
}

// The worker's pieces are the ones the frame computes itself.
TEST_F(BladeTest, TheWorkerGivesTheSameSliceAsTheDirectPath) {
    std::vector<std::vector<int>> counts;
    for (bool async : {false, true}) {
        events.clear();
        DestructibleElement* part = Part(async ? "B" : "A", T::Door, Vector3(0, 1, 3), Vector3(1.2f, 0.7f, 0.3f), SLICEABLE);
        auto* manager = part->gameObject()->AddComponent<CarSlicerManager>()->Init(catalogue);
        manager->asynchronous = async;
        ASSERT_TRUE(manager->Slice(Plane(Vector3(1, 0.3f, 0).normalized(), Vector3(0.1f, 1, 3)), 0, nullptr));
        manager->FinishSlice();
        auto cuts = Events("cut");
        ASSERT_EQ(cuts.size(), 1u);
        counts.push_back({cuts[0]["negative_vertices"], cuts[0]["positive_vertices"], cuts[0]["cap_triangles"]});
        Object::DestroyImmediate(part->gameObject());
    }
    EXPECT_EQ(counts[0], counts[1]);
}

}  // namespace Tavrin
