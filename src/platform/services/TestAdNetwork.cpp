/*
 * Plays a scripted ad through the same listener calls a real network would make. Show either
 * reports displayFailed or starts a countdown, and Update, which must be called every frame, runs
 * that countdown down and reports hidden with the reward result.
 */
#include "platform/services/TestAdNetwork.h"

namespace platform {

bool TestAdNetwork::ParseAnswer(const std::string& text, Answer& out) {
    if (text == "none")
        out = Answer::None;
    else if (text == "watched")
        out = Answer::Watched;
    else if (text == "skipped")
        out = Answer::Skipped;
    else
        return false;
    return true;
}

const char* TestAdNetwork::AnswerName(Answer value) {
    switch (value) {
        case Answer::None: return "none";
        case Answer::Watched: return "watched";
        case Answer::Skipped: return "skipped";
    }
    return "?";
}

bool TestAdNetwork::IsReady(Format) const { return answer != Answer::None && !_showing && _loadingFor <= 0.0f; }

// Failed loads become one waiting time: 3 failures keep IsReady false for 3 * 2 = 6 seconds of
// Update.
void TestAdNetwork::FailNextLoads(int count) { _loadingFor = LOAD_RETRY_SECONDS * static_cast<float>(count); }

void TestAdNetwork::Show(Format format) {
    if (!IsReady(format) || failNextShows > 0) {
        if (failNextShows > 0) --failNextShows;
        if (_listener.displayFailed) _listener.displayFailed(format, _showing ? "another ad is on screen" : "no ad loaded");
        return;
    }
    _showing = true;
    _format = format;
    _left = showSeconds;
    ++_shown[static_cast<int>(format)];
    if (_listener.displayed) _listener.displayed(format);
    // With a zero showSeconds the ad closes within this call, so hidden follows displayed without
    // waiting for a frame.
    if (_left <= 0.0f) Update(0.0f);
}

void TestAdNetwork::Update(float unscaledDeltaTime) {
    if (_loadingFor > 0.0f) _loadingFor -= unscaledDeltaTime;
    if (!_showing) return;
    _left -= unscaledDeltaTime;
    if (_left > 0.0f) return;
    // Cleared before the hidden callback so that the listener can already show another ad from
    // inside it.
    _showing = false;
    bool rewarded = _format == Format::Rewarded && answer == Answer::Watched;
    if (_listener.hidden) _listener.hidden(_format, rewarded);
}

}  // namespace platform
