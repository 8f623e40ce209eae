#pragma once
// What an ad network offers the game, whichever network serves: full-screen interstitials and
// rewarded videos that are loaded ahead, shown on request and report when they close. The kit's
// advertising manager drives one network through this interface and owns everything the game sees
// (intervals, the frozen time scale, the callbacks), so a network only loads, shows and reports.
//
// Callbacks arrive on the main thread, from Update or from the Show call itself.
#include <functional>
#include <string>

namespace platform {

class AdNetwork {
public:
    enum class Format { Interstitial = 0, Rewarded = 1 };

    struct Listener {
        // The ad covers the screen now.
        std::function<void(Format)> displayed;
        // The ad is gone; for a rewarded video, whether it ran to the end and granted its reward.
        std::function<void(Format, bool rewarded)> hidden;
        // The ad could not be shown (nothing was displayed; the request is over).
        std::function<void(Format, const std::string& why)> displayFailed;
        // An impression was paid: revenue in dollars, the network that served it, the country.
        std::function<void(Format, double revenue, const std::string& network, const std::string& country)> revenuePaid;
    };

    virtual ~AdNetwork() = default;
    virtual const char* name() const = 0;
    void SetListener(Listener listener) { _listener = std::move(listener); }

    // An ad of the format is loaded and can be shown now.
    virtual bool IsReady(Format format) const = 0;
    // Shows the loaded ad; the listener hears `displayed` then `hidden`, or `displayFailed`.
    virtual void Show(Format format) = 0;
    // Advances a showing ad and pending loads (unscaled seconds).
    virtual void Update(float unscaledDeltaTime) = 0;
    // Whether an ad of either format is on screen.
    virtual bool IsShowing() const = 0;

protected:
    Listener _listener;
};

}  // namespace platform
