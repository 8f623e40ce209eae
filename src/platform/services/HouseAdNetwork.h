#pragma once
// Our own ads, for when no ad network can be reached: full-screen interstitials and rewarded
// videos promoting the game's own content, always loaded. The network keeps the ad's clock; the
// kit draws it (a promotion picture, a countdown and a close button) from what this reports.
//
// An interstitial may be closed once CLOSABLE_AFTER seconds have passed; a rewarded video may be
// closed at any time but grants its reward only when it ran REWARDED_SECONDS to the end. Each ad
// shown pays a small, fixed revenue, reported as networks do, per impression.
#include <string>
#include <vector>

#include "platform/services/AdNetwork.h"

namespace platform {

class HouseAdNetwork : public AdNetwork {
public:
    static constexpr float CLOSABLE_AFTER = 3.0f;
    static constexpr float REWARDED_SECONDS = 6.0f;
    // What one impression earns, in dollars: small enough that reports accumulate.
    static constexpr double REVENUE_PER_IMPRESSION = 0.00004;

    HouseAdNetwork();
    const char* name() const override { return "house"; }
    bool IsReady(Format format) const override;
    void Show(Format format) override;
    void Update(float unscaledDeltaTime) override;
    bool IsShowing() const override { return _showing; }

    // The ad on screen: its format, the seconds it has run, whether it may be closed now, the
    // seconds left until it may be (or, for a video, until its reward), and its promotion.
    Format format() const { return _format; }
    float elapsed() const { return _elapsed; }
    bool CanClose() const;
    float SecondsLeft() const;
    bool Granted() const { return _format == Format::Rewarded && _elapsed >= REWARDED_SECONDS; }
    const std::string& promotion() const { return _promotions[_next % _promotions.size()]; }
    // The player's tap on the close button; ignored while the ad may not be closed.
    void Close();
    // The pictures promoted in turn (resource paths).
    void SetPromotions(std::vector<std::string> pictures);

private:
    bool _showing = false;
    Format _format = Format::Interstitial;
    float _elapsed = 0.0f;
    size_t _next = 0;
    std::vector<std::string> _promotions;
};

}  // namespace platform
