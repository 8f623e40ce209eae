/*
 * Fades the graphics under an object with a single tween running from 0 to 1, from which each
 * graphic's alpha is worked out between its own start and the shared target.
 */
#include "platform/ui/UiFade.h"

#include <memory>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"

namespace platform {

Tween UiFade::Fade(GameObject* object, float alpha, float duration) {
    if (!object || object->IsDestroyed()) {
        Debug::LogWarning("UiFade::Fade: no object");
        return {};
    }
    struct Track {
        Ref<Graphic> graphic;
        float from = 0.0f;
    };
    struct State {
        std::vector<Track> tracks;
        bool started = false;
    };
    // Shared, so that copies of the callback see the same tracks and the same `started` flag.
    auto state = std::make_shared<State>();
    // The list is fixed at the call: graphics added to the branch later are not faded.
    for (Graphic* g : object->GetComponentsInChildren<Graphic>(true)) state->tracks.push_back({g, 0.0f});
    return Tweens::Value<float>(0.0f, 1.0f, duration,
        [state, alpha](const float& t) {
            if (!state->started) {
                // The start alphas are those when the fade actually begins (after any delay).
                for (Track& track : state->tracks)
                    if (Graphic* g = track.graphic.get()) track.from = g->alpha();
                state->started = true;
            }
            // From 1 to a target of 0, t = 0.25 gives 1 + (0 - 1) * 0.25 = 0.75.
            for (Track& track : state->tracks)
                if (Graphic* g = track.graphic.get()) g->SetAlpha(track.from + (alpha - track.from) * t);
        })
        .SetIgnoreTimeScale(true)
        .SetLink(object);
}

}  // namespace platform
