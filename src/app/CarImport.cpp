/*
 * Turns a glTF model into a car template in the user content folder. The nodes are sorted first:
 * wheels are claimed with their whole subtrees, then the other nodes are classed by name as glass,
 * panels, groups or kept pieces. A model without a body or with too few whole wheels is refused
 * before anything is built. Otherwise a placement matrix is worked out, the node tree is written
 * as JSON with damage components added, and ModFolder::Save stores it. Parts and the inWheel flags
 * carry the sorting into the building, both indexed by node number, while report gathers lines for
 * the user and error explains a failure.
 */
#include "app/CarImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/ContentCheck.h"
#include "app/ModFolder.h"
#include "app/ModelTemplate.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructiblePartData.h"
#include "platform/render/GltfScene.h"
#include "platform/render/Mesh.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"

namespace Tavrin::App {
namespace fs = std::filesystem;
using namespace platform;
using PartType = DestructiblePartData::Type;

namespace {

// A car this long is one exported in the wrong unit; it is brought to LENGTH_WANTED.
constexpr float SHORTEST_CAR = 1.5f, LONGEST_CAR = 20.0f, LENGTH_WANTED = 4.5f;

// Finds the words anywhere in the name and minds the case, unlike HasNoCase.
bool Has(const std::string& name, const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return name.find(w) != std::string::npos; });
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which plain
// chars of non-ASCII names can have.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Only the name is lowered, so the words passed in must already be lower case.
bool HasNoCase(const std::string& name, std::initializer_list<const char*> words) {
    std::string lower = Lower(name);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.find(w) != std::string::npos; });
}

// Body panels by their name's first word, any case; the first that fits wins.
bool PanelType(const std::string& name, PartType& type) {
    // Prefixes are written in lower case, as they are compared with the lowered name. "Hood_01" is
    // a hood, but "Left_Door" fits nothing because the word must stand at the start.
    static const std::vector<std::pair<const char*, PartType>> PREFIXES = {{"bumperfront", PartType::BumperFront},
        {"bumper_front", PartType::BumperFront}, {"frontbumper", PartType::BumperFront}, {"bumperback", PartType::BumperBack},
        {"bumper_back", PartType::BumperBack}, {"bumperrear", PartType::BumperBack}, {"rearbumper", PartType::BumperBack},
        {"sidepanel", PartType::SidePanel}, {"door", PartType::Door}, {"hood", PartType::Hood}, {"bonnet", PartType::Hood},
        {"roof", PartType::Roof}, {"trunk", PartType::Trunk}, {"boot", PartType::Trunk}, {"mirror", PartType::Mirror},
        {"wing", PartType::Wing}, {"fender", PartType::Wing}, {"body", PartType::Body}};
    std::string lower = Lower(name);
    // The comma expression sets type and then returns true; when nothing fits, type keeps the
    // caller's value.
    for (const auto& [prefix, t] : PREFIXES)
        if (lower.starts_with(prefix)) return type = t, true;
    return false;
}

// The order decides names that hold several words: "Front_Mirror_Glass" is small glass because
// mirrors are tested first. A name with none of the words counts as side glass.
PartType GlassType(const std::string& name) {
    if (HasNoCase(name, {"mirror"})) return PartType::SmallGlass;
    if (HasNoCase(name, {"front", "windshield", "windscreen"})) return PartType::FrontGlass;
    if (HasNoCase(name, {"back", "rear"})) return PartType::BackGlass;
    return PartType::SideGlass;
}

// Node indices into the scene, -1 while not found. The mount is the node whose name holds "Wheel".
struct Wheel {
    int mount = -1, tyre = -1, rim = -1;
};

// What the file's nodes are, in the words of the report.
struct Parts {
    // These lists only feed the report and the refusal text; the building reads whole, partType
    // and front.
    std::vector<std::string> bodyPanels, doors, glass, wheels, kept, unrecognised, groups, incomplete;
    std::vector<Wheel> whole;
    // Stays -1 for nodes that get no damage components: wheels, kept pieces, groups and
    // unrecognised meshes.
    std::vector<int> partType;  // per node: DestructiblePartData type, or -1
    int bodies = 0;
    int front = -1;  // the hood or front bumper, to tell which way the car looks
};

// The list grows while it is walked, so the loop goes by index and reads the size anew each time.
// The node itself comes first, then its descendants level by level. It ends because glTF nodes
// form trees.
std::vector<int> SubtreeOf(const GltfScene& scene, int node) {
    std::vector<int> out{node};
    for (size_t i = 0; i < out.size(); ++i)
        for (int c : scene.nodes[static_cast<size_t>(out[i])].children) out.push_back(c);
    return out;
}

