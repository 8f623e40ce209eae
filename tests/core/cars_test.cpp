// The car templates and their generated meshes, as the game loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "destruction/CustomCarValue.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/DestructibleWheel.h"
#include "platform/debug/Log.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace Tavrin {
using namespace platform;
namespace fs = std::filesystem;

namespace {

// Breadth-first walk in which the vector is both result and queue. The root comes first and each
// parent comes before its children. The loop goes by index and rereads size() because push_back
// may move the storage, which would leave an iterator dangling.
std::vector<GameObject*> Descendants(GameObject* root) {
    std::vector<GameObject*> out{root};
    for (size_t i = 0; i < out.size(); ++i)
        for (Transform* child : out[i]->transform()->children()) out.push_back(child->gameObject());
    return out;
}

// Matches anywhere in the name and is case-sensitive, so "light_" finds "Headlight_L_Break_".
bool Has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// Body panels that weapons dent: they need enough vertices to bend smoothly.
bool IsDentedPanel(const std::string& name) {
    // rfind with position 0 can match only at the start: "Door_FL" counts, while a name with
    // "Door_" further in does not.
    for (const char* p : {"Hood", "Roof", "Trunk", "Door_", "Wing_", "SidePanel_", "Bumper", "Body_Main"})
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

}  // namespace

// Gives each test an active scene and the whole series of car templates. The tests instantiate the
// templates themselves and destroy each car before making the next.
class CarsTest : public ::testing::Test {
protected:
    // The root is set and the cache cleared before the series is loaded, so the templates come
    // from the test resources. Load errors are reported as non-fatal failures, so each test still
    // checks how many cars it got before it indexes them.
    void SetUp() override {
        Resources::SetRoot(WY_TEST_RESOURCES);
        Resources::ClearCache();
        Scene::SetActiveScene(&scene);
        std::vector<std::string> errors;
        cars = Resources::LoadSeries<Prefab>("Vehicules/Cars/Car", &errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
    }
    // The active scene points at a member of this fixture, so it is unset before the fixture goes
    // away.
    void TearDown() override {
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
    }
    Scene scene{"cars"};
    // Shared ownership: the templates last as long as the fixture, whatever the resource cache
    // drops.
    std::vector<std::shared_ptr<Prefab>> cars;
};

TEST_F(CarsTest, EveryCarLoadsInstantiatesAndCarriesItsParts) {
    // Fatal on purpose: with an empty series the loop below would check nothing and pass.
    ASSERT_GE(cars.size(), 18u);
    std::set<std::string> ids;
    // Starting at -1 lets the first car pass the comparison. After that the price must rise
    // strictly with the car's number, so two neighbours at the same price fail.
    int lastPrice = -1, customCars = 0;
    for (size_t i = 0; i < cars.size(); ++i) {
        ASSERT_TRUE(cars[i]) << "Car" << i;
        SCOPED_TRACE("Car" + std::to_string(i));
        std::vector<std::string> logged;
        // Listens during the instantiation alone. The message is copied into a string because the
        // view need not outlive the call, and the listener is removed before the first ASSERT
        // because it refers to a vector local to this iteration.
        int listener = Debug::AddListener([&](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) logged.emplace_back(m);
        });
        GameObject* car = Object::Instantiate(cars[i]->root(), nullptr);
        Debug::RemoveListener(listener);
        ASSERT_NE(car, nullptr);
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty vector.
        EXPECT_TRUE(logged.empty()) << logged.front();

        auto* record = car->GetComponent<DestructibleCar>();
        ASSERT_NE(record, nullptr);
        // The identifier is the position in the series as text: cars[3] must carry "3".
        EXPECT_EQ(record->fixId, std::to_string(i));
        EXPECT_TRUE(ids.insert(record->fixId).second);
        EXPECT_GT(record->price, lastPrice);
        // A car's price is also its coin value: a multiple of the 60 coins it sheds.
        EXPECT_EQ(record->price % 60, 0);
        // A price of 0 would pass the multiple check, so the lowest price is held separately.
        EXPECT_GE(record->price, 60);
        lastPrice = record->price;
        if (car->GetComponent<CustomCarValue>()) ++customCars;

        std::set<int> kinds;
        int wheels = 0, panes = 0, interiors = 0, headlights = 0;
        for (GameObject* o : Descendants(car)) {
            const std::string& name = o->name;
            if (auto* part = o->GetComponent<DestructiblePartData>()) kinds.insert(static_cast<int>(part->type));
            if (auto* wheel = o->GetComponent<DestructibleWheel>()) {
                ++wheels;
                EXPECT_NE(o->transform()->FindDeepChild("Metal"), nullptr) << name;
                EXPECT_LT(wheel->deflatedTire, 0.0f) << name;
                EXPECT_GT(wheel->metalHeight, 0.05f) << name;
                ASSERT_NE(o->transform()->parent(), nullptr);
                // The wheel component sits on a child of the "Wheel_" object, not on that object
                // itself.
                EXPECT_TRUE(Has(o->transform()->parent()->gameObject()->name, "Wheel_")) << name;
            }
            // The check goes one way: an object named like a pane must be of a glass kind, but a
            // glass part under another name is neither counted nor refused.
            if (Has(name, "Window_") || Has(name, "_Glass_")) {
                ++panes;
                auto* part = o->GetComponent<DestructiblePartData>();
                ASSERT_NE(part, nullptr) << name;
                EXPECT_TRUE(DestructiblePartData::IsAGlass(part->type)) << name;
            }
            // Door windows ride on their doors.
            if ((name == "Window_FL" || name == "Window_FR") && o->transform()->parent()) {
                // Side and door must agree: "Window_FL" needs a parent that starts with "Door_F"
                // and ends in L. back() is reached only after the prefix has matched, so the name
                // is not empty there.
                const std::string& door = o->transform()->parent()->gameObject()->name;
                EXPECT_TRUE(door.rfind("Door_F", 0) == 0 && door.back() == name.back()) << name;
            }
            if (Has(name, "_Interior")) ++interiors;
            // Only spot lights count, so a light of another type does not upset the exact count of
            // two below.
            if (auto* light = o->GetComponent<Light>(); light && light->type == LightType::Spot) ++headlights;
        }
        // Raw values of the part type enum. One part of each listed kind is enough, and kinds
        // outside the list are not required.
        for (int kind : {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 17, 18})
            EXPECT_TRUE(kinds.count(kind)) << "no part of kind " << kind;
        EXPECT_GE(wheels, 4);
        EXPECT_GE(panes, 6);
        EXPECT_GE(interiors, 1);
        EXPECT_EQ(headlights, 2);
        // The car goes before the next one is made, so only one stands in the scene at a time.
        Object::DestroyImmediate(car);
        scene.EndOfFrame();
    }
    EXPECT_GE(customCars, 2);
}

// The meshes as the engine sees them after loading: on the ground, at their size, facing out.
TEST_F(CarsTest, MeshesSitOnTheGroundAtTheirSizeAndFaceOutward) {
    ASSERT_GE(cars.size(), 18u);
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE("Car" + std::to_string(i));
        GameObject* car = Object::Instantiate(cars[i]->root(), nullptr);
        ASSERT_NE(car, nullptr);
        // The box starts inside out, so the first vertex sets both corners: a first y of 0.3 gives
        // lo.y = hi.y = 0.3.
        Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (GameObject* o : Descendants(car)) {
            auto* filter = o->GetComponent<MeshFilter>();
            if (!filter) continue;
            ASSERT_NE(filter->sharedMesh, nullptr) << o->name;
            const Mesh& mesh = *filter->sharedMesh;
            const std::string& name = o->name;
            Transform* t = o->transform();
            // Shadow meshes stay out of the measured size, but their triangles are still checked
            // below.
            if (!Has(name, "Shadow"))
                for (const Vector3& v : mesh.vertices) {
                    // Measured in world space, so the scale and offset of every parent are
                    // included.
                    Vector3 w = t->TransformPoint(v);
                    lo = Vector3::Min(lo, w);
                    hi = Vector3::Max(hi, w);
                }
            // Looks at the wheel's own mesh alone, so each wheel must touch the ground by itself.
            // The whole-car check further down would pass with just one wheel touching.
            if (o->GetComponent<DestructibleWheel>()) {
                float bottom = 1e9f;
                for (const Vector3& v : mesh.vertices) bottom = std::min(bottom, t->TransformPoint(v).y);
                EXPECT_NEAR(bottom, 0.0f, 0.01f) << name;
            }
            if (IsDentedPanel(name)) {
                EXPECT_GE(mesh.vertexCount(), 200) << name;
                EXPECT_LE(mesh.vertexCount(), 8000) << name;
                ASSERT_FALSE(mesh.uv.empty()) << name;
            }
            // Every triangle is wound the way its normals point (what the renderer culls by), and
            // convex parts point away from their middle.
            bool convex = name == "Window_Front" || name == "Window_Back" || Has(name, "light_");
            bool tyre = name == "Tire";
            // The triangle checks stay in the mesh's local space, so the object's place in the car
            // does not matter.
            Vector3 centre = mesh.bounds().center;
            int triangles = 0, wound = 0, outward = 0, tread = 0, treadOut = 0;
            for (int s = 0; s < mesh.subMeshCount(); ++s) {
                const auto& tris = mesh.GetTriangles(s);
                for (size_t k = 0; k + 2 < tris.size(); k += 3) {
                    size_t a = static_cast<size_t>(tris[k]), b = static_cast<size_t>(tris[k + 1]),
                           c = static_cast<size_t>(tris[k + 2]);
                    // The cross product of two edges points to the side given by the winding, and
                    // its length is twice the triangle's area.
                    Vector3 face = Vector3::Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
                    // Slivers with a cross product shorter than 1e-7 have no dependable direction,
                    // so they are left out of all the counts.
                    if (face.sqrMagnitude() < 1e-14f) continue;
                    ++triangles;
                    // Only the sign of the dot product is used, so the summed normals need no
                    // normalising.
                    Vector3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
                    if (Vector3::Dot(face, n) > 0) ++wound;
                    Vector3 mid = (mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c]) / 3.0f;
                    if (Vector3::Dot(face, mid - centre) > 0) ++outward;
                    // A tyre is a ring: its tread faces away from the axle (local X).
                    Vector3 radial(0, mid.y - centre.y, mid.z - centre.z);
                    // Takes the triangles beyond 90% of the tyre's half height: with extents.y at
                    // 0.35, those more than 0.315 from the axle. The inner side of the ring
                    // rightly faces the axle and must not be counted. The slack is needed because
                    // the middle of a flat triangle lies slightly inside the circle.
                    if (tyre && radial.magnitude() > mesh.bounds().extents.y * 0.9f) {
                        ++tread;
                        if (Vector3::Dot(face, radial) > 0) ++treadOut;
                    }
                }
            }
            // With no triangles the percentage checks would compare 0 with 0 and pass.
            ASSERT_GT(triangles, 0) << name;
            // Integer division rounds the limit down: of 250 triangles 247 must agree, so three
            // may differ.
            EXPECT_GE(wound, triangles * 99 / 100) << name;
            if (tyre) {
                // Makes sure that the comparison below has tread to judge, since 0 == 0 would
                // pass.
                EXPECT_GT(tread, 20) << name;
                EXPECT_EQ(treadOut, tread) << name;
            }
            if (convex) { EXPECT_GE(outward, triangles * 95 / 100) << name; }
        }
        // Real car sizes, the front at +Z (the headlights), on the ground.
        Vector3 size = hi - lo;
        EXPECT_GT(size.z, 3.0f);
        EXPECT_LT(size.z, 9.0f);
        EXPECT_GT(size.x, 1.5f);
        EXPECT_LT(size.x, 2.8f);
        EXPECT_GT(size.y, 1.0f);
        EXPECT_LT(size.y, 3.0f);
        EXPECT_NEAR(lo.y, 0.0f, 0.02f);
        Transform* headlight = car->transform()->FindDeepChild("Headlight_L_Break_");
        ASSERT_NE(headlight, nullptr);
        // Measured from the car's origin: on a car 4.5 long the headlight must lie beyond z = 1.8,
        // which a car built back to front would fail.
        EXPECT_GT(headlight->position().z, size.z * 0.4f);
        Object::DestroyImmediate(car);
        scene.EndOfFrame();
    }
}

