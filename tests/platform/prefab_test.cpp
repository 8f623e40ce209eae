// Templates from files, Instantiate with remapped references, the resources loader, the dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "TempResourcesTest.h"
#include "platform/debug/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/GltfWriter.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/time/Time.h"

namespace platform {

// List element of Part::tiers. ReflectStruct names the keys, so {"label": "high", "health": 90} in
// a template fills one Tier, and a wrong type is reported under the item's index and the key.
struct Tier {
    std::string label;
    int health = 0;
    static void ReflectStruct(StructBuilder<Tier>& b) { b.Field("label", &Tier::label).Field("health", &Tier::health); }
};

// The numbers are not consecutive: a template stores 9 for Wheel, so reading it as the position in
// the list would not give the right value.
enum class Kind { Body = 0, Door = 1, Wheel = 9 };

// Carries one field of each sort the tests need: plain values, an enum, vector, colour and
// rotation, references to an object and to a component, and lists of references, structs and
// numbers.
class Part : public Behaviour {
    WY_COMPONENT(Part, Behaviour)
public:
    // The strings are the JSON keys and also appear in error messages such as field "count"
    // (integer), so renaming one breaks both the templates and the expected texts. A key that is
    // not listed, such as "cuont", is refused. awakeSeenCount is not listed, so a template cannot
    // set it.
    static void Reflect(TypeBuilder<Part>& t) {
        t.Field("count", &Part::count)
            .Field("speed", &Part::speed)
            .Field("label", &Part::label)
            .Field("solid", &Part::solid)
            .Field("kind", &Part::kind)
            .Field("offset", &Part::offset)
            .Field("tint", &Part::tint)
            .Field("turn", &Part::turn)
            .Field("target", &Part::target)
            .Field("sibling", &Part::sibling)
            .Field("others", &Part::others)
            .Field("tiers", &Part::tiers)
            .Field("weights", &Part::weights);
    }
    int count = 0;
    float speed = 0;
    std::string label;
    bool solid = false;
    Kind kind = Kind::Body;
    Vector3 offset;
    Color tint;
    Quaternion turn = Quaternion::identity();
    // Written in a template as a path from the template's root, whichever object holds the
    // component: "." on Body means Car, not Body. A leading "@" names another template instead.
    Ref<GameObject> target;
    // The path names an object, and the reference then goes to the Part on it. An object without a
    // Part is an error, not an empty reference.
    Ref<Part> sibling;
    std::vector<Ref<GameObject>> others;
    std::vector<Tier> tiers;
    std::vector<float> weights;
    // Stays at -1 until Awake runs. Zero would not do as the mark, because it is also the default
    // of count.
    int awakeSeenCount = -1;
    void Awake() override { awakeSeenCount = count; }  // fields are set before Awake
};
WY_REGISTER(Part)

namespace {
// Body's target "." and the null in others are both deliberate cases: the first shows that paths
// start at the root, the second that an empty reference keeps its place in the list. Door is
// inactive and scaled so that both settings can be followed into a copy.
const char* CAR = R"({
  "name": "Car", "tag": "Car", "layer": 13,
  "components": [{"type": "Part", "count": 3, "speed": 1.5, "label": "car", "solid": true, "kind": 9,
                  "offset": [1, 2, 3], "tint": "#FF8000", "turn": [0, 90, 0],
                  "target": "Body/Door", "sibling": "Body", "others": [".", "Body/Door", null],
                  "tiers": [{"label": "low", "health": 10}, {"label": "high", "health": 90}],
                  "weights": [0.25, 0.75]}],
  "children": [
    {"name": "Body", "position": [0, 1, 0], "components": [{"type": "Part", "count": 7, "target": "."}],
     "children": [{"name": "Door", "active": false, "scale": [2, 2, 2]}]}
  ]
})";
}  // namespace

