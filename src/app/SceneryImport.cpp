/*
 * Loads a glTF scene, finds its special nodes by name, refuses it if a required one is lacking,
 * and otherwise writes it out as a numbered template in the user content folder. Run drives the
 * steps in order; Places holds the node indices that Find returned, and Refusal, Placement and
 * Decorate all read them. Placement relies on Refusal having passed, since it indexes the
 * platform's mesh without a check. Findings go into the report before the verdict, so a refused
 * file still leaves them there for the caller to print.
 */
#include "app/SceneryImport.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/ContentCheck.h"
#include "app/ModFolder.h"
#include "app/ModelTemplate.h"
#include "core/Layers.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "platform/render/GltfScene.h"
#include "platform/render/Mesh.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"

namespace Tavrin::App {
namespace fs = std::filesystem;
using namespace platform;

namespace {

// Indices into the scene's node list, where -1 means the node was not found.
struct Places {
    int ground = -1, platform = -1, characters = -1, fence = -1;
};

// Takes the first match in node order, case included. With withMesh set, an empty node of the
// right name is passed over and the search goes on to a later one that has a mesh.
int Find(const GltfScene& scene, const std::string& name, bool withMesh) {
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        if (scene.nodes[i].name == name && (!withMesh || scene.nodes[i].mesh >= 0)) return static_cast<int>(i);
    return -1;
}

// Collects the faults before answering, so one run tells the modeller what there is to add; an
// empty string means the scene is accepted.
std::string Refusal(const GltfScene& scene, const Places& p) {
    std::vector<std::string> missing;
    if (p.ground < 0) missing.push_back("a \"Ground\" node with a mesh");
    if (p.platform < 0) missing.push_back("a \"platform\" node with a mesh");
    // Only direct children count as places, not nodes nested deeper in the group.
    if (p.characters < 0)
        missing.push_back("a \"Characters\" group");
    else if (scene.nodes[static_cast<size_t>(p.characters)].children.size() < static_cast<size_t>(Map::NB_SPECTATOR))
        missing.push_back("at least " + std::to_string(Map::NB_SPECTATOR) + " places in \"Characters\" (it has " +
            std::to_string(scene.nodes[static_cast<size_t>(p.characters)].children.size()) + ")");
    std::string why;
    for (size_t i = 0; i < missing.size(); ++i) why += (i ? ", " : "") + missing[i];
    return why;
}

// The platform's top at the origin: the game turns the platform there and stands the car on it.
Matrix4x4 Placement(const GltfScene& scene, const Places& p) {
    const Mesh& mesh = *scene.meshes[static_cast<size_t>(scene.nodes[static_cast<size_t>(p.platform)].mesh)].mesh;
    Matrix4x4 world = scene.WorldMatrix(p.platform);
    Vector3 centre = world.MultiplyPoint3x4(mesh.bounds().center);
    float top = -1e30f;
    // The counter's bits pick the corner: 5 is binary 101, so it takes max x, min y and max z. The
    // corners are carried to world space one by one because a tilted platform can have its highest
    // point at any of them.
    for (int corner = 0; corner < 8; ++corner) {
        const Bounds& b = mesh.bounds();
        Vector3 c(corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y, corner & 4 ? b.max().z : b.min().z);
        top = std::max(top, world.MultiplyPoint3x4(c).y);
    }
    // A centre of (2, 1, 3) with a top at 1.5 gives a move of (-2, -1.5, -3).
    return Matrix4x4::Translate(Vector3(-centre.x, -top, -centre.z));
}

void Decorate(const Places& p, int node, nlohmann::json& object) {
    if (node == p.ground) {
        object["tag"] = "Ground";
        object["layer"] = Layers::Ground;
        object["components"].push_back({{"type", "MeshCollider"}});
    } else if (node == p.platform) {
        object["components"].push_back({{"type", "MeshCollider"}, {"convex", true}});
    }
}

}  // namespace

bool SceneryImport::Run(const ImportRequest& request, std::vector<std::string>& report, std::string& error) {
    auto scene = GltfScene::LoadFile(request.file, "", error);
    if (!scene) return false;
    Places p{Find(*scene, "Ground", true), Find(*scene, "platform", true), Find(*scene, "Characters", false),
        Find(*scene, "Fence", false)};
    report.push_back(std::string("ground: ") + (p.ground >= 0 ? "Ground" : "none"));
    report.push_back(std::string("platform: ") + (p.platform >= 0 ? "platform" : "none"));
    report.push_back("spectator places in Characters: " +
        (p.characters >= 0 ? std::to_string(scene->nodes[static_cast<size_t>(p.characters)].children.size()) : "none"));
    report.push_back(std::string("fence: ") + (p.fence >= 0 ? "Fence (taken away while no spectators come)" : "none"));
    if (std::string why = Refusal(*scene, p); !why.empty()) {
        error = request.file + " is not a scenery: it lacks " + why;
        return false;
    }
    std::string wanted = request.name.empty() ? fs::path(request.file).stem().string() : request.name;
    std::string name = ModFolder::SafeName(wanted, "Scenery");
    if (name != wanted) report.push_back("named \"" + name + "\" (\"" + wanted + "\" made safe as a file name)");
    bool replacing = false;
    const std::string stem = ResourcesManager::MOD_BACKGROUNDS_PATH;
    int number = ModFolder::NumberFor(stem, name, replacing);
    // The folder sits beside the numbered templates: a stem of "Mods/Background/Background" and
    // the name "Dock" give "Mods/Background/Dock".
    const std::string resourceFolder = stem.substr(0, stem.rfind('/')) + "/" + name;
    fs::path mods = ModFolder::Root(request.dataDir);
    fs::path folder = Resources::Locate(resourceFolder);
    fs::path templateFile = Resources::Locate(stem + std::to_string(number) + Prefab::Extensions()[0]);
    // Checked before the backup and the writer are made, so a path that resolves elsewhere ends
    // the import early.
    if (!ModFolder::Inside(folder, mods) || !ModFolder::Inside(templateFile, mods)) {
        error = folder.string() + ": not inside the user content folder " + mods.string();
        return false;
    }
    ModFolder::Backup previous({folder, templateFile});
    ModelTemplate writer(*scene, folder, resourceFolder);
    // The callback holds p by reference, so p has to outlive the writer's use of it.
    writer.decorate = [&p](int node, nlohmann::json& object) { Decorate(p, node, object); };
    Matrix4x4 placement = Placement(*scene, p);
    std::vector<bool> skip(scene->nodes.size(), false);
    nlohmann::json root = {{"name", name}};
    // The placement multiplies from the left, so it moves a root after that root's own world
    // transform has been applied.
    for (int r : scene->roots) root["children"].push_back(writer.Subtree(r, placement * scene->WorldMatrix(r), skip));
    // glTF lights are not read: the shipped sceneries' sun.
    root["children"].push_back({{"name", "Light"}, {"rotation", {46, -38, 0}},
        {"components", {{{"type", "Light"}, {"color", "#FFF0D8"}, {"intensity", 0.95}, {"shadows", true}}}}});
    std::string templatePath = stem + std::to_string(number);
    if (!ModFolder::Save(root, templateFile, templatePath, writer, ContentCheck::Kind::Scenery, previous, error)) {
        error = request.file + ": the scenery template could not be made: " + error;
        return false;
    }
    report.push_back(std::string(replacing ? "replaced " : "imported as ") + templatePath + " (" + templateFile.string() +
        "): played after the shipped sceneries");
    return true;
}

}  // namespace Tavrin::App