TEST_F(CarsTest, SaloonHasTheSizeItWasGivenAndDoorsOnBothSides) {
    ASSERT_GE(cars.size(), 2u);
    GameObject* car = Object::Instantiate(cars[1]->root(), nullptr);
    Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (GameObject* o : Descendants(car)) {
        auto* filter = o->GetComponent<MeshFilter>();
        // Mirrors would add to the width, so they are left out along with the shadow. The measured
        // box is that of the body and wheels.
        if (!filter || o->name.rfind("Mirror", 0) == 0 || o->name.find("Shadow") != std::string::npos) continue;
        for (const Vector3& v : filter->sharedMesh->vertices) {
            Vector3 w = o->transform()->TransformPoint(v);
            lo = Vector3::Min(lo, w);
            hi = Vector3::Max(hi, w);
        }
    }
    EXPECT_NEAR(hi.z - lo.z, 4.5f, 0.1f);
    EXPECT_NEAR(hi.x - lo.x, 1.8f, 0.12f);
    EXPECT_NEAR(hi.y - lo.y, 1.48f, 0.06f);
    for (const char* door : {"Door_FL", "Door_FR", "Door_BL", "Door_BR"}) {
        Transform* d = car->transform()->FindDeepChild(door);
        ASSERT_NE(d, nullptr) << door;
        // Index 6 is the last letter of "Door_FL": L doors must be at negative x, R doors at zero
        // or above.
        EXPECT_EQ(d->position().x < 0, door[6] == 'L') << door;
    }
    Object::DestroyImmediate(car);
    scene.EndOfFrame();
}

