#pragma once
// Scene-wide lighting settings the renderer reads every frame: the hemisphere ambient (sky colour
// from above, ground colour from below, so no side is ever black) and how far shadows reach.
#include "platform/math/Color.h"

namespace platform {

class RenderSettings {
public:
    static Color ambientSkyColor;
    static Color ambientGroundColor;
    static float ambientIntensity;
    // Shadows are drawn this far (metres) in front of the camera.
    static float shadowDistance;
    // Back to the defaults (tests, scene changes).
    static void Reset();
};

}  // namespace platform