// The tests take the temporary folder dir, the scene and Write from the base class. Paths given to
// Write are relative to the folder that Resources loads from.
class PrefabTest : public TempResourcesTest {
protected:
    PrefabTest() : TempResourcesTest("prefab") {}
};

// FromText is given the JSON directly, and no Car.prefab.json is written: the name serves as the
// label for messages.
TEST_F(PrefabTest, TemplateLoadsEveryFieldKindAndStaysInert) {
    std::string error;
    auto prefab = Prefab::FromText(CAR, "Car.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    GameObject* root = prefab->root();
    EXPECT_EQ(root->tag, "Car");
    EXPECT_EQ(root->layer, 13);
    auto* p = root->GetComponent<Part>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->awakeSeenCount, -1) << "nothing wakes in a template";
    EXPECT_EQ(p->count, 3);
    EXPECT_FLOAT_EQ(p->speed, 1.5f);
    EXPECT_EQ(p->label, "car");
    EXPECT_TRUE(p->solid);
    EXPECT_EQ(p->kind, Kind::Wheel);
    EXPECT_EQ(p->offset, Vector3(1, 2, 3));
    // The hex pairs are divided by 255: FF gives 1, 80 is 128 and gives about 0.502, and 00 gives
    // 0. Without a fourth pair alpha is 1.
    EXPECT_EQ(p->tint, Color(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    // "turn" was [0, 90, 0], so three numbers are read as angles in degrees, and 90 in the second
    // place turns forward onto right.
    EXPECT_EQ(p->turn * Vector3::forward(), Vector3::right());
    GameObject* door = root->transform()->Find("Body/Door")->gameObject();
    EXPECT_EQ(p->target.get(), door);
    EXPECT_EQ(p->sibling.get(), root->transform()->Find("Body")->gameObject()->GetComponent<Part>());
    ASSERT_EQ(p->others.size(), 3u);
    EXPECT_EQ(p->others[0].get(), root);
    EXPECT_EQ(p->others[1].get(), door);
    EXPECT_FALSE(p->others[2]);
    ASSERT_EQ(p->tiers.size(), 2u);
    EXPECT_EQ(p->tiers[1].label, "high");
    EXPECT_EQ(p->tiers[1].health, 90);
    EXPECT_EQ(p->weights, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_FALSE(door->activeSelf());
    EXPECT_EQ(door->transform()->localScale(), Vector3(2, 2, 2));
}

// The number cases sit just past a limit. 1e400 overflows a double, so the parser itself refuses
// it, while 1e39 parses but is above the largest float, about 3.4e38. 4294967296 is 2^32 and would
// be cut to 0 in a 32-bit integer; 4294967297 would become 1, which is a valid layer, so the range
// must be checked before the value is narrowed.
TEST_F(PrefabTest, BrokenTemplatesNameTheFileObjectAndField) {
    struct Case {
        const char* text;
        // A piece of the message to look for, or "" when the template must load. The "sibling":
        // "." case loads because the root itself has a Part.
        const char* expected;
    } cases[] = {
        {R"({"name": "A", "components": [{"type": "Nope"}]})",
            "t.prefab.json: object \"A\": component Nope: unknown component type"},
        {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Part", "count": "three"}]}]})",
            "t.prefab.json: object \"A/B\": component Part: field \"count\" (integer): expected an integer"},
        {R"({"name": "A", "components": [{"type": "Part", "cuont": 3}]})", "component Part: unknown field \"cuont\""},
        {R"({"name": "A", "components": [{"type": "Part", "target": "Missing/Child"}]})",
            "field \"target\" (reference to GameObject): no object at \"Missing/Child\""},
        {R"({"name": "A", "components": [{"type": "Part", "sibling": "."}], "children": []})", ""},
        {R"({"name": "A", "children": [{"name": "B"}], "components": [{"type": "Part", "sibling": "B"}]})",
            "object \"B\" has no Part"},
        {R"({"name": "A", "components": [{"type": "Part", "offset": [1, 2]}]})", "expected an array of 3 numbers"},
        {R"({"name": "A", "components": [{"type": "Part", "tiers": [{"label": 5}]}]})",
            "item 0: field \"label\": expected a string"},
        {R"({"name": "A", "layer": 40})", "\"layer\" must be an integer from 0 to 31"},
        {R"({"name": "A", "colour": 1})", "unknown key \"colour\""},
        {R"({"name": "A", "components": [{"type": "Transform"}]})", "cannot be added from a file"},
        {R"({"name": "A", "children": [{"name": "B", "prefab": "Nowhere/X"}]})", "template \"Nowhere/X\""},
        // A mesh is read only when a copy needs it, but a missing file is refused at once.
        {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "MeshFilter", "mesh": "Nowhere/M"}]}]})",
            "object \"A/B\": component MeshFilter: field \"mesh\" (asset path): cannot load \"Nowhere/M\": no file for"},
        {R"({"name": "A", "components": [{"type": "MeshFilter", "mesh": 5}]})",
            "field \"mesh\" (asset path): expected a resource path or null"},
        {R"({"name": "A", "components": [{"type": "MeshFilter", "mesh": null}]})", ""},
        {R"({"name": "A",)", "not valid JSON"},
        // Numbers no type can hold, and numbers that would be cut to fit.
        {R"({"name": "A", "position": [1e400, 0, 0]})",
            "not valid JSON ([json.exception.out_of_range.406] number overflow parsing '1e400')"},
        {R"({"name": "A", "position": [1e39, 0, 0]})", "object \"A\": \"position\": item 0: 1e+39 is out of range"},
        {R"({"name": "A", "components": [{"type": "Part", "count": 4294967296}]})",
            "field \"count\" (integer): 4294967296 is out of range for this integer"},
        {R"({"name": "A", "components": [{"type": "Part", "count": 18446744073709551615}]})", "is out of range for this integer"},
        {R"({"name": "A", "components": [{"type": "Part", "kind": 9223372036854775807}]})", "field \"kind\""},
        {R"({"name": "A", "components": [{"type": "Part", "speed": -1e300}]})",
            "field \"speed\" (number): -1e+300 is out of range"},
        {R"({"name": "A", "components": [{"type": "Part", "tint": [1, 1e39, 0]}]})", "field \"tint\""},
        {R"({"name": "A", "components": [{"type": "Part", "weights": [0, 3.5e38]}]})",
            "field \"weights\" (list of number): item 1"},
        {R"({"name": "A", "layer": 4294967297})", "\"layer\" must be an integer from 0 to 31"},
        {R"({"name": "A", "layer": 18446744073709551615})", "\"layer\" must be an integer from 0 to 31"},
        // Names that are not strings.
        {R"({"name": 5})", "the root: \"name\" must be a string, not 5"},
        {R"({"name": null})", "the root: \"name\" must be a string, not null"},
        {R"({"name": "A", "children": [{"name": ["B"]}]})", "a child of \"A\": \"name\" must be a string, not an array of 1"},
    };
    // The error string is new on each pass, so a message left by an earlier case cannot satisfy a
    // later one.
    for (const Case& c : cases) {
        std::string error;
        auto prefab = Prefab::FromText(c.text, "t.prefab.json", error);
        // Must be tested before the search below, since find("") succeeds on every string.
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(prefab) << c.text << " -> " << error;
            continue;
        }
        EXPECT_FALSE(prefab) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
        // rfind with start position 0 can match only at the beginning, so this checks the prefix.
        EXPECT_EQ(error.rfind("t.prefab.json", 0), 0u) << "the file leads: " << error;
    }
}