// Two runs of the generator give the same files, byte for byte.
TEST(CarsGenerator, IsDeterministic) {
    // The generator is expected in the same folder as the test binary.
    fs::path tool = fs::path(WY_BINARY).parent_path() / "contentgen";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    // The process id keeps test processes running at the same time apart, and the folder is
    // emptied first in case an earlier run left one with the same number.
    fs::path base = fs::path(::testing::TempDir()) / ("wy-contentgen-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::vector<fs::path> runs = {base / "a", base / "b"};
    for (const fs::path& out : runs) {
        std::string command = tool.string();
        // Both paths are put in quotes so that a space in them does not split the command.
        command.insert(0, 1, '"');
        command.append("\" \"").append(out.string()).append("\"");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(runs[0]))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), runs[0]));
    EXPECT_GT(files.size(), 18u * 20u);
    // The comparison below walks the first run's files only, so the count is what catches a file
    // that just the second run wrote.
    size_t others = 0;
    for (const auto& entry : fs::recursive_directory_iterator(runs[1])) others += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(others, files.size());
    // Binary mode keeps line endings as they are. A file that cannot be opened reads as an empty
    // string, so a missing one differs from any file with content.
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Compares inside EXPECT_TRUE so that a failure prints the file's name and not both contents.
    for (const fs::path& f : files) EXPECT_TRUE(read(runs[0] / f) == read(runs[1] / f)) << f;

    // The committed templates and materials are the generator's current output.
    fs::path templates = base / "templates";
    std::string command = tool.string();
    command.insert(0, 1, '"');
    command.append("\" --templates \"").append(templates.string()).append("\"");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::path committed = fs::path(WY_TEST_SOURCE_DIR) / "resources";
    int compared = 0;
    // Walks what the generator wrote: a committed file it does not produce is not looked at, while
    // one missing from the committed folder reads as empty and fails.
    for (const auto& entry : fs::recursive_directory_iterator(templates)) {
        if (!entry.is_regular_file()) continue;
        fs::path relative = fs::relative(entry.path(), templates);
        ++compared;
        EXPECT_TRUE(read(entry.path()) == read(committed / relative))
            << relative << " differs from the generator's output: run contentgen --templates resources";
    }
    EXPECT_GT(compared, 18);
    // Reached even after failed EXPECTs, but a failed ASSERT returns earlier and leaves the folder
    // in place.
    fs::remove_all(base);
}

}  // namespace Tavrin
