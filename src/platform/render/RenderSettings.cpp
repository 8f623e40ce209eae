#include "platform/render/RenderSettings.h"

namespace platform {

Color RenderSettings::ambientSkyColor = Color(0.55f, 0.62f, 0.75f, 1.0f);
Color RenderSettings::ambientGroundColor = Color(0.32f, 0.29f, 0.26f, 1.0f);
float RenderSettings::ambientIntensity = 0.6f;
float RenderSettings::shadowDistance = 16.0f;

void RenderSettings::Reset() {
    ambientSkyColor = Color(0.55f, 0.62f, 0.75f, 1.0f);
    ambientGroundColor = Color(0.32f, 0.29f, 0.26f, 1.0f);
    ambientIntensity = 0.6f;
    shadowDistance = 16.0f;
}

}  // namespace platform
