#pragma once
// A scripted ad network for tests and the command line: every ad is always loaded (or never, in
// the no-fill mode), a shown ad stays on screen for `showSeconds` of unscaled time, and a rewarded
// video either runs to the end (Watched) or is closed early (Skipped). Tests can also make the
// next loads fail (each retried LOAD_RETRY_SECONDS later) or the next shows fail. Nothing is
// drawn: the game only sees the ad's time on screen.
#include "platform/services/AdNetwork.h"

namespace platform {

class TestAdNetwork : public AdNetwork {
public:
    enum class Answer { None = 0, Watched = 1, Skipped = 2 };
    // `none`, `watched` or `skipped`; false for anything else.
    static bool ParseAnswer(const std::string& text, Answer& out);
    static const char* AnswerName(Answer answer);

    explicit TestAdNetwork(Answer answer = Answer::Watched) : answer(answer) {}

    Answer answer;
    float showSeconds = 0.5f;
    // The next this-many Show calls report a display failure.
    int failNextShows = 0;
    // Seconds after a failed load before the next try, as ad networks retry.
    static constexpr float LOAD_RETRY_SECONDS = 2.0f;
    // The next this-many loads fail: no ad is ready until they have been retried.
    void FailNextLoads(int count);

    const char* name() const override { return "test"; }
    bool IsReady(Format format) const override;
    void Show(Format format) override;
    void Update(float unscaledDeltaTime) override;
    bool IsShowing() const override { return _showing; }

    int shown(Format format) const { return _shown[static_cast<int>(format)]; }

private:
    bool _showing = false;
    Format _format = Format::Interstitial;
    float _left = 0.0f;
    float _loadingFor = 0.0f;  // seconds until an ad is loaded again
    int _shown[2] = {0, 0};
};

}  // namespace platform
