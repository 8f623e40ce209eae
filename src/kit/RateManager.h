#pragma once
// The rating pop-up. This platform has none, so a stand-in plays its part: asked to appear, it
// logs "[Mosskit - Rate] ", traces "rate_shown" and counts as on screen for VISIBLE_SECONDS of
// real time (interstitials wait meanwhile). Unforced requests show it at most once a run, as
// stores limit how often their prompt appears; forced ones always do.
#include "kit/BaseManager.h"

namespace Tavrin::Mosskit {

class RateManager : public BaseManager {
    WY_COMPONENT(RateManager, BaseManager)
public:
    static constexpr float VISIBLE_SECONDS = 2.0f;

    bool IsShow() const { return _visibleFor > 0.0f; }
    // Whether the pop-up appears.
    bool Show(bool force);
    // At the end of a level: shows it (not forced) when QXConfig.RateBoxShow is on.
    void OnGameFinished(bool levelComplete);
    int shown() const { return _shown; }

    void Update() override;

private:
    float _visibleFor = 0.0f;
    int _shown = 0;
};

}  // namespace Tavrin::Mosskit
