#pragma once
// `wreckyard --preview PATH`: one template (a car, a weapon, a scenery) alone on a neutral floor,
// lit, turning slowly in front of a camera framed on it — how content is looked at while it is made.
// A path ending in .glb or .gltf is a model file on disk instead: the whole scene it holds, with
// what it counts (nodes, meshes, triangles, materials) for the summary line.
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class Scene;
}

namespace Tavrin::App {

class PreviewScene {
public:
    static constexpr float TURN_DEGREES_PER_SECOND = 30.0f;
    // Builds the preview of the template at resource path `path` (or of the model file) into
    // `scene`; `counts` gets a model file's counts (left as it is for a template).
    static bool Build(platform::Scene& scene, const std::string& path, std::string& error, nlohmann::json* counts = nullptr);
    static bool IsModelFile(const std::string& path);
};

}  // namespace Tavrin::App