void FindWheels(const GltfScene& scene, Parts& parts, std::vector<bool>& inWheel) {
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        // Nodes already claimed are skipped, so a "Wheel_Tire" below a mount found earlier is not
        // taken for another wheel.
        if (inWheel[i] || scene.nodes[i].name.find("Wheel") == std::string::npos) continue;
        Wheel w;
        w.mount = static_cast<int>(i);
        std::vector<int> under = SubtreeOf(scene, w.mount);
        // The whole subtree is claimed before the wheel is known to be complete. A wheel left out
        // for want of a rim is therefore neither classed as panels nor built.
        for (int n : under) inWheel[static_cast<size_t>(n)] = true;
        for (int n : under) {
            const GltfNode& node = scene.nodes[static_cast<size_t>(n)];
            // The mount's own mesh never serves as tyre or rim, since each needs a node of its own
            // below the mount.
            if (node.mesh < 0 || n == w.mount) continue;
            // The first fitting mesh wins for each role, and the tyre is tried first: with no tyre
            // found yet, "Tire_Rim" becomes the tyre.
            if (w.tyre < 0 && HasNoCase(node.name, {"tire", "tyre"}))
                w.tyre = n;
            else if (w.rim < 0 && HasNoCase(node.name, {"metal", "rim"}))
                w.rim = n;
        }
        const std::string& name = scene.nodes[i].name;
        // When both are missing, only the tyre is named in the message.
        if (w.tyre < 0 || w.rim < 0)
            parts.incomplete.push_back("\"" + name + "\" has no " +
                (w.tyre < 0 ? "tyre (a node named Tire or Tyre with a mesh)" : "rim (a node named Metal or Rim with a mesh)"));
        else {
            parts.whole.push_back(w);
            parts.wheels.push_back(name + " (tyre " + scene.nodes[static_cast<size_t>(w.tyre)].name + ", rim " +
                scene.nodes[static_cast<size_t>(w.rim)].name + ")");
        }
    }
}

// The same order of rules as the part discovery in play, so what the report says is what happens.
void Classify(const GltfScene& scene, int i, Parts& parts) {
    const GltfNode& node = scene.nodes[static_cast<size_t>(i)];
    const std::string& name = node.name;
    PartType type = PartType::Other;
    // These words are tested before everything else, so a kept name stays undamaged even if it
    // also starts like a panel.
    if (Has(name, DestructibleCar::KEY_WORDS_TO_IGNORE) || Has(name, DestructibleCar::KEY_WORDS_TO_DISABLE) ||
        Has(name, DestructibleCar::KEY_WORDS_TO_MAKE_COLLIDABLE_BUT_NOT_DEFORMABLE)) {
        parts.kept.push_back(name);
    } else if (Has(name, DestructibleCar::KEY_WORDS_WINDOW)) {
        // Glass is tested before the check for groups, so a window name without a mesh is reported
        // as unrecognised and not as a group.
        if (node.mesh < 0) return parts.unrecognised.push_back(name + " (glass without a mesh)");
        parts.partType[static_cast<size_t>(i)] = static_cast<int>(GlassType(name));
        parts.glass.push_back(name + " (" + DestructiblePartData::TypeName(GlassType(name)) + ")");
    } else if (node.mesh < 0) {
        parts.groups.push_back(name);
    } else if (PanelType(name, type)) {
        parts.partType[static_cast<size_t>(i)] = static_cast<int>(type);
        (type == PartType::Door ? parts.doors : parts.bodyPanels)
            .push_back(name + " (" + DestructiblePartData::TypeName(type) + ")");
        // Refusal needs this count, because bodyPanels also holds hoods, roofs and other panels.
        if (type == PartType::Body) ++parts.bodies;
        // Keeps the first hood or front bumper in node order; Placement later compares its
        // position with the car's middle.
        if (parts.front < 0 && (type == PartType::Hood || type == PartType::BumperFront)) parts.front = i;
    } else {
        parts.unrecognised.push_back(name);
    }
}

Parts Recognise(const GltfScene& scene, std::vector<bool>& inWheel) {
    Parts parts;
    // Both arrays get one entry per node here, before FindWheels and Classify index them without a
    // range check.
    parts.partType.assign(scene.nodes.size(), -1);
    inWheel.assign(scene.nodes.size(), false);
    // Wheels must be claimed first, or Classify would sort their tyres and rims among the other
    // parts.
    FindWheels(scene, parts, inWheel);
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        if (!inWheel[i]) Classify(scene, static_cast<int>(i), parts);
    return parts;
}

