#pragma once
// Scene-wide lighting settings the renderer reads every frame: the hemisphere ambient (sky colour
// from above, ground colour from below, so no side is ever black), how far shadows reach, the sky
// drawn behind the scene and the distance fog. The sky and the fog are off by default (a camera
// then shows its flat background colour); whoever loads a place sets them for it.
#include "platform/math/Color.h"

namespace platform {

class RenderSettings {
public:
    static Color ambientSkyColor;
    static Color ambientGroundColor;
    static float ambientIntensity;
    // Shadows are drawn this far (metres) in front of the camera.
    static float shadowDistance;

    // A gradient sky instead of the flat background on cameras that clear to a colour: the
    // camera's background colour at the horizon, skyZenithColor overhead, and skyStars (0 to 1)
    // of stars above the horizon haze.
    static bool skyGradient;
    static Color skyZenithColor;
    static float skyStars;

    // Linear distance fog: no fog nearer than fogStartDistance, fogMaxAmount of fogColor from
    // fogEndDistance on (metres from the camera).
    static bool fog;
    static Color fogColor;
    static float fogStartDistance;
    static float fogEndDistance;
    static float fogMaxAmount;
    // Back to the defaults (tests, scene changes).
    static void Reset();
};

}  // namespace platform