TEST_F(PrefabTest, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
    std::string error;
    auto prefab = Prefab::FromText(CAR, "Car.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    GameObject* outside = GameObject::Create("outside");
    // Fills the slot that was null in the template with an object outside the tree to be copied.
    // This gives others one reference of each sort: the root, an inner object and an outer one.
    prefab->root()->GetComponent<Part>()->others[2] = outside;

    GameObject* holder = GameObject::Create("holder");
    // The offset tells the two ways of parenting apart. Body is at (0, 1, 0) in the template, so a
    // kept local pose puts it at (10, 1, 0), while a kept world pose would leave it where it was.
    holder->transform()->SetPosition(Vector3(10, 0, 0));
    GameObject* copy = Object::Instantiate(prefab->root(), holder->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Car(Clone)");
    EXPECT_EQ(copy->transform()->parent(), holder->transform());
    auto* p = copy->GetComponent<Part>();
    // Had Awake run before the fields were copied, it would have seen the default count of 0.
    EXPECT_EQ(p->awakeSeenCount, 3) << "Awake runs once every field is copied";
    GameObject* door = copy->transform()->Find("Body/Door")->gameObject();
    EXPECT_EQ(p->target.get(), door) << "inner references point at the copies";
    EXPECT_EQ(p->sibling.get(), copy->transform()->Find("Body")->gameObject()->GetComponent<Part>());
    EXPECT_EQ(p->others[0].get(), copy);
    EXPECT_EQ(p->others[2].get(), outside) << "outer references stay";
    // Body's "." was resolved to the template's root at load, so in the copy it has to lead to the
    // new root and not to Body.
    EXPECT_EQ(copy->transform()->Find("Body")->gameObject()->GetComponent<Part>()->target.get(), copy);
    EXPECT_EQ(p->tiers[0].label, "low");
    EXPECT_FALSE(door->activeSelf());
    EXPECT_EQ(copy->transform()->Find("Body")->position(), Vector3(10, 1, 0)) << "local pose kept under the parent";

    // The copy is independent of the template.
    p->count = 99;
    EXPECT_EQ(prefab->root()->GetComponent<Part>()->count, 3);
    // Copying a live copy works the same way.
    GameObject* second = Object::Instantiate(copy, nullptr);
    // 99 was set on the live copy while the template still holds 3, so the values come from the
    // object passed in, not from the template it was made from.
    EXPECT_EQ(second->GetComponent<Part>()->count, 99);
    EXPECT_EQ(second->GetComponent<Part>()->target.get(), second->transform()->Find("Body/Door")->gameObject());
}

namespace {
// A car whose meshes are files: one good mesh used three times (once by a nested template), one
// file that is no model.
void WriteMeshFiles(const std::filesystem::path& dir) {
    std::string error;
    // Has to come first, since an ofstream does not create missing folders.
    std::filesystem::create_directories(dir / "Meshes");
    EXPECT_TRUE(GltfWriter::WriteFile(*PrimitiveMeshes::Cube(), (dir / "Meshes/Box.glb").string(), error)) << error;
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load looks for it.
    std::ofstream(dir / "Meshes/Bent.glb") << "not a model";
}
// The mesh paths have no extension: "Meshes/Box" finds Box.glb. Car's filter and collider share
// one file, so the test can check that different components get the same mesh object.
const char* MESHED_CAR = R"({"name": "Car",
  "components": [{"type": "MeshFilter", "mesh": "Meshes/Box"}, {"type": "MeshRenderer"},
                 {"type": "MeshCollider", "sharedMesh": "Meshes/Box"}],
  "children": [{"name": "Door", "components": [{"type": "MeshFilter", "mesh": "Meshes/Bent"}, {"type": "MeshRenderer"}]},
               {"name": "Wheel", "prefab": "Parts/Wheel"}]})";
// Written to Parts/Wheel.prefab.json, which is where the "prefab" key of the car's Wheel child
// leads.
const char* MESHED_WHEEL = R"({"name": "Wheel", "components": [{"type": "MeshFilter", "mesh": "Meshes/Box"}]})";

// Counts by path prefix, so cached meshes that do not come from the test's Meshes folder are left
// out.
size_t LoadedMeshFiles() {
    size_t n = 0;
    for (const auto& mesh : Resources::CachedOfType<Mesh>()) n += mesh->resourcePath.starts_with("Meshes/") ? 1 : 0;
    return n;
}

// An empty child means the object itself. Otherwise the path must exist, because the result of
// Find is used without a check. The returned pointer shares ownership, so a caller that stored it
// would keep the mesh in use.
std::shared_ptr<Mesh> MeshOf(GameObject* o, const std::string& child = "") {
    if (!child.empty()) o = o->transform()->Find(child)->gameObject();
    return o->GetComponent<MeshFilter>()->sharedMesh;
}
}  // namespace

