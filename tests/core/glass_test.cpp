// Panes of glass: a hit that spares the reaction, cracking on the first hit, one piece shed per
// further hit, the whole pane falling once its health is gone (whichever comes first, the pieces or
// the rest of the hit), piece counts by pane kind, and where ejected pieces settle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameStage.h"

#include "core/BackGround.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/WindowPatch.h"
#include "kit/BaseManager.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/meshkit/RuntimeFracture.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

// Gives each test a car on a turntable platform, a trash node for fallen panes, a sound player to
// query and the shipped glass assets. Pane() makes a pane, Hit() strikes it, Frames() lets time
// pass; errors and trace events pile up in two lists for the checks.
class GlassTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh(scene, loop, 7);
        Resources::SetRoot(WY_TEST_RESOURCES);
        // Only lines of level Error are kept, each copied into a string of its own. Most tests end
        // by requiring the list to be empty.
        _logId = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        _traceId = Trace::AddListener([this](const nlohmann::json& e) { events.push_back(e); });

        // No state machine: the tests drive the panes directly.
        GameStage stage = BuildGameStage(scene);
        game = stage.game;
        level = stage.map;
        // Tests compare a fallen pane's parent with this node, so the game must be given it before
        // any pane breaks.
        trash = GameObject::Create("Trash", game->transform())->transform();
        game->trash = trash;

        Turntable table = BuildTurntable(stage);
        platformNode = table.platform->transform();
        car = PlaceCar(stage, table.container);
        car->transform()->SetPosition(Vector3(0, 0, 3));

        // The kit's sound player, so that the panes' sounds can be looked up by element key.
        scene.SuspendLifecycle();
        // Built while the lifecycle is suspended, so that the config and both children are in
        // place when the hierarchy is activated and the components wake.
        GameObject* kitObject = GameObject::Create("Mosskit");
        auto* kit = kitObject->AddComponent<Mosskit::QXManager>();
        kit->qxConfig = std::make_shared<Mosskit::QXConfig>();
        kit->qxConfig->SoundEffect = true;
        GameObject::Create("Data", kitObject->transform())->AddComponent<Mosskit::QXDataManager>();
        sound = GameObject::Create("Sound", kitObject->transform())->AddComponent<Mosskit::SoundManager>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(kitObject);

        // The shipped piece template and cut-face material, as the catalogue hands them to the car.
        std::string why;
        piecePrefab = Resources::Load<Prefab>("Effects/GlassPiece", &why);
        ASSERT_TRUE(piecePrefab) << why;
        // The prefab is also kept in a member: the static refers to its root, which has to last
        // until TearDown and not just to the end of SetUp.
        DestructibleGlass::GLASS_FRACTURE_PIECE = piecePrefab->root();
        DestructibleGlass::GLASS_INSIDE_MATERIAL = Resources::Load<Material>("Materials/GlassInside", &why);
        ASSERT_TRUE(DestructibleGlass::GLASS_INSIDE_MATERIAL) << why;
        // Whatever was logged while the stage was being built is not charged to the test.
        errors.clear();
    }
    void TearDown() override {
        // The scene quits first, while the glass statics and both listeners are still in place.
        scene.Quit();
        // Both statics live as long as the process, so they are cleared here or the next test
        // would start with this one's assets.
        DestructibleGlass::GLASS_FRACTURE_PIECE = nullptr;
        DestructibleGlass::GLASS_INSIDE_MATERIAL = nullptr;
        TweenManager::Clear();
        // The listeners capture this fixture, so they must be gone before it is destroyed.
        Trace::RemoveListener(_traceId);
        Debug::RemoveListener(_logId);
        QXBehaviour::ClearRegistry();
        Mosskit::BaseManager::ClearReferences();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
    }

    // A pane as the car's discovery makes it: a generated car pane with its part data, then the glass.
    DestructibleGlass* Pane(T type, const std::string& mesh = "Window_Front", bool deferred = false) {
        scene.SuspendLifecycle();  // the part data's kind is set before it wakes
        GameObject* o = GameObject::Create(mesh, car->transform());
        o->transform()->SetLocalPosition(Vector3(0, 1.2f, 0.7f));
        o->AddComponent<DestructiblePartData>()->type = type;
        // The object and its mesh share one name, so the tests can look for "Window_Front" in the
        // name of the pieces' parent and in error messages.
        o->AddComponent<MeshFilter>()->sharedMesh = Resources::Load<Mesh>("Vehicules/Cars/Meshes/Car0/" + mesh);
        o->AddComponent<MeshRenderer>();
        auto* pane = o->AddComponent<DestructibleGlass>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        // A pane splits on a hit and not when it wakes, so setting the flag after the activation
        // is still in time.
        pane->fractureComponent()->deferred = deferred;
        return pane;
    }
    // Slightly off the pane's origin, 0.1 along the world's X axis, and worked out anew at each
    // call, so it follows a pane that has moved.
    Vector3 PointOn(const DestructibleGlass* pane) const { return pane->transform()->position() + Vector3(0.1f, 0, 0); }
    // Returns the health the hit really took, not the damage asked for: -1 on a fresh pane gives
    // 50, and 10 on a fallen one gives 0.
    int Hit(DestructibleGlass* pane, int damage, bool dontAplyAction = false) {
        return pane->ImpactPoint(damage, PointOn(pane), Vector3::back(), dontAplyAction);
    }
    bool Played(const std::string& effect, const DestructibleGlass* pane) const {
        // The pane's instance id is part of the key, so a sound played by another pane is not
        // counted for this one.
        return sound->GetEffectAudioSource(effect + std::to_string(pane->GetInstanceID())) != nullptr;
    }
    // Ejected pieces: under the platform, thrown by a body of their own.
    std::vector<WindowPatch*> Ejected() const {
        std::vector<WindowPatch*> out;
        // Looks at the platform's direct children only: a piece moved to the trash or detached
        // drops out of the count, although it stays ejected.
        for (Transform* child : platformNode->children())
            if (auto* patch = child->gameObject()->GetComponent<WindowPatch>()) {
                auto* body = patch->GetComponent<Rigidbody>();
                // The flag alone is not enough; the piece must also have a body that physics moves
                // and gravity pulls.
                if (patch->isEjected() && body && !body->isKinematic && body->useGravity) out.push_back(patch);
            }
        return out;
    }
    int Count(const std::string& event) const {
        int n = 0;
        // Every trace event must carry an "event" key: a lookup in constant JSON does not add a
        // missing one.
        for (const auto& e : events) n += e["event"] == event;
        return n;
    }
    void Frames(int n) {
        // Steps of a thirtieth of a second, so Frames(2) passes about 0.067 s.
        for (int i = 0; i < n; ++i) loop.Frame(1.0f / 30.0f);
    }

    Scene scene{"glass"};
    FrameLoop loop;
    Game* game = nullptr;
    Map* level = nullptr;
    DestructibleCar* car = nullptr;
    Transform* trash = nullptr;
    Transform* platformNode = nullptr;
    Mosskit::SoundManager* sound = nullptr;
    std::shared_ptr<Prefab> piecePrefab;
    std::vector<std::string> errors;
    std::vector<nlohmann::json> events;