// Stands the car on the ground under its middle, front towards +Z, at a car's size.
Matrix4x4 Placement(const GltfScene& scene, ModelTemplate& writer, const Parts& parts, std::vector<std::string>& report) {
    Vector3 min, max;
    // Measured with the identity, this is the box of the model as the file has it, before any turn
    // or scaling.
    writer.Bounds(Matrix4x4::identity(), min, max);
    Matrix4x4 turn = Matrix4x4::identity();
    Vector3 centre = (min + max) * 0.5f;
    // A hood at z -1.2 with the middle at z 0.1 lies behind it, so the car is turned. Without a
    // hood or front bumper the direction is left as it is.
    if (parts.front >= 0 && scene.WorldMatrix(parts.front).GetPosition().z < centre.z) {
        turn = Matrix4x4::Rotate(Quaternion::Euler(0, 180, 0));
        report.push_back("turned half round: its front (" + scene.nodes[static_cast<size_t>(parts.front)].name +
            ") faced -Z, the game's cars face +Z");
    }
    // The longer of the two ground sides counts as the length, so a car lying along X is measured
    // correctly too.
    float length = std::max(max.x - min.x, max.z - min.z), scale = 1.0f;
    if (length < SHORTEST_CAR || length > LONGEST_CAR) {
        // A car 450 long gets a scale of 0.01. The lower limit of 1e-4 keeps a flat or empty box
        // from dividing by zero.
        scale = LENGTH_WANTED / std::max(length, 1e-4f);
        report.push_back(
            "scaled by " + std::to_string(scale) + ": it was " + std::to_string(length) + " m long (exported in another unit?)");
    }
    Matrix4x4 toGround = Matrix4x4::Translate(Vector3(-centre.x, -min.y, -centre.z));
    // Applied from right to left: the car first moves so that its middle is over the origin and
    // its lowest point at height 0, then it turns and scales. In another order the turn would
    // swing it away from the origin.
    return Matrix4x4::Scale(Vector3::one() * scale) * turn * toGround;
}

// The tyre's flat line and rim radius, in the tyre's own mesh units.
nlohmann::json WheelComponent(const GltfScene& scene, const Wheel& w) {
    const Bounds& tyre = scene.meshes[static_cast<size_t>(scene.nodes[static_cast<size_t>(w.tyre)].mesh)].mesh->bounds();
    const Bounds& rim = scene.meshes[static_cast<size_t>(scene.nodes[static_cast<size_t>(w.rim)].mesh)].mesh->bounds();
    // The rim is held to the tyre's radius so that the flat line cannot fall outside the tyre.
    // With a tyre of 0.35, a rim of 0.25 and the centre at 0, flat is -(0.25 + 0.3 * 0.10) =
    // -0.28, leaving 30% of the rubber's height below the rim.
    float r = tyre.extents.y, rin = std::min(rim.extents.y, r);
    float flat = tyre.center.y - (rin + 0.3f * (r - rin));
    return {{"type", "DestructibleWheel"}, {"deflatedTire", flat}, {"metalHeight", rin}};
}

// A wheel: the mount where the file has it, the tyre under it, the rim under the tyre (named as
// the weapons look them up), anything else of the wheel beside the tyre.
nlohmann::json WheelObject(const GltfScene& scene, ModelTemplate& writer, const Wheel& w, const Matrix4x4& placement) {
    // Only the mount gets the placement; the tyre, rim and other meshes are stored relative to
    // their parent, by the parent's inverse times their own world matrix, and so follow it.
    // Applying the placement to them too would move and scale them twice.
    Matrix4x4 mountWorld = scene.WorldMatrix(w.mount), tyreWorld = scene.WorldMatrix(w.tyre);
    nlohmann::json mount = writer.Object(w.mount, placement * mountWorld);
    nlohmann::json tyre = writer.Object(w.tyre, mountWorld.inverse() * tyreWorld, "Tire");
    tyre["components"].insert(tyre["components"].begin(), WheelComponent(scene, w));
    tyre["components"].push_back({{"type", "MeshCollider"}});
    nlohmann::json rim = writer.Object(w.rim, tyreWorld.inverse() * scene.WorldMatrix(w.rim), "Metal");
    rim["components"].push_back({{"type", "MeshCollider"}});
    // push_back stores a copy, so the rim must be finished before it goes into the tyre, and the
    // tyre before it goes into the mount.
    tyre["children"].push_back(rim);
    mount["children"].push_back(tyre);
    for (int n : SubtreeOf(scene, w.mount))
        if (n != w.mount && n != w.tyre && n != w.rim && scene.nodes[static_cast<size_t>(n)].mesh >= 0)
            mount["children"].push_back(writer.Object(n, mountWorld.inverse() * scene.WorldMatrix(n)));
    return mount;
}