// The order of the steps matters: the checks on errors count from the start of the test, and the
// template must stay without meshes until LoadDeferredAssets fills it near the end.
TEST_F(PrefabTest, TemplatesKeepMeshPathsAndLiveCopiesLoadThemOnce) {
    WriteMeshFiles(dir);
    Write("Cars/Car.prefab.json", MESHED_CAR);
    Write("Parts/Wheel.prefab.json", MESHED_WHEEL);
    std::vector<std::string> errors;
    // Keeps errors only, so that messages of other levels do not disturb the exact counts below.
    int listener = Debug::AddListener([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    std::string why;
    auto car = Resources::Load<Prefab>("Cars/Car", &why);
    ASSERT_TRUE(car) << why;
    GameObject* root = car->root();
    EXPECT_FALSE(MeshOf(root)) << "the template holds the path, not the mesh";
    EXPECT_FALSE(root->GetComponent<MeshCollider>()->sharedMesh);
    EXPECT_FALSE(MeshOf(root, "Wheel")) << "a template inside a template keeps the path too";
    EXPECT_EQ(LoadedMeshFiles(), 0u) << "loading templates reads no mesh";
    EXPECT_EQ(SceneBuilder::Dump(root)["components"][0]["mesh"], "Meshes/Box") << "the dump shows the path";

    // Two copies are needed to show both that the mesh is shared and that the broken file is
    // reported once, not once per copy.
    GameObject* first = Object::Instantiate(root, nullptr);
    GameObject* second = Object::Instantiate(root, nullptr);
    ASSERT_TRUE(MeshOf(first));
    // The file gives a mesh object of its own, so it is compared with the cube by vertex count
    // rather than by pointer.
    EXPECT_EQ(MeshOf(first)->vertexCount(), PrimitiveMeshes::Cube()->vertexCount());
    EXPECT_EQ(MeshOf(second), MeshOf(first)) << "copies share the cached mesh";
    EXPECT_EQ(first->GetComponent<MeshCollider>()->sharedMesh, MeshOf(first));
    EXPECT_EQ(MeshOf(first, "Wheel"), MeshOf(first)) << "the nested template's copy loads its mesh as well";
    EXPECT_FALSE(MeshOf(root)) << "instantiating leaves the template as it was";

    // The broken file: the door has no mesh, nothing stops, and it is said once for all copies.
    EXPECT_FALSE(MeshOf(first, "Door"));
    EXPECT_FALSE(MeshOf(second, "Door"));
    // Two copies have each tried Bent.glb by now, yet there is one message. It names the field by
    // its place in the template, "Car/Door", not by the name of a copy.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Car.prefab.json: object \"Car/Door\": component MeshFilter: field \"mesh\" (asset path): cannot "
                             "load \"Meshes/Bent\""),
        std::string::npos)
        << errors[0];

    // A reader that takes the template's own mesh gets none, and is told so, once.
    EXPECT_EQ(root->GetComponent<MeshRenderer>()->drawnMesh(), nullptr);
    EXPECT_EQ(root->GetComponent<MeshRenderer>()->drawnMesh(), nullptr);
    // One error is from the broken door and one from the first drawnMesh call; the second call
    // adds none.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("Car.prefab.json: object \"Car\": component MeshFilter: field \"mesh\""), std::string::npos);
    EXPECT_NE(errors[1].find("\"Meshes/Box\""), std::string::npos) << errors[1];
    Debug::RemoveListener(listener);

    // Meshes nobody uses any more go with the other unused assets, and come back when needed.
    Object::DestroyImmediate(first);
    Object::DestroyImmediate(second);
    scene.EndOfFrame();
    // The template is still alive here, but it holds paths and no mesh, so it does not keep Box in
    // the cache once both copies are gone.
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(LoadedMeshFiles(), 0u);
    GameObject* third = Object::Instantiate(root, nullptr);
    EXPECT_TRUE(MeshOf(third));

    // Loading a template's assets on purpose (the content check): every field read, failures listed.
    std::vector<std::string> problems = car->LoadDeferredAssets();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("object \"Car/Door\": component MeshFilter: field \"mesh\""), std::string::npos) << problems[0];
    // The third copy is still alive and holds Box, so the template gets that same object from the
    // cache.
    EXPECT_EQ(MeshOf(root), MeshOf(third)) << "the template now holds the cached mesh";
    EXPECT_TRUE(MeshOf(root, "Wheel"));
    // The door's failure is not listed a second time. An empty list therefore means that nothing
    // is waiting, not that every mesh was loaded.
    EXPECT_TRUE(car->LoadDeferredAssets().empty()) << "nothing is left for later";
}