private:
    int _logId = 0;
    int _traceId = 0;
};

// Sparing the reaction does not spare the health: 50 - 10 leaves 40 and the full 10 is returned,
// while the pane stays whole, shown and silent.
TEST_F(GlassTest, AHitThatSparesTheReactionOnlyLowersTheHealth) {
    DestructibleGlass* pane = Pane(T::FrontGlass);
    EXPECT_EQ(Hit(pane, 10, true), 10);
    EXPECT_EQ(pane->GetRemainingHp(), 40);
    EXPECT_FALSE(pane->fratured());
    EXPECT_TRUE(pane->GetPatches().empty());
    EXPECT_TRUE(pane->gameObject()->activeSelf());
    EXPECT_FALSE(Played("GlassHit", pane));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(GlassTest, CracksOnTheFirstHitShedsAPiecePerHitAndFallsWhenItsHealthIsGone) {
    DestructibleGlass* pane = Pane(T::FrontGlass);
    ASSERT_EQ(pane->GetRemainingHp(), 50);
    // The parent for the pieces exists before any hit. The body is kinematic and without gravity,
    // so an intact pane stays in its frame.
    ASSERT_TRUE(pane->fraturedParent());
    EXPECT_EQ(pane->fraturedParent()->name, "Window_Front Fratured");
    auto* body = pane->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);

    // First hit: cracked into seven pieces, the pane's own mesh hidden; the kit switched it off.
    EXPECT_EQ(Hit(pane, 10), 10);
    EXPECT_TRUE(pane->fratured());
    EXPECT_EQ(pane->nbFratures(), 7);
    EXPECT_EQ(pane->GetPatches().size(), 7u);
    EXPECT_FALSE(pane->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(pane->gameObject()->activeSelf());
    EXPECT_TRUE(Played("GlassHit", pane));
    EXPECT_EQ(Count("glass_cracked"), 1);
    // Next frame it is back on, without its collider, so that its pieces show and take the hits.
    Frames(1);
    EXPECT_TRUE(pane->gameObject()->activeSelf());
    EXPECT_EQ(pane->GetComponent<MeshCollider>(), nullptr);
    for (WindowPatch* patch : pane->GetPatches()) {
        EXPECT_TRUE(patch->gameObject()->activeInHierarchy());
        ASSERT_TRUE(patch->boxCollider());
        // The pieces take the hits once the pane's own collider is gone, each through a small box
        // of the same size.
        EXPECT_EQ(patch->boxCollider()->size, Vector3(0.1f, 0.1f, 0.1f));
    }
    // A notice about another object changes nothing.
    pane->OnFracture(car->gameObject());
    EXPECT_EQ(pane->nbFratures(), 7);
    EXPECT_FALSE(pane->broken());

    // Second hit: one piece out, thrown and soon debris that shrinks away on the platform.
    EXPECT_EQ(Hit(pane, 10), 10);
    EXPECT_EQ(pane->GetPatches().size(), 6u);
    std::vector<WindowPatch*> out = Ejected();
    ASSERT_EQ(out.size(), 1u);
    // The debris part is not there at the moment of the throw; it is found two frames later, so a
    // test that looks for it has to let frames pass.
    EXPECT_EQ(out[0]->GetComponent<DestroyedPart>(), nullptr);
    Frames(2);
    auto* debris = out[0]->GetComponent<DestroyedPart>();
    ASSERT_TRUE(debris);
    EXPECT_TRUE(debris->activateOnPlatform);
    EXPECT_TRUE(debris->destroyOnActivate);
    EXPECT_TRUE(out[0]->boxCollider()->enabled());
    EXPECT_FALSE(pane->broken());

    // The hit that takes the rest: every piece out, the pane parked with the debris.
    EXPECT_EQ(Hit(pane, 30), 30);
    EXPECT_EQ(pane->GetRemainingHp(), 0);
    EXPECT_TRUE(pane->GetPatches().empty());
    EXPECT_EQ(Ejected().size(), 7u);
    EXPECT_TRUE(pane->broken());
    EXPECT_EQ(pane->transform()->parent(), trash);
    EXPECT_TRUE(Played("GlassBreak", pane));
    EXPECT_EQ(Count("glass_fallen"), 1);
    // One event per piece over the pane's whole life: one from the second hit and six from the
    // last.
    EXPECT_EQ(Count("glass_piece_ejected"), 7);
    // A hit on the fallen pane has nothing left to shed.
    EXPECT_EQ(Hit(pane, 10), 0);
    EXPECT_EQ(Count("glass_piece_ejected"), 7);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(GlassTest, AFirstHitTakingEverythingCracksAndFallsWhicheverComesFirst) {
    // At once: the pieces exist within the hit. Deferred: the rest of the hit runs first and the
    // pieces come on the next frame.
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "pieces after the hit" : "pieces within the hit");
        // Both rounds share one stage. Without clearing the events and the pieces left under the
        // platform, the second round would count fourteen instead of seven.
        events.clear();
        while (platformNode->childCount() > 0) Object::DestroyImmediate(platformNode->GetChild(0)->gameObject());
        DestructibleGlass* pane = Pane(T::FrontGlass, "Window_Front", deferred);
        // A damage of -1 asks for all the health there is, so a fresh pane returns 50.
        EXPECT_EQ(Hit(pane, -1), 50);
        if (deferred) {
            // With the split put off, the pane is already broken while its piece list is still
            // empty. Pieces that arrive on the next frame must then be thrown at once, since no
            // later hit will shed them.
            EXPECT_TRUE(pane->broken()) << "the fall check ran with no pieces yet";
            EXPECT_TRUE(Ejected().empty());
            Frames(1);
        }
        EXPECT_EQ(pane->nbFratures(), 7);
        EXPECT_TRUE(pane->GetPatches().empty());
        EXPECT_EQ(Ejected().size(), 7u);
        EXPECT_EQ(Count("glass_piece_ejected"), 7) << "no piece is thrown twice";
        EXPECT_TRUE(pane->broken());
        EXPECT_EQ(pane->transform()->parent(), trash);
        EXPECT_TRUE(Played("GlassBreak", pane));

        // Ejecting a thrown piece again does nothing.
        WindowPatch* patch = Ejected().front();
        // Ejecting puts a piece under the platform. Moving it to the trash first makes a second
        // ejection visible: the parent would change back.
        patch->transform()->SetParent(trash, true);
        patch->Eject();
        EXPECT_EQ(patch->transform()->parent(), trash);
        EXPECT_EQ(Count("glass_piece_ejected"), 7);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(GlassTest, APaneThatCannotBeSplitIsReportedAndStillFalls) {
    DestructibleGlass* pane = Pane(T::FrontGlass);
    // Swapped in after the pane has woken, so the split attempted at the first hit works on the
    // cube and fails. The hit still takes its 10 points.
    pane->GetComponent<MeshFilter>()->sharedMesh = PrimitiveMeshes::Cube();
    EXPECT_EQ(Hit(pane, 10), 10);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Window_Front"), std::string::npos) << errors[0];
    EXPECT_TRUE(pane->gameObject()->activeSelf());
    EXPECT_TRUE(pane->GetComponent<MeshRenderer>()->enabled()) << "whole and shown while it has health";
    EXPECT_EQ(Hit(pane, 10), 10);
    // Two hits of 10 have left 50 - 20 = 30, and -1 takes them all.
    EXPECT_EQ(Hit(pane, -1), 30);
    EXPECT_TRUE(pane->broken());
    EXPECT_EQ(pane->transform()->parent(), trash);
    // With no pieces to replace the pane, its own renderer and collider are switched off when it
    // falls; otherwise the whole pane would still show and stop shots.
    EXPECT_FALSE(pane->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(pane->GetComponent<MeshCollider>()->enabled());
    EXPECT_EQ(errors.size(), 1u) << "reported once";
}

TEST_F(GlassTest, SidePanesCrackIntoFourPiecesAndOthersIntoSeven) {
    struct Case {
        T type;
        const char* mesh;
        int pieces;
        int iterations;
    };
    // The kind of part decides, not the mesh: side panes get four pieces and the rest seven, and
    // the small mirror glass makes do with one iteration.
    const Case cases[] = {{T::FrontGlass, "Window_Front", 7, 2}, {T::BackGlass, "Window_Back", 7, 2},
        {T::SideGlass, "Window_FL", 4, 2}, {T::SmallGlass, "Mirror_Glass_L", 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(DestructiblePartData::TypeName(c.type));
        DestructibleGlass* pane = Pane(c.type, c.mesh);
        RuntimeFracture* fracture = pane->fractureComponent();
        ASSERT_TRUE(fracture);
        EXPECT_EQ(fracture->pieceCount, c.pieces);
        EXPECT_EQ(fracture->iterations, c.iterations);
        EXPECT_EQ(fracture->generations, 1);
        EXPECT_FALSE(fracture->distributeMass);
        // New pieces are placed under the parent that was prepared before the hit.
        EXPECT_EQ(fracture->piecesParent.get(), pane->fraturedParent());
        pane->ImpactPoint(1);  // the short form cracks silently
        EXPECT_EQ(pane->nbFratures(), c.pieces);
        EXPECT_FALSE(Played("GlassHit", pane));
        for (WindowPatch* patch : pane->GetPatches()) {
            auto* renderer = patch->GetComponent<MeshRenderer>();
            ASSERT_TRUE(renderer);
            ASSERT_EQ(renderer->materials.size(), 2u);
            // The first material covers the pane's own surface and the second the faces made by
            // the cut.
            EXPECT_EQ(renderer->materials[1], DestructibleGlass::GLASS_INSIDE_MATERIAL);
            // Pieces still in the frame have no body of their own; they get one when they are
            // ejected, which Ejected() relies on.
            EXPECT_EQ(patch->GetComponent<Rigidbody>(), nullptr);
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(GlassTest, APieceOnTheGroundIsParkedAndOneOnThePlatformTurnsWithTheCar) {
    GameObject* ground = GameObject::Create("Floor");
    // The tag marks the ground. The object is named "Floor" so that a match by name would not
    // pass.
    ground->tag = "Ground";
    GameObject* other = GameObject::Create("Fence");
    struct Case {
        GameObject* touched;
        Transform* parent;
    };
    const Case cases[] = {{ground, trash}, {platformNode->gameObject(), platformNode}, {other, nullptr}};
    DestructibleGlass* pane = Pane(T::FrontGlass);
    pane->ImpactPoint(1);
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touched->name);
        WindowPatch* patch = pane->GetPatches().front();
        patch->Eject();
        // Detached first, so that a parent found afterwards can only come from the contact. For
        // the fence it must still be null: touching anything else moves nothing.
        patch->transform()->SetParent(nullptr, true);
        // The contact is filled in by hand with the touched object alone, so the result does not
        // hang on where physics would let the piece land.
        Collision contact;
        contact.gameObject = c.touched;
        contact.transform = c.touched->transform();
        patch->OnCollisionEnter(contact);
        EXPECT_EQ(patch->transform()->parent(), c.parent);
    }
}

}  // namespace Tavrin
