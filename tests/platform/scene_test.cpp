// The scene model: handles, lifecycle, activation, destroys, searches, routines and named calls,
// the frame loop's order and time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Light.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/FrameLoop.h"
#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/MissingReference.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {

// Records every lifecycle call, with the object's name, into one shared list.
class Recorder : public Behaviour {
    WY_COMPONENT(Recorder, Behaviour)
public:
    // Ping is registered under a string because Invoke and InvokeRepeating in the named-call test
    // ask for it by name. The lifecycle methods need no entry here, since they are virtual
    // overrides.
    static void Reflect(TypeBuilder<Recorder>& t) { t.Method("Ping", &Recorder::Ping); }
    // The function-local static gives every Recorder the same list, so the order of entries across
    // objects is the order of the calls. It outlives each test, which is why SetUp empties it.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    void Note(const std::string& what) { Log().push_back(name() + "." + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }
};
WY_REGISTER(Recorder)

class SceneTest : public ::testing::Test {
protected:
    // Time and the log are static and would carry over from the previous test. The scene must be
    // active before a test body runs, because GameObject::Create is given no scene and the tests
    // expect its objects among this scene's roots.
    void SetUp() override {
        Time::Reset();
        Recorder::Log().clear();
        Scene::SetActiveScene(&scene);
    }
    // Runs before the fixture's members are destroyed, so the active scene pointer never refers to
    // a dead Scene.
    void TearDown() override { Scene::SetActiveScene(nullptr); }
    // Steps the loop n times with the same dt. At the default of 1/30 s, 3 frames make 0.1 s and
    // 30 frames make 1 s, the figures the timing tests count with.
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Frame(dt);
    }
    // Returns the calls noted since the last Take and empties the list, so each expectation covers
    // one stretch of the test. A bare Take() throws away the calls made by setup.
    std::vector<std::string> Take() {
        auto out = Recorder::Log();
        Recorder::Log().clear();
        return out;
    }
    Scene scene{"test"};
    // Holds a pointer to scene, so it is declared after it: members are built in order and
    // destroyed in reverse, and the scene outlives the loop.
    FrameLoop loop{&scene};
};

TEST_F(SceneTest, AMissingReferenceIsLoggedOncePerComponentAndField) {
    std::vector<std::string> lines;
    // Only warnings are kept. The lambda writes to the local lines by reference, so it must be
    // removed before the test returns.
    int listener = Debug::AddListener([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) lines.emplace_back(line);
    });
    Recorder* door = GameObject::Create("Door")->AddComponent<Recorder>();
    Recorder* hood = GameObject::Create("Hood")->AddComponent<Recorder>();
    struct Report {
        Recorder* owner;
        const char* field;
        const char* logged;  // "" = nothing new
    } reports[] = {
        {door, "hinge", "Door (Recorder): hinge is missing, the door stays shut"},
        {door, "hinge", ""},
        {door, "handle", "Door (Recorder): handle is missing, the door stays shut"},
        {hood, "hinge", "Hood (Recorder): hinge is missing, the door stays shut"},
        {hood, "hinge", ""},
    };
    // The reports run in table order, and each depends on those before it: a repeated pair of
    // component and field adds nothing, while a new field or a new owner adds one line. Three of
    // the five rows log.
    for (const Report& r : reports) {
        size_t before = lines.size();
        MissingReference::Report(*r.owner, r.field, "the door stays shut");
        if (*r.logged == 0) {
            EXPECT_EQ(lines.size(), before) << r.owner->name() << " " << r.field;
        } else {
            ASSERT_EQ(lines.size(), before + 1) << r.owner->name() << " " << r.field;
            // Looks for the text anywhere in the line, so a prefix or suffix added by the log does
            // not matter.
            EXPECT_NE(lines.back().find(r.logged), std::string::npos) << lines.back();
        }
    }
    // A component made later is a new one, even where an old one's memory is reused.
    Object::DestroyImmediate(door->gameObject());
    Frames(1);
    Recorder* again = GameObject::Create("Door")->AddComponent<Recorder>();
    // Same object name and field as the first row, yet the count goes from 3 to 4. What has been
    // reported is therefore tied to the component itself and not to its name.
    MissingReference::Report(*again, "hinge");
    EXPECT_EQ(lines.size(), 4u);
    Debug::RemoveListener(listener);
}