TEST_F(PrefabTest, ResourcesLoadByPathSeriesAndFolder) {
    Write("Vehicules/Cars/Car0.prefab.json", R"({"name": "Car0"})");
    // "count" is an integer field, so the string makes this one entry fail while its neighbours
    // load.
    Write("Vehicules/Cars/Car1.prefab.json", R"({"name": "Car1", "components": [{"type": "Part", "count": "x"}]})");
    Write("Vehicules/Cars/Car2.prefab.json", R"({"name": "Car2"})");
    Write("Vehicules/Cars/Car4.prefab.json", R"({"name": "Car4"})");
    Write("UI-characters/bob.prefab.json", R"({"name": "bob"})");
    Write("UI-characters/ann.prefab.json", R"({"name": "ann"})");
    Write("UI-characters/notes.txt", "not a template");
    // Uses another template in two ways: "prefab" places a copy as a child, with its own position,
    // while "@" in a field refers to the template without adding an object.
    Write("Scenes/Level.prefab.json",
        R"({"name": "L", "children": [{"name": "Car", "prefab": "Vehicules/Cars/Car0", "position": [0, 0, 3]}],
                                          "components": [{"type": "Part", "target": "@Vehicules/Cars/Car2"}]})");

    std::vector<std::string> errors;
    auto cars = Resources::LoadSeries<Prefab>("Vehicules/Cars/Car", &errors);
    // Car0, Car1 and Car2 are found and Car3 is missing, so Car4 is not reached. The broken Car1
    // counts towards the three as an empty pointer, which keeps cars[2] equal to Car2.
    ASSERT_EQ(cars.size(), 3u) << "the series stops at the first gap";
    EXPECT_EQ(cars[0]->root()->name, "Car0");
    EXPECT_FALSE(cars[1]) << "a broken entry keeps its index";
    EXPECT_EQ(cars[2]->root()->name, "Car2");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Car1.prefab.json"), std::string::npos) << errors[0];

    auto folder = Resources::LoadFolder<Prefab>("UI-characters");
    // notes.txt is passed over because it is not a template. The keys are file names without the
    // extension and come sorted, so ann leads although bob was written first.
    ASSERT_EQ(folder.size(), 2u);
    EXPECT_EQ(folder.begin()->first, "ann");

    EXPECT_EQ(Resources::Load<Prefab>("Vehicules/Cars/Car0"), cars[0]) << "cached";
    std::string why;
    EXPECT_FALSE(Resources::Load<Prefab>("../outside", &why)) << "paths never leave the resources folder";
    EXPECT_FALSE(Resources::Load<Prefab>("/etc/passwd", &why));

    auto level = Resources::Load<Prefab>("Scenes/Level", &why);
    ASSERT_TRUE(level) << why;
    EXPECT_EQ(level->root()->transform()->Find("Car")->localPosition(), Vector3(0, 0, 3));
    // The reference leads to the root of the cached template itself, the same object the series
    // returned, and not to a copy.
    EXPECT_EQ(level->root()->GetComponent<Part>()->target.get(), cars[2]->root());

    // Gives up the test's own hold on the templates. The level stays in scope, and its Part still
    // refers to Car2.
    cars.clear();
    folder.clear();
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(Resources::Load<Prefab>("Vehicules/Cars/Car2", &why)) << "a template referred to by an object stays";
}

