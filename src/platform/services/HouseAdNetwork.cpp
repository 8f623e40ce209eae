/*
 * Runs one ad at a time: Show starts the clock, Update advances it and Close ends the ad, with the
 * listener told at each end.
 */
#include "platform/services/HouseAdNetwork.h"

#include <algorithm>

namespace platform {

HouseAdNetwork::HouseAdNetwork() : _promotions{"UI/coin"} {}

bool HouseAdNetwork::IsReady(Format) const { return !_showing; }

void HouseAdNetwork::SetPromotions(std::vector<std::string> pictures) {
    // An empty list is ignored because promotion() takes a remainder by the list's size.
    if (!pictures.empty()) _promotions = std::move(pictures);
}

void HouseAdNetwork::Show(Format format) {
    if (_showing) {
        if (_listener.displayFailed) _listener.displayFailed(format, "another ad is on screen");
        return;
    }
    // Set before the callbacks, so a listener already sees the ad as showing.
    _showing = true;
    _format = format;
    _elapsed = 0.0f;
    if (_listener.displayed) _listener.displayed(format);
    if (_listener.revenuePaid) _listener.revenuePaid(format, REVENUE_PER_IMPRESSION, name(), "");
}

void HouseAdNetwork::Update(float unscaledDeltaTime) {
    if (_showing) _elapsed += unscaledDeltaTime;
}

bool HouseAdNetwork::CanClose() const {
    if (!_showing) return false;
    return _format == Format::Rewarded || _elapsed >= CLOSABLE_AFTER;
}

float HouseAdNetwork::SecondsLeft() const {
    const float end = _format == Format::Rewarded ? REWARDED_SECONDS : CLOSABLE_AFTER;
    // An interstitial at 1.2 seconds has 1.8 left; past the end it stays 0.
    return std::max(0.0f, end - _elapsed);
}

void HouseAdNetwork::Close() {
    if (!CanClose()) return;
    const bool rewarded = Granted();
    // Cleared before the callback, so the listener can show another ad from inside it.
    _showing = false;
    ++_next;
    if (_listener.hidden) _listener.hidden(_format, rewarded);
}

}  // namespace platform
