// The registry of central components and the component base's helpers.
#include <gtest/gtest.h>

#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/ResourcesManager.h"
#include "platform/debug/Log.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

namespace Tavrin {
using namespace platform;

// Checks how QXBehaviour fills its static slots from the scene, when a new component makes it
// search again, and what its helper methods do. Probe is a minimal component that counts its
// OnDestroyNotQuitting calls. The registry tests that need a whole hierarchy suspend the
// lifecycle, build the objects, resume and then call Wake, so the search meets a finished tree.
// The slots, the active scene and Probe's counter are static and outlive a test, so SetUp resets
// them before anything is created.
class Probe : public QXBehaviour {
    WY_COMPONENT(Probe, QXBehaviour)
public:
    // Static, so the count can still be read after the component that raised it is destroyed.
    static int notDestroyedCount;
    void OnDestroyNotQuitting() override { ++notDestroyedCount; }
};
int Probe::notDestroyedCount = 0;
WY_REGISTER(Probe)

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        QXBehaviour::ClearRegistry();
        // GameObject::Create is given no scene in these tests, so the active one has to be set
        // before the first object is made.
        Scene::SetActiveScene(&scene);
        Probe::notDestroyedCount = 0;
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so neither the slots nor the
        // active scene pointer outlive the scene they refer to.
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
    }
    // Builds roots without waking anything, as a scene file does, then wakes them in order.
    void Wake() {
        for (GameObject* root : scene.GetRootGameObjects()) scene.ActivateHierarchy(root);
    }
    template <class T>
    T* Put(GameObject* o) {
        return o->AddComponent<T>();
    }
    Scene scene{"registry"};
};

TEST_F(RegistryTest, FirstRootHoldingTheFourTestedSlotsFillsInOnePass) {
    // Without the suspension Game would wake as soon as it is added and search before the other
    // components exist.
    scene.SuspendLifecycle();
    GameObject* root = GameObject::Create("Game");
    Game* game = Put<Game>(root);
    GameObject* hidden = GameObject::Create("Hidden", root->transform());
    hidden->SetActive(false);
    ResourcesManager* catalogue = Put<ResourcesManager>(hidden);  // inactive objects count
    Cam* cam = Put<Cam>(GameObject::Create("Cam", root->transform()));
    Player* player = Put<Player>(GameObject::Create("Player", root->transform()));
    // A second root with the components the first one lacks, and a second Game: had the walk gone
    // on to it, MAP and DATAMANAGER would be filled.
    GameObject* later = GameObject::Create("Later");
    Put<Map>(later);
    Put<DataManager>(later);
    Put<Game>(later);
    scene.ResumeLifecycle();
    Wake();

    // True although MAP and DATAMANAGER are empty: Game, ResourcesManager, Cam and Player are
    // enough.
    EXPECT_TRUE(QXBehaviour::IsInit());
    EXPECT_EQ(QXBehaviour::GAME.get(), game);
    EXPECT_EQ(QXBehaviour::RESOURCESMANAGER.get(), catalogue);
    EXPECT_EQ(QXBehaviour::CAM.get(), cam);
    EXPECT_EQ(QXBehaviour::PLAYER.get(), player);
    EXPECT_FALSE(QXBehaviour::MAP) << "the walk stopped after the first root";
    EXPECT_FALSE(QXBehaviour::DATAMANAGER);

    // Complete: a new component walks nothing, so the empty map slot stays empty.
    Put<Probe>(GameObject::Create("probe"));
    EXPECT_FALSE(QXBehaviour::MAP);
}