TEST_F(PrefabTest, SceneFileResolvesPathsFromRootsAndWakesAfterEverythingExists) {
    // The two roots refer to each other: Game needs Ads, which comes later in the file, and Ads
    // needs Game. References can thus be resolved only after all objects exist. Paths in a scene
    // start with the name of a root, "Kit/Ads", unlike those in a template.
    nlohmann::json description = nlohmann::json::parse(R"({"roots": [
        {"name": "Game", "components": [{"type": "Part", "target": "Kit/Ads", "count": 1}]},
        {"name": "Kit", "children": [{"name": "Ads", "components": [{"type": "Part", "sibling": "Game"}]}]}
    ]})");
    std::string error;
    ASSERT_TRUE(SceneBuilder::BuildScene(scene, description, "main.scene.json", error)) << error;
    ASSERT_EQ(scene.GetRootGameObjects().size(), 2u);
    auto* game = scene.GetRootGameObjects()[0]->GetComponent<Part>();
    EXPECT_EQ(game->target->name, "Ads");
    // Scene objects do wake, unlike those of a template, and Awake already sees the count of 1
    // from the file.
    EXPECT_EQ(game->awakeSeenCount, 1);

    nlohmann::json broken =
        nlohmann::json::parse(R"({"roots": [{"name": "X", "components": [{"type": "Part", "target": "Y/Z"}]}]})");
    ASSERT_FALSE(SceneBuilder::BuildScene(scene, broken, "main.scene.json", error));
    EXPECT_NE(error.find("no root object called \"Y\""), std::string::npos) << error;
    // The two roots are those of the first build. If X had stayed there would be three, and if the
    // failure had cleared the scene there would be none.
    EXPECT_EQ(scene.GetRootGameObjects().size(), 2u) << "a failed load leaves nothing behind";
}

