/*
 * Copies one place's sky, fog and ambient values into the renderer's static settings, or puts
 * those settings back to their defaults. Both routes write the same shared state, so whichever ran
 * last decides how the whole scene looks.
 */
#include "core/SceneryAtmosphere.h"

#include "platform/render/RenderSettings.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(SceneryAtmosphere)

void SceneryAtmosphere::Reflect(TypeBuilder<SceneryAtmosphere>& t) {
    t.Field("skyZenith", &SceneryAtmosphere::skyZenith)
        .Field("stars", &SceneryAtmosphere::stars)
        .Field("fogColor", &SceneryAtmosphere::fogColor)
        .Field("fogStart", &SceneryAtmosphere::fogStart)
        .Field("fogEnd", &SceneryAtmosphere::fogEnd)
        .Field("fogAmount", &SceneryAtmosphere::fogAmount)
        .Field("ambientSky", &SceneryAtmosphere::ambientSky)
        .Field("ambientGround", &SceneryAtmosphere::ambientGround)
        .Field("ambientIntensity", &SceneryAtmosphere::ambientIntensity);
}

// Copies the fields as they are now; a field changed later has no effect until this is called
// again.
void SceneryAtmosphere::Apply() const {
    RenderSettings::skyGradient = true;
    RenderSettings::skyZenithColor = skyZenith;
    RenderSettings::skyStars = stars;
    // Fog needs a positive amount and a range that runs forwards: with fogStart 30 and fogEnd 30
    // it is off, whatever fogAmount holds.
    RenderSettings::fog = fogAmount > 0.0f && fogEnd > fogStart;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogStartDistance = fogStart;
    RenderSettings::fogEndDistance = fogEnd;
    RenderSettings::fogMaxAmount = fogAmount;
    RenderSettings::ambientSkyColor = ambientSky;
    RenderSettings::ambientGroundColor = ambientGround;
    RenderSettings::ambientIntensity = ambientIntensity;
}

void SceneryAtmosphere::ApplyNone() {
    // Everything back to the renderer's defaults but the shadows' reach, which is not the place's.
    const float shadowDistance = RenderSettings::shadowDistance;
    // Reset overwrites shadowDistance too, so the copy has to be taken before it.
    RenderSettings::Reset();
    RenderSettings::shadowDistance = shadowDistance;
}

}  // namespace Tavrin