TEST_F(SceneTest, LifecycleRunsInOrderAndStartOnceBeforeFirstUpdate) {
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Recorder>();
    // No frame has run yet: Awake and OnEnable happen inside AddComponent, while Start waits for
    // the loop.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    // 0.02 s is exactly one fixed step, so this frame shows that Start comes before the first
    // FixedUpdate as well as before the first Update.
    Frames(1, 0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    Frames(1, 0.01f);  // not enough time for a fixed step
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
    a->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnDisable"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
    a->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnEnable"}));  // no second Awake or Start
    Object::DestroyImmediate(a);
    // Destroying an active object disables it first, so OnDisable is always paired with the
    // earlier OnEnable here.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, ComponentOnInactiveObjectAwakesOnFirstActivation) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", parent->transform());
    parent->SetActive(false);
    // The child's own flag is still on, but its parent is off, so Awake is held back along with
    // OnEnable.
    child->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // Activating the parent reaches down to the child and delivers the Awake it missed, then
    // OnEnable, with no frame needed.
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // Destroying an object that never woke calls nothing.
    GameObject* sleeper = GameObject::Create("s");
    sleeper->SetActive(false);
    sleeper->AddComponent<Recorder>();
    Object::DestroyImmediate(sleeper);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneTest, DisabledBehaviourSkipsUpdatesAndStartsWhenEnabled) {
    GameObject* a = GameObject::Create("a");
    auto* r = a->AddComponent<Recorder>();
    // Awake and OnEnable have already run by now, so this only switches the behaviour off. The
    // Take below discards those calls.
    r->SetEnabled(false);
    Take();
    Frames(2);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    // No FixedUpdate is expected. The two earlier frames give 0.0667 s, of which three steps use
    // 0.06, leaving 0.0067; adding 0.01 makes 0.0167 s, still short of 0.02. Start was not used up
    // by the frames spent disabled.
    Frames(1, 0.01f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(SceneTest, RefReadsNullAfterDestroyAtEndOfFrameOrAtOnce) {
    GameObject* a = GameObject::Create("a");
    GameObject* child = GameObject::Create("child", a->transform());
    // The refs cover a component, an object and a transform, two of them on a child, so the checks
    // show that destroying the parent clears refs all the way down.
    Ref<Recorder> r = child->AddComponent<Recorder>();
    Ref<GameObject> ra = a;
    Ref<Transform> rt = child->transform();

    Object::Destroy(a);
    EXPECT_TRUE(ra) << "Destroy waits for the end of the frame";
    EXPECT_TRUE(r);
    Frames(1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(r) << "children and their components go with their parent";
    EXPECT_FALSE(rt);
    EXPECT_EQ(ra, nullptr);
    EXPECT_TRUE(scene.GetRootGameObjects().empty());

    GameObject* b = GameObject::Create("b");
    Ref<GameObject> rb = b;
    Object::DestroyImmediate(b);
    EXPECT_FALSE(rb);
    EXPECT_TRUE(scene.GetRootGameObjects().empty());
}

TEST_F(SceneTest, DelayedDestroyWaitsForGameTime) {
    // A Ref is held because the object dies during the frames below, when a raw pointer could no
    // longer be tested.
    Ref<GameObject> a = GameObject::Create("a");
    Object::Destroy(a.get(), 0.5f);
    Frames(14);  // 0.467 s
    EXPECT_TRUE(a);
    // Brings the total to 16 frames, 0.533 s. The checks sit on both sides of 0.5 s, and frame 15,
    // which lands right on it, is left out so that float rounding cannot decide the result.
    Frames(2);
    EXPECT_FALSE(a);
}

TEST_F(SceneTest, DestroyingAComponentLeavesTheObject) {
    GameObject* a = GameObject::Create("a");
    Ref<Recorder> r = a->AddComponent<Recorder>();
    Object::DestroyImmediate(r.get());
    EXPECT_FALSE(r);
    EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(a->transform(), nullptr);
    Frames(1);  // the destroyed behaviour is gone from the update list
    // The whole log of the test: the frame added no Start or Update after the component was
    // destroyed.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, SearchesFollowHierarchyOrderAndActivity) {
    GameObject* root1 = GameObject::Create("root1");
    GameObject* root2 = GameObject::Create("root2");
    // The tree is root1 with children a and target (c), a holding b, and b holding a second target
    // (deep). The shared name lets the searches below show which one they reach first.
    GameObject* a = GameObject::Create("a", root1->transform());
    GameObject* b = GameObject::Create("b", a->transform());
    GameObject* c = GameObject::Create("target", root1->transform());
    GameObject* deep = GameObject::Create("target", b->transform());
    auto* rb = b->AddComponent<Recorder>();
    auto* rc = c->AddComponent<Recorder>();
    ASSERT_EQ(scene.GetRootGameObjects(), (std::vector<GameObject*>{root1, root2}));

    EXPECT_EQ(root1->transform()->FindDeepChild("target"), deep->transform()) << "depth first";
    EXPECT_EQ(root1->transform()->Find("a/b"), b->transform());
    // Find without a slash looks at direct children only, so it returns c, although deep has the
    // same name and comes earlier in a depth-first walk.
    EXPECT_EQ(root1->transform()->Find("target"), c->transform());
    EXPECT_EQ(root1->GetComponentInChildren<Recorder>(), rb);
    EXPECT_EQ(deep->GetComponentInParent<Recorder>(), rb);

    // Takes a, b and deep out of the active hierarchy, leaving rc as the only active Recorder.
    // Passing true to a search brings rb back into the results.
    a->SetActive(false);
    EXPECT_EQ(root1->GetComponentInChildren<Recorder>(), rc);
    EXPECT_EQ(root1->GetComponentInChildren<Recorder>(true), rb);
    EXPECT_EQ(root1->GetComponentsInChildren<Recorder>().size(), 1u);
    EXPECT_EQ(root1->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(scene.FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(GameObject::Find("b"), nullptr) << "Find sees active objects only";
    c->tag = "Ground";
    EXPECT_EQ(GameObject::FindWithTag("Ground"), c);

    // Several types in one walk: each list as its own search gives it.
    auto* lamp = root2->AddComponent<Light>();
    auto* deepLamp = deep->AddComponent<Light>();
    root2->AddComponent<Recorder>();
    std::vector<Recorder*> recorders;
    std::vector<Light*> lights;
    std::vector<Behaviour*> behaviours;
    // One component can land in several lists: rc goes into both recorders and behaviours. The
    // three behaviours are rc, lamp and the Recorder on root2, because a Light is a Behaviour too.
    scene.FindObjectsOfTypes(recorders, lights, behaviours);
    EXPECT_EQ(recorders, scene.FindObjectsOfType<Recorder>());
    EXPECT_EQ(lights, (std::vector<Light*>{lamp})) << "the lamp under the inactive object is left out";
    EXPECT_EQ(behaviours, scene.FindObjectsOfType<Behaviour>());
    EXPECT_EQ(behaviours.size(), 3u);
    a->SetActive(true);
    Object::DestroyImmediate(rc);
    lights.clear();
    recorders.clear();
    scene.FindObjectsOfTypes(lights, recorders);
    // deepLamp was added last but comes first, since results follow the hierarchy and root1
    // precedes root2.
    EXPECT_EQ(lights, (std::vector<Light*>{deepLamp, lamp}));
    EXPECT_EQ(recorders, scene.FindObjectsOfType<Recorder>());

    root2->transform()->SetAsFirstSibling();
    EXPECT_EQ(scene.GetRootGameObjects().front(), root2);
}

TEST_F(SceneTest, ReparentingKeepsWorldPoseAndActivation) {
    GameObject* p = GameObject::Create("p");
    p->transform()->SetPosition(Vector3(1, 2, 3));
    p->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    p->transform()->SetLocalScale(Vector3(2, 2, 2));
    GameObject* c = GameObject::Create("c");
    c->transform()->SetPosition(Vector3(5, 0, 0));
    // Passing true keeps the world position, so the local one is recomputed. From the parent at
    // (1, 2, 3) the offset is (4, -2, -3); turning it back by 90 degrees and halving for the scale
    // gives the local position (1.5, -1, 2).
    c->transform()->SetParent(p->transform(), true);
    EXPECT_EQ(c->transform()->position(), Vector3(5, 0, 0));
    EXPECT_EQ(p->transform()->TransformPoint(c->transform()->localPosition()), Vector3(5, 0, 0));
    // Rotating the parent carries the child: forward of the parent is +X after 90 degrees about up.
    p->transform()->SetRotation(Quaternion::identity());
    // The local position stays as it was, so the child moves in the world: (1, 2, 3) plus twice
    // (1.5, -1, 2) is (4, 0, 7).
    EXPECT_EQ(c->transform()->position(), p->transform()->TransformPoint(c->transform()->localPosition()));

    p->SetActive(false);
    GameObject* loose = GameObject::Create("loose");
    loose->AddComponent<Recorder>();
    Take();
    // Moving under an inactive parent counts as a deactivation, so OnDisable fires during
    // SetParent. The object also leaves the list of roots.
    loose->transform()->SetParent(p->transform());
    EXPECT_FALSE(loose->activeInHierarchy());
    EXPECT_EQ(Take(), (std::vector<std::string>{"loose.OnDisable"}));
    EXPECT_EQ(scene.GetRootGameObjects(), (std::vector<GameObject*>{p}));
}

TEST_F(SceneTest, RoutineIsDroppedWhenItsObjectIsDeactivated) {
    GameObject* a = GameObject::Create("a");
    auto* r = a->AddComponent<Recorder>();
    int calls = 0;
    r->StartRoutine(0.3f, [&] { ++calls; });
    Frames(3);  // 0.1 s
    a->SetActive(false);
    a->SetActive(true);
    // A full second passes, far more than the 0.2 s that remained. A count of zero shows the
    // routine was dropped, not paused until reactivation.
    Frames(30);
    EXPECT_EQ(calls, 0);

    // Undisturbed, a 0.3 s routine at 30 frames per second fires on the ninth frame.
    r->StartRoutine(0.3f, [&] { ++calls; });
    Frames(8);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Frames(30);
    EXPECT_EQ(calls, 1);

    r->StartRoutine(0.1f, [&] { ++calls; });
    r->StopAllRoutines();
    Frames(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneTest, RoutinesFollowScaledTime) {
    GameObject* a = GameObject::Create("a");
    auto* r = a->AddComponent<Recorder>();
    int calls = 0;
    r->StartRoutine(0.1f, [&] { ++calls; });
    // A scale of zero makes each frame's game time zero, so 30 frames bring the routine no closer.
    // Once the scale is back at 1, three frames supply its 0.1 s.
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    Take();
    Time::SetTimeScale(1);
    Frames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneTest, NamedCallsRunWhileInactiveAndStopOnDestroy) {
    GameObject* a = GameObject::Create("a");
    auto* r = a->AddComponent<Recorder>();
    r->Invoke("Ping", 0.2f);
    // The second argument is the wait before the first call and the third the gap between calls.
    // Both kinds share the name Ping, so one CancelInvoke ends them together.
    r->InvokeRepeating("Ping", 0.5f, 0.5f);
    EXPECT_TRUE(r->IsInvoking("Ping"));
    // Unlike routines, named calls keep counting while the object is inactive, which is what the
    // next two expectations show.
    a->SetActive(false);
    Take();
    Frames(6);  // 0.2 s
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Ping"}));
    Frames(24);  // to 1.0 s: repeats at 0.5 and 1.0
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Ping", "a.Ping"}));
    r->CancelInvoke("Ping");
    EXPECT_FALSE(r->IsInvoking());
    Frames(30);
    EXPECT_TRUE(Take().empty());

    r->InvokeRepeating("Ping", 0.1f, 0.1f);
    Object::DestroyImmediate(a);
    Take();
    Frames(10);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneTest, FixedStepsFollowScaledTimeAndAreCapped) {
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Recorder>();
    int physicsSteps = 0;
    loop.AddHook(FramePhase::PhysicsStep, [&](float dt) {
        // Each step gets the fixed length, whatever the length of the frame that caused it.
        EXPECT_FLOAT_EQ(dt, 0.02f);
        ++physicsSteps;
    });
    Frames(3);  // 0.1 s of game time: five 0.02 s steps
    EXPECT_EQ(physicsSteps, 5);
    Time::SetTimeScale(0);
    Frames(10);
    EXPECT_EQ(physicsSteps, 5);
    Time::SetTimeScale(1);
    physicsSteps = 0;
    // Ten seconds would be 500 steps of 0.02 s; the frame stops at the cap.
    loop.Frame(10.0f);  // a long stall does not replay ten seconds of physics
    EXPECT_EQ(physicsSteps, FrameLoop::MAX_FIXED_STEPS);
}

TEST_F(SceneTest, QuitSendsQuitThenDestroysEverything) {
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Recorder>();
    GameObject* b = GameObject::Create("b");
    b->AddComponent<Recorder>();
    b->SetActive(false);
    Take();
    scene.Quit();
    auto log = Take();
    // b has no OnDisable here because it was already disabled by SetActive(false), and that call
    // went with the discarded Take. It had woken, so it still gets OnDestroy.
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy", "b.OnDestroy"}));
    EXPECT_TRUE(scene.GetRootGameObjects().empty());
}

}  // namespace platform

namespace platform {

TEST_F(SceneTest, AFrameRunsItsPhasesInOrder) {
    GameObject* a = GameObject::Create("a");
    auto* r = a->AddComponent<Recorder>();
    Frames(1);  // Start is behind us
    Take();
    // Builds a hook that ignores its time argument and logs a fixed word. The pointer is captured
    // by value and refers to a string literal, so it stays valid after note returns.
    auto note = [](const char* what) { return [what](float) { Recorder::Log().push_back(what); }; };
    loop.AddHook(FramePhase::Input, note("input"));
    loop.AddHook(FramePhase::PhysicsStep, note("physics"));
    loop.AddHook(FramePhase::Tweens, note("tweens"));
    loop.AddHook(FramePhase::Render, note("render"));
    // A delay of zero does not run the routine at once: it waits for its place in the frame, after
    // Update and before the tweens.
    r->StartRoutine(0.0f, [] { Recorder::Log().push_back("routine"); });
    Ref<GameObject> doomed = GameObject::Create("doomed");
    Object::Destroy(doomed.get());
    // Hooks of one phase run in the order they were added, so this logs after "render". It finds
    // the object gone, which places the end-of-frame destroys before Render.
    loop.AddHook(FramePhase::Render, [&](float) { Recorder::Log().push_back(doomed ? "alive" : "destroyed"); });
    // The first frame left 0.0133 s over, and 0.02 more makes 0.0333 s: enough for exactly one
    // fixed step, so FixedUpdate and physics appear once each.
    Frames(1, 0.02f);
    EXPECT_EQ(Take(),
        (std::vector<std::string>{
            "input", "a.FixedUpdate", "physics", "a.Update", "routine", "tweens", "a.LateUpdate", "render", "destroyed"}));
}

}  // namespace platform