TEST_F(PrefabTest, DumpUsesTheSameFieldTable) {
    std::string error;
    auto prefab = Prefab::FromText(CAR, "Car.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    nlohmann::json dump = SceneBuilder::Dump(prefab->root());
    EXPECT_EQ(dump["components"][0]["type"], "Part");
    EXPECT_EQ(dump["components"][0]["count"], 3);
    // The reference is turned back into a path from the root, the same form the template used.
    EXPECT_EQ(dump["components"][0]["target"], "Body/Door");
    EXPECT_EQ(dump["components"][0]["tiers"][1]["health"], 90);
    // A dump loads back into the same thing.
    auto again = Prefab::FromText(dump.dump(), "dump", error);
    ASSERT_TRUE(again) << error;
    // Compares the two dumps and not the objects, so it covers just what a dump writes out.
    EXPECT_EQ(SceneBuilder::Dump(again->root()), dump);
}

}  // namespace platform

namespace platform {
namespace {
// `levels` objects, each the only child of the one before.
std::string ChildrenChain(int levels) {
    // Each step opens an object and an array, so the JSON nests twice as deep as the objects: 200
    // steps and the leaf make 401 levels, under the limit of 512, while 100000 steps make 200001.
    // The loops build the text without recursion.
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}
// A field value nested `levels` deep.
std::string DeepValue(int levels) {
    // DeepValue(3) gives [[[]]]. The outer bracket is the list itself and its item 0 is [[]],
    // which is why the expected message speaks of item 0 and not of depth.
    return R"({"name": "A", "components": [{"type": "Part", "weights": )" + std::string(levels, '[') + std::string(levels, ']') +
        "}]}";
}
}  // namespace

// Covers depth by child objects and depth inside one field value, then the same chain through the
// scene file loader. The 200-deep case makes sure that ordinary deep trees are not refused along
// with the rest.
TEST_F(PrefabTest, HostileNestingIsRefusedWithoutExhaustingTheStack) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;  // "" when it loads
    } cases[] = {
        {"children 100000 deep", ChildrenChain(100000), "t.prefab.json: not valid JSON (nested deeper than 512 levels"},
        {"a value 100000 deep", DeepValue(100000), "t.prefab.json: not valid JSON (nested deeper than 512 levels"},
        {"children 200 deep", ChildrenChain(200), ""},
        {"a value 3 deep", DeepValue(3), "field \"weights\" (list of number): item 0: expected a number"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto prefab = Prefab::FromText(c.text, "t.prefab.json", error);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(prefab) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(prefab) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        // The refused texts are hundreds of thousands of characters long, so quoting even a part
        // of the value would soon pass this bound.
        EXPECT_LT(error.size(), 300u) << c.name << ": the message must not carry the value";
    }
    Write("deep.scene.json", R"({"roots": [)" + ChildrenChain(100000) + "]}");
    std::string error;
    EXPECT_FALSE(SceneBuilder::LoadSceneFile(scene, (dir / "deep.scene.json").string(), error));
    EXPECT_NE(error.find("deep.scene.json: not valid JSON (nested deeper"), std::string::npos) << error;
}

