#pragma once
// The air of a place: its sky overhead, its distance fog and its ambient light. A scenery template
// carries one on its root; when the scenery is loaded its values become the renderer's scene-wide
// settings, so each place brings its own sky (a night street its night) and its far edge melts
// into the horizon instead of ending against the sky. The horizon colour itself stays the camera's
// background, which the scenery's "COLOR" object sets.
#include "core/QXBehaviour.h"
#include "platform/math/Color.h"

namespace Tavrin {

class SceneryAtmosphere : public QXBehaviour {
    WY_COMPONENT(SceneryAtmosphere, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<SceneryAtmosphere>& t);

    // The sky's colour straight up, and how starry it is (0 to 1).
    platform::Color skyZenith = platform::Color(0.36f, 0.55f, 0.82f, 1.0f);
    float stars = 0.0f;
    // Linear fog from fogStart to fogEnd metres, up to fogAmount of fogColor (normally the horizon's).
    platform::Color fogColor = platform::Color(0.72f, 0.80f, 0.88f, 1.0f);
    float fogStart = 30.0f;
    float fogEnd = 120.0f;
    float fogAmount = 1.0f;
    // The hemisphere ambient: from the sky above, from the ground below.
    platform::Color ambientSky = platform::Color(0.55f, 0.62f, 0.75f, 1.0f);
    platform::Color ambientGround = platform::Color(0.32f, 0.29f, 0.26f, 1.0f);
    float ambientIntensity = 0.6f;

    // Makes these the renderer's settings.
    void Apply() const;
    // A place without an atmosphere: a flat background, no fog, the renderer's default ambient.
    static void ApplyNone();
};

}  // namespace Tavrin