// Part data on every recognised part wherever it sits in the tree, and slicing on body panels.
void AddPartComponents(const Parts& parts, int node, nlohmann::json& object) {
    int type = parts.partType[static_cast<size_t>(node)];
    if (type < 0) return;
    auto& components = object["components"];
    // Both inserts go to the front, so the part data ends up first and the slicer second. Glass
    // gets the part data alone. Writing json::object makes the braces one object and not a list of
    // elements to insert.
    if (!DestructiblePartData::IsAGlass(static_cast<PartType>(type)))
        components.insert(components.begin(), nlohmann::json::object({{"type", "CarSlicer"}}));
    components.insert(components.begin(), nlohmann::json::object({{"type", "DestructiblePartData"}, {"partType", type}}));
}

void Describe(const Parts& parts, std::vector<std::string>& report) {
    // An empty list still makes a line, such as "doors (0):", so the user sees what was looked for
    // and not found.
    auto line = [&](const char* label, const std::vector<std::string>& names) {
        std::string text = std::string(label) + " (" + std::to_string(names.size()) + "):";
        for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : " ") + names[i];
        report.push_back(text);
    };
    line("body panels", parts.bodyPanels);
    line("doors", parts.doors);
    line("glass", parts.glass);
    line("wheels with rims", parts.wheels);
    // The groups that are often absent are mentioned only when they hold something.
    if (!parts.incomplete.empty()) line("wheels left out", parts.incomplete);
    if (!parts.kept.empty()) line("kept as they are (lamps, interior, shadows: no damage)", parts.kept);
    if (!parts.groups.empty()) line("groups (no mesh)", parts.groups);
    line("not recognised (dented when hit, worth no health)", parts.unrecognised);
}

// An empty result means the model is accepted. Both reasons are joined when both apply, so the
// user can mend the model in one go.
std::string Refusal(const Parts& parts) {
    std::string why;
    if (parts.bodies == 0) why += "no body (a node whose name starts with \"Body\" and that has a mesh)";
    if (parts.whole.size() < static_cast<size_t>(CarImport::MIN_WHEELS)) {
        if (!why.empty()) why += " and ";
        why += std::to_string(parts.whole.size()) + " whole wheels, " + std::to_string(CarImport::MIN_WHEELS) +
            " needed (a node named \"Wheel...\" holding a tyre \"Tire...\" and a rim \"Metal...\", each with a mesh)";
        // Incomplete wheels are named here only when too few are whole; a car with enough wheels
        // is accepted and the others appear in the report alone.
        for (const std::string& wheel : parts.incomplete) why += "; wheel " + wheel;
    }
    return why;
}

}  // namespace

