/*
 * Holds the one process-wide set of lighting, sky and fog values that the renderer reads as it
 * draws. Each default is written twice, in the initialisers and in Reset, so a change must go into
 * both, or a reset would bring back different values from those at start-up.
 */
#include "platform/render/RenderSettings.h"

namespace platform {

Color RenderSettings::ambientSkyColor = Color(0.55f, 0.62f, 0.75f, 1.0f);
Color RenderSettings::ambientGroundColor = Color(0.32f, 0.29f, 0.26f, 1.0f);
float RenderSettings::ambientIntensity = 0.6f;
float RenderSettings::shadowDistance = 16.0f;
bool RenderSettings::skyGradient = false;
Color RenderSettings::skyZenithColor = Color(0.36f, 0.55f, 0.82f, 1.0f);
float RenderSettings::skyStars = 0.0f;
bool RenderSettings::fog = false;
Color RenderSettings::fogColor = Color(0.72f, 0.80f, 0.88f, 1.0f);
// With 30 and 120 the renderer sends a slope of 1/90 per metre.
float RenderSettings::fogStartDistance = 30.0f;
float RenderSettings::fogEndDistance = 120.0f;
float RenderSettings::fogMaxAmount = 1.0f;

void RenderSettings::Reset() {
    ambientSkyColor = Color(0.55f, 0.62f, 0.75f, 1.0f);
    ambientGroundColor = Color(0.32f, 0.29f, 0.26f, 1.0f);
    ambientIntensity = 0.6f;
    shadowDistance = 16.0f;
    skyGradient = false;
    skyZenithColor = Color(0.36f, 0.55f, 0.82f, 1.0f);
    skyStars = 0.0f;
    fog = false;
    fogColor = Color(0.72f, 0.80f, 0.88f, 1.0f);
    fogStartDistance = 30.0f;
    fogEndDistance = 120.0f;
    fogMaxAmount = 1.0f;
}

}  // namespace platform
