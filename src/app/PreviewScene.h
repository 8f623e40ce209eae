#pragma once
// `wreckyard --preview PATH`: one template (a car, a weapon, a scenery) alone on a neutral floor,
// lit, turning slowly in front of a camera framed on it — how content is looked at while it is made.
#include <string>

namespace platform {
class Scene;
}

namespace Tavrin::App {

class PreviewScene {
public:
    static constexpr float TURN_DEGREES_PER_SECOND = 30.0f;
    // Builds the preview of the template at resource path `templatePath` into `scene`.
    static bool Build(platform::Scene& scene, const std::string& templatePath, std::string& error);
};

}  // namespace Tavrin::App