bool CarImport::Run(const ImportRequest& request, std::vector<std::string>& report, std::string& error) {
    // Checked before the model is loaded, so a wrong price costs no work.
    if (request.price < MIN_PRICE || request.price > MAX_PRICE) {
        error = "--price " + std::to_string(request.price) + ": a car costs " + std::to_string(MIN_PRICE) + " to " +
            std::to_string(MAX_PRICE) + " coins (below " + std::to_string(MIN_PRICE) + " its coins would be worth nothing)";
        return false;
    }
    auto scene = GltfScene::LoadFile(request.file, "", error);
    if (!scene) return false;
    std::vector<bool> inWheel;
    Parts parts = Recognise(*scene, inWheel);
    // Described before the refusal, so a refused model still gets its full list of nodes.
    Describe(parts, report);
    if (std::string why = Refusal(parts); !why.empty()) {
        error = request.file + " is not a car: " + why;
        return false;
    }

    // Without a given name, "models/Red Car.glb" yields "Red Car", which SafeName then checks.
    std::string wanted = request.name.empty() ? fs::path(request.file).stem().string() : request.name;
    std::string name = ModFolder::SafeName(wanted, "Car");
    if (name != wanted) report.push_back("named \"" + name + "\" (\"" + wanted + "\" made safe as a file name)");
    bool replacing = false;
    int number = ModFolder::NumberFor(ResourcesManager::MOD_CARS_PATH, name, replacing);
    // The model's folder stands beside the templates: the path is cut at its last slash and the
    // name put there, so a prefix "a/b/Car" with the name "Red" gives "a/b/Red".
    const std::string resourceFolder =
        std::string(ResourcesManager::MOD_CARS_PATH).substr(0, std::string(ResourcesManager::MOD_CARS_PATH).rfind('/')) + "/" +
        name;
    fs::path mods = ModFolder::Root(request.dataDir);
    fs::path folder = Resources::Locate(resourceFolder);
    fs::path templateFile = Resources::Locate(ResourcesManager::MOD_CARS_PATH + std::to_string(number) + Prefab::Extensions()[0]);
    // Both targets must lie under the user content root; the import stops here, before the writer
    // is given the folder.
    if (!ModFolder::Inside(folder, mods) || !ModFolder::Inside(templateFile, mods)) {
        error = folder.string() + ": not inside the user content folder " + mods.string();
        return false;
    }
    // A car imported again replaces its own files only, and only once the new ones pass.
    ModFolder::Backup previous({folder, templateFile});

    ModelTemplate writer(*scene, folder, resourceFolder);
    // Set before the subtrees are written. The lambda holds parts by reference, so parts must live
    // as long as the writer uses it.
    writer.decorate = [&parts](int node, nlohmann::json& object) { AddPartComponents(parts, node, object); };
    Matrix4x4 placement = Placement(*scene, writer, parts, report);
    nlohmann::json root = {{"name", name}};
    Vector3 min, max;
    // Measured again with the placement, so height and length are those of the car as it will
    // stand in the game.
    writer.Bounds(placement, min, max);
    // A car 2 high and 5.5 long gets a picture offset of y = 0.3 - 1.0 - 0.2 = -0.9 and z = 1.2 -
    // 18 = -16.8. Up to 1.5 high and 4.5 long, the extra terms are zero.
    float height = max.y - min.y, length = max.z - min.z;
    // The garage's picture stands cars as the shipped ones: on the lens axis by half their height,
    // long ones further back.
    nlohmann::json decal = {
        0.6f, 0.3f - height * 0.5f - std::max(0.0f, height - 1.5f) * 0.4f, std::max(0.0f, length - 4.5f) * 1.2f - 18.0f};
    nlohmann::json states = nlohmann::json::array();
    for (const char* state : {"Drift", "Idle"})
        states.push_back({{"name", state}, {"clip", std::string("Vehicules/Cars/Animations/") + state}});
    // The fixId comes from the safe name and not from the number, so importing under the same name
    // gives the same id.
    root["components"] = {{{"type", "DestructibleCar"}, {"fixId", "mod-" + name}, {"price", request.price}, {"uiDecal", decal}},
        {{"type", "Animator"}, {"states", states}}};
    // Wheels are left out here and added below from parts.whole; inWheel goes along so that
    // Subtree can tell wheels deeper in the tree. Otherwise a wheel could appear twice.
    for (int r : scene->roots)
        if (!inWheel[static_cast<size_t>(r)])
            root["children"].push_back(writer.Subtree(r, placement * scene->WorldMatrix(r), inWheel));
    // Wheels hang directly on the root wherever they sat in the file; their full world matrix
    // keeps them in place.
    for (const Wheel& w : parts.whole) root["children"].push_back(WheelObject(*scene, writer, w, placement));
    // Stands on the middle axis at 55% of the height: 0.77 for a car 1.4 high.
    root["children"].push_back({{"name", "Camera_target"}, {"position", {0.0f, height * 0.55f, 0.0f}}});

    std::string templatePath = ResourcesManager::MOD_CARS_PATH + std::to_string(number);
    if (!ModFolder::Save(root, templateFile, templatePath, writer, ContentCheck::Kind::Car, previous, error)) {
        // Save's own message is read from error and wrapped with the file name before it is stored
        // back.
        error = request.file + ": the car template could not be made: " + error;
        return false;
    }
    if (writer.projected > 0)
        report.push_back("gave texture coordinates to " + std::to_string(writer.projected) +
            " meshes that had none (paint marks are placed by them)");
    report.push_back(std::string(replacing ? "replaced " : "imported as ") + templatePath + " (" + templateFile.string() +
        "), fixId \"mod-" + name + "\", price " + std::to_string(request.price) +
        ": offered in the garage after the shipped cars");
    return true;
}

}  // namespace Tavrin::App