TEST_F(RegistryTest, DestroyingATestedSlotMakesTheNextComponentRefill) {
    scene.SuspendLifecycle();
    GameObject* root = GameObject::Create("Game");
    Put<Game>(root);
    Put<Map>(root);
    Put<ResourcesManager>(root);
    Put<Player>(root);
    GameObject* camObject = GameObject::Create("Cam", root->transform());
    Put<Cam>(camObject);
    scene.ResumeLifecycle();
    Wake();
    ASSERT_TRUE(QXBehaviour::IsInit());
    Map* map = QXBehaviour::MAP.get();

    Object::DestroyImmediate(camObject);
    EXPECT_FALSE(QXBehaviour::IsInit()) << "a destroyed slot counts as empty";
    // The lifecycle is running here, so adding the Cam wakes it at once, and with CAM empty that
    // starts a new search.
    Cam* second = Put<Cam>(GameObject::Create("Cam2", root->transform()));
    EXPECT_EQ(QXBehaviour::CAM.get(), second) << "the new Cam's own creation refilled the slot";
    EXPECT_EQ(QXBehaviour::MAP.get(), map) << "filled slots are kept";

    // A destroyed map alone does not start a walk.
    Object::DestroyImmediate(map);
    Put<Map>(GameObject::Create("Map2", root->transform()));
    EXPECT_FALSE(QXBehaviour::MAP);
}

TEST_F(RegistryTest, OnDestroyNotQuittingOnlyDuringPlay) {
    GameObject* a = GameObject::Create("a");
    Put<Probe>(a);
    GameObject* b = GameObject::Create("b");
    Put<Probe>(b);
    b->SetActive(false);  // inactive at quit time: still knows the application is quitting
    Object::DestroyImmediate(a);
    EXPECT_EQ(Probe::notDestroyedCount, 1);
    GameObject* c = GameObject::Create("c");
    Put<Probe>(c);
    // Covers both remaining probes, the inactive b and the active c; the count stays at the 1 that
    // came from destroying a.
    scene.Quit();
    EXPECT_EQ(Probe::notDestroyedCount, 1);
}

TEST_F(RegistryTest, InvokeCallbackIsOwnedByItsComponent) {
    FrameLoop loop(&scene);
    GameObject* a = GameObject::Create("a");
    Probe* probe = Put<Probe>(a);
    int calls = 0;
    probe->InvokeCallback(0.3f, [&] { ++calls; });
    // Three frames of 1/30 s make 0.1 s, so the 0.3 s callback is still pending when the object is
    // switched off.
    for (int i = 0; i < 3; ++i) loop.Frame(1.0f / 30.0f);
    a->SetActive(false);  // 0.1 s later
    a->SetActive(true);
    // A full second, well past the delay: switching the object back on does not revive the dropped
    // callback.
    for (int i = 0; i < 30; ++i) loop.Frame(1.0f / 30.0f);
    EXPECT_EQ(calls, 0);
    probe->InvokeCallback(0.3f, [&] { ++calls; });
    // Nine frames of 1/30 s are just the 0.3 s delay, so the call has to come by the ninth frame.
    for (int i = 0; i < 9; ++i) loop.Frame(1.0f / 30.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(RegistryTest, SceneObjectsAndRectangles) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetLocalScale(Vector3(3, 3, 3));
    Probe* probe = Put<Probe>(a);
    GameObject* made = probe->AddSceneObject("Spectators");
    EXPECT_EQ(made->transform()->parent(), a->transform());
    // The new object's local scale is one even under a parent scaled by 3, so it takes on the
    // parent's size rather than cancelling it.
    EXPECT_EQ(made->transform()->localScale(), Vector3::one());
    GameObject* other = GameObject::Create("other");
    EXPECT_EQ(probe->AddSceneObject("x", other->transform())->transform()->parent(), other->transform());

    // Anchors at 0 and 1 with zero offsets make the rectangle fill its parent exactly.
    probe->ScaleXY(made);
    auto* rect = made->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMin, Vector2(0, 0));
    EXPECT_EQ(rect->anchorMax, Vector2(1, 1));
    EXPECT_EQ(rect->offsetMin, Vector2(0, 0));
    EXPECT_EQ(rect->offsetMax, Vector2(0, 0));

    std::string logged;
    int id = Debug::AddListener([&](LogLevel, std::string_view m) { logged = std::string(m); });
    QXBehaviour::ReportMissing(a, "Characters");
    // The listener writes to a local by reference, so it must be removed before the test returns.
    Debug::RemoveListener(id);
    EXPECT_EQ(logged, "a do not have object Characters");
}

}  // namespace Tavrin