// A loop may run through "prefab" children, directly or by way of a second file, or through an "@"
// reference in a field. Loop/Fine uses Leaf twice side by side and must load, so what counts is a
// template met again while it is still being loaded, not one that was merely seen before.
TEST_F(PrefabTest, TemplatesThatContainThemselvesAreRefusedNamingTheChain) {
    Write("Loop/Self.prefab.json", R"({"name": "Self", "children": [{"prefab": "Loop/Self"}]})");
    Write("Loop/A.prefab.json", R"({"name": "A", "children": [{"prefab": "Loop/B"}]})");
    Write("Loop/B.prefab.json", R"({"name": "B", "children": [{"prefab": "Loop/A"}]})");
    Write("Loop/Field.prefab.json", R"({"name": "F", "components": [{"type": "Part", "target": "@Loop/Field"}]})");
    Write("Loop/Fine.prefab.json", R"({"name": "Fine", "children": [{"prefab": "Loop/Leaf"}, {"prefab": "Loop/Leaf"}]})");
    Write("Loop/Leaf.prefab.json", R"({"name": "Leaf"})");
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"Loop/Self", "Self.prefab.json: the template contains itself ("},
        {"Loop/A", "A.prefab.json: the template contains itself ("},
        {"Loop/Field", "Field.prefab.json: the template contains itself ("},
        {"Loop/Fine", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        auto prefab = Resources::Load<Prefab>(c.path, &error);
        if (std::string(c.expected).empty()) {
            ASSERT_TRUE(prefab) << c.path << ": " << error;
            // Both uses of Leaf have to appear as separate children.
            EXPECT_EQ(prefab->root()->transform()->childCount(), 2);
            continue;
        }
        EXPECT_FALSE(prefab) << c.path;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.path << ": " << error;
    }
    std::string error;
    // Loads the failed template again, which shows that a failure is reported anew on a later
    // request. The message must give the whole way round, from A to B and back to A.
    Resources::Load<Prefab>("Loop/A", &error);
    EXPECT_NE(error.find("Loop/A.prefab.json -> " + (dir / "Loop/B.prefab.json").string() + " -> " +
                  (dir / "Loop/A.prefab.json").string()),
        std::string::npos)
        << error;
}

}  // namespace platform
