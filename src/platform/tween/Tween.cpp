/*
 * Moves a tween's play head along its timeline, writes the value found there and fires the
 * callbacks due on the way. Advance, Complete and Restart all end up in MoveTo, which clamps the
 * time, handles the delay, reads the start values once, locates the loop and renders through the
 * subclass's Apply. User code can run in the middle of that and kill or move the same tween, so
 * each step checks _killed and _revision afterwards and stops if it was overtaken. The handle
 * templates at the end forward to the core through a weak pointer.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "platform/debug/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Sequence.h"

namespace platform {
namespace {

float SanitizedSeconds(float seconds, const char* what) {
    if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
    Debug::LogWarning(std::string("Tween: ") + what + " " + std::to_string(seconds) + " is not a length of time; using 0");
    return 0.0f;
}

// A GameObject is matched by a binding to one of its components, but a component is matched only
// by a binding to itself. A binding whose object has died matches nothing.
bool Matches(const Ref<Object>& bound, const Object* object) {
    Object* live = bound.get();
    if (!live || !object) return false;
    if (live == object) return true;
    auto* component = dynamic_cast<Component*>(live);
    return component && component->gameObject() == object;
}

}  // namespace

TweenCore::TweenCore(float duration, Object* target) : _duration(SanitizedSeconds(duration, "duration")), _target(target) {}

void TweenCore::SetEase(Ease ease, float overshoot) {
    _ease = ease;
    _overshoot = overshoot;
    // Render prefers a custom curve whenever one is set, so it must be cleared for the named ease
    // to take effect.
    _customEase = nullptr;
}

void TweenCore::SetEase(EaseFunction curve) { _customEase = std::move(curve); }

void TweenCore::SetLoops(int loops, LoopType type) {
    if (_parent) {
        Debug::LogWarning("Tween.SetLoops: the tween is inside a sequence, whose timeline is already laid out; ignored");
        return;
    }
    // Stores any negative count as -1. The same value goes to _loopsSetting because completing an
    // endless tween overwrites _loops, and Restart needs the configured count back.
    _loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
    _loopsSetting = _loops;
    _loopType = type;
}

void TweenCore::SetDelay(float seconds) {
    if (_parent) {
        Debug::LogWarning("Tween.SetDelay: the tween is inside a sequence, whose timeline is already laid out; ignored");
        return;
    }
    // Time already spent waiting counts too: a tween partway through its delay has _time above 0
    // although _started is still false.
    if (_started || _time > 0.0) {
        Debug::LogWarning("Tween.SetDelay: the tween has already started; ignored");
        return;
    }
    _delay = SanitizedSeconds(seconds, "delay");
}

void TweenCore::SetRelative(bool relative) {
    if (_started) {
        Debug::LogWarning("Tween.SetRelative: the tween has already read its start values; ignored");
        return;
    }
    _relative = relative;
}

// A delay of 0.5 with 3 loops of 2 seconds gives 6.5. The infinite result leaves MoveTo's upper
// clamp without effect.
double TweenCore::FullDuration() const {
    if (_loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(_delay) + static_cast<double>(_duration) * _loops;
}

double TweenCore::Elapsed() const { return std::max(0.0, _time - _delay); }

// A tween still waiting in its delay counts as playing. One inside a sequence also needs every
// enclosing sequence to be playing.
bool TweenCore::IsPlaying() const {
    if (!IsAlive() || _complete || _paused) return false;
    return !_parent || _parent->IsPlaying();
}

bool TweenCore::IsBoundTo(const Object* object) const { return Matches(_target, object) || Matches(_link, object); }

bool TweenCore::TargetsAlive() const {
    // A Ref that was never given an object has no handle; one whose object died has a cleared one.
    if (_target.rawHandle() && !_target.get()) return false;
    if (_link.rawHandle() && !_link.get()) return false;
    return true;
}

// An empty callback still returns the verdict, so callers can use the result without first testing
// whether a callback is set.
bool TweenCore::Fire(const Callback& callback, std::uint32_t revision) {
    if (callback) {
        Callback call = callback;
        call();
    }
    return !_killed && _revision == revision;
}

void TweenCore::Advance(float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        // Frozen time changes nothing, except that a tween with no length at all is still instant.
        if (_complete || _delay > 0.0f || _duration > 0.0f) return;
        deltaTime = 0.0f;
    }
    MoveTo(_time + deltaTime, true);
}

// _paused is not consulted here, so Complete and Restart can move a paused tween. Targets are
// checked first, before a callback or a write could touch a dead object.
void TweenCore::MoveTo(double time, bool events) {
    if (_killed) return;
    if (!TargetsAlive()) {
        KillSilently();
        return;
    }
    // This has to come before FullDuration and Locate: with _loops at -1 the first would return
    // infinity and the second would report loop -2.
    if (_loops < 0 && _duration <= 0.0f) {
        Debug::LogWarning("Tween: an infinite loop of a tween with no length would never end; it plays once");
        _loops = 1;
    }
    // A nested MoveTo from a callback bumps the counter again; the outer call then sees that its
    // own number is stale and leaves the newer state alone.
    const std::uint32_t revision = ++_revision;
    const double previous = _time;
    // Negative and NaN times both become 0.
    _time = std::min(time > 0.0 ? time : 0.0, FullDuration());
    if (_time < _delay) return EnterDelay(previous);
    if (!StartOnce(events, revision)) return;
    const PlayHead head = Locate(_time - _delay);
    if (_time < previous) {
        // Backwards (a sequence playing a yoyo back, or a rewind): values only, no callbacks.
        _completedLoops = head.loop;
        _complete = false;
        Render(head.loop, head.position, false);
        return;
    }
    PlayForward(head, events, revision);
}

void TweenCore::EnterDelay(double previous) {
    // Only a sequence or a restart moves a tween back into its delay: show the start values.
    if (!_started || previous < _delay) return;
    _completedLoops = 0;
    _complete = false;
    Render(0, 0.0, false);
}

bool TweenCore::StartOnce(bool events, std::uint32_t revision) {
    if (!_started) {
        // Set before Startup runs, so a nested move can't read the start values a second time.
        _started = true;
        if (!Startup()) {
            KillSilently();
            return false;
        }
        if (_killed || _revision != revision) return false;
    }
    // Kept apart from _started because a move without events can start the tween; onStart then
    // waits for the first move with events.
    if (events && !_startFired) {
        _startFired = true;
        if (!Fire(onStart, revision)) return false;
    }
    return true;
}

// With 3 loops of 2 seconds, 5 gives loop 2 at position 1, and 4 gives loop 2 at position 0, since
// a boundary belongs to the loop that begins there. Only the final end, 6, is reported as loop 2
// at position 2 and finished, so the end value is what gets written.
TweenCore::PlayHead TweenCore::Locate(double active) const {
    if (_duration <= 0.0f) return {_loops - 1, 0.0, true};
    if (_loops > 0 && active >= static_cast<double>(_duration) * _loops) return {_loops - 1, _duration, true};
    double whole = std::floor(active / _duration);
    // Capped before the cast, as a larger double would not fit an int. The clamp below then holds
    // the position within one loop.
    if (whole > INT_MAX - 2) whole = INT_MAX - 2;
    return {static_cast<int>(whole), std::clamp(active - whole * _duration, 0.0, static_cast<double>(_duration)), false};
}

void TweenCore::PlayForward(const PlayHead& head, bool events, std::uint32_t revision) {
    // Every loop end passed on the way gets its value written and its callback, in order.
    const int lastPassed = head.finished ? _loops - 1 : head.loop;
    while (_completedLoops < lastPassed) {
        if (!Render(_completedLoops, _duration, events)) return;
        // Counted before the callback, so onStepComplete sees its own loop included, and a move
        // made from the callback starts from the right count.
        ++_completedLoops;
        if (events && !Fire(onStepComplete, revision)) return;
    }
    if (!Render(head.loop, head.position, events)) return;
    if (events && !Fire(onUpdate, revision)) return;
    if (head.finished && !_complete) {
        // Marked before the callbacks, so a Kill(true) from one of them doesn't complete the tween
        // again. A Restart from one bumps _revision, which makes Fire return false and skips the
        // auto-kill below.
        _complete = true;
        _completedLoops = _loops;
        if (events) {
            if (!Fire(onStepComplete, revision)) return;
            if (!Fire(onComplete, revision)) return;
        }
        // A tween inside a sequence stays alive after completing, because the sequence may still
        // move it backwards.
        if (_autoKill && !_parent) Kill(false);
    }
}

bool TweenCore::Render(int loop, double position, bool events) {
    const std::uint32_t revision = _revision;
    position = _duration > 0.0f ? std::clamp(position, 0.0, static_cast<double>(_duration)) : 0.0;
    // In loop 1 of a 2-second yoyo, position 0.5 becomes 1.5, so linear progress is 0.75 and
    // falling.
    if (_loopType == LoopType::Yoyo && loop % 2 == 1) position = _duration - position;
    _loopPosition = position;
    // A tween with no length goes straight to its end value.
    const float linear = _duration > 0.0f ? static_cast<float>(position / _duration) : 1.0f;
    const float eased = _customEase ? _customEase(linear) : Easing::Evaluate(_ease, linear, _overshoot);
    // A custom curve is user code and may have killed or moved the tween, so this is checked
    // before anything is written. The targets are tested again below for the same reason.
    if (_killed || _revision != revision) return false;
    if (!TargetsAlive() || !Apply(eased, linear, loop, events)) {
        KillSilently();
        return false;
    }
    return !_killed && _revision == revision;
}

void TweenCore::Complete() {
    if (_killed) return;
    if (_parent) {
        Debug::LogWarning("Tween.Complete: the tween is inside a sequence; complete the sequence instead");
        return;
    }
    CompleteNow();
}

// Used by Complete and by Kill(true). It has no check for a parent, so killing a nested tween with
// completion does work.
void TweenCore::CompleteNow() {
    if (!TargetsAlive()) {
        KillSilently();
        return;
    }
    // An endless tween ends with the loop it is in.
    if (_loops < 0) _loops = _completedLoops < INT_MAX - 1 ? _completedLoops + 1 : INT_MAX - 1;
    MoveTo(FullDuration(), true);
}

void TweenCore::Kill(bool complete) {
    if (_killed) return;
    if (complete && !_complete) {
        CompleteNow();
        if (_killed) return;  // it ended on its own (auto-kill, or a dead target)
    }
    // Set before OnKilled and onKill run, so a Kill called from inside them returns at once and
    // onKill can't fire twice.
    _killed = true;
    OnKilled(false);
    if (onKill) {
        // Runs a copy, since the callback may assign a new onKill while it executes.
        Callback call = onKill;
        call();
    }
}

void TweenCore::KillSilently() {
    if (_killed) return;
    _killed = true;
    OnKilled(true);
}

void TweenCore::Restart() {
    if (_killed) return;
    if (_parent) {
        Debug::LogWarning("Tween.Restart: the tween is inside a sequence; restart the sequence instead");
        return;
    }
    if (!TargetsAlive()) {
        KillSilently();
        return;
    }
    _paused = false;
    _loops = _loopsSetting;
    // Nothing has been read or written yet, so rewinding the clock is enough; the start values are
    // still read once the delay is over.
    if (!_started) {
        _time = 0.0;
        return;
    }
    // Moves without events, and _startFired is not reset, so an onStart that has already fired
    // does not fire again on the replay.
    MoveTo(0.0, false);
    // With neither delay nor duration the play head doesn't move, and MoveTo leaves these two as
    // they were. Clearing them lets the next Advance play the tween again.
    _complete = false;
    _completedLoops = 0;
}

void TweenCore::Pause() {
    if (_parent) {
        Debug::LogWarning("Tween.Pause: the tween is inside a sequence; pause the sequence instead");
        return;
    }
    // _revision is left alone, so a pause made from a callback still lets the current step finish.
    _paused = true;
}

void TweenCore::Play() {
    if (_parent) {
        Debug::LogWarning("Tween.Play: the tween is inside a sequence; play the sequence instead");
        return;
    }
    _paused = false;
}

// ---- handles ----

template <class Self>
template <class Change>
Self TweenControls<Self>::With(Change&& change) const {
    // The locked pointer keeps the core alive while `change` runs. A killed core that something
    // still owns is skipped as well.
    if (auto core = _core.lock(); core && !core->killed()) change(*core);
    return Me();
}

// Also puts the overshoot back to its default, through the core's default argument.
template <class Self>
Self TweenControls<Self>::SetEase(Ease ease) const {
    return With([&](TweenCore& c) { c.SetEase(ease); });
}
template <class Self>
Self TweenControls<Self>::SetEase(Ease ease, float overshoot) const {
    return With([&](TweenCore& c) { c.SetEase(ease, overshoot); });
}
template <class Self>
Self TweenControls<Self>::SetEase(EaseFunction curve) const {
    return With([&](TweenCore& c) { c.SetEase(std::move(curve)); });
}
template <class Self>
Self TweenControls<Self>::SetLoops(int loops, LoopType type) const {
    return With([&](TweenCore& c) { c.SetLoops(loops, type); });
}
template <class Self>
Self TweenControls<Self>::SetDelay(float seconds) const {
    return With([&](TweenCore& c) { c.SetDelay(seconds); });
}
template <class Self>
Self TweenControls<Self>::SetIgnoreTimeScale(bool ignore) const {
    return With([&](TweenCore& c) { c.SetIgnoreTimeScale(ignore); });
}
template <class Self>
Self TweenControls<Self>::SetRelative(bool relative) const {
    return With([&](TweenCore& c) { c.SetRelative(relative); });
}
template <class Self>
Self TweenControls<Self>::SetAutoKill(bool autoKill) const {
    return With([&](TweenCore& c) { c.SetAutoKill(autoKill); });
}
template <class Self>
Self TweenControls<Self>::SetLink(Object* link) const {
    return With([&](TweenCore& c) { c.SetLink(link); });
}
// Each event has a single slot, so setting a callback replaces the previous one.
template <class Self>
Self TweenControls<Self>::OnStart(Callback callback) const {
    return With([&](TweenCore& c) { c.onStart = std::move(callback); });
}
template <class Self>
Self TweenControls<Self>::OnUpdate(Callback callback) const {
    return With([&](TweenCore& c) { c.onUpdate = std::move(callback); });
}
template <class Self>
Self TweenControls<Self>::OnStepComplete(Callback callback) const {
    return With([&](TweenCore& c) { c.onStepComplete = std::move(callback); });
}
template <class Self>
Self TweenControls<Self>::OnComplete(Callback callback) const {
    return With([&](TweenCore& c) { c.onComplete = std::move(callback); });
}
template <class Self>
Self TweenControls<Self>::OnKill(Callback callback) const {
    return With([&](TweenCore& c) { c.onKill = std::move(callback); });
}

// The control calls hold a strong reference for their whole run: callbacks may end the tween, and
// the manager may drop it, while its code is still on the stack.
template <class Self>
void TweenControls<Self>::Kill(bool complete) const {
    if (auto core = _core.lock()) core->Kill(complete);
}
template <class Self>
void TweenControls<Self>::Complete() const {
    if (auto core = _core.lock()) core->Complete();
}
template <class Self>
void TweenControls<Self>::Pause() const {
    // The core's own Pause and Play don't test for a killed tween, unlike its Kill, Complete and
    // Restart, so the handle does it.
    if (auto core = _core.lock(); core && !core->killed()) core->Pause();
}
template <class Self>
void TweenControls<Self>::Play() const {
    if (auto core = _core.lock(); core && !core->killed()) core->Play();
}
template <class Self>
void TweenControls<Self>::Restart() const {
    if (auto core = _core.lock()) core->Restart();
}

// Turns false as soon as the target or link dies, even before the next move drops the tween.
template <class Self>
bool TweenControls<Self>::IsActive() const {
    auto core = _core.lock();
    return core && core->IsAlive();
}
template <class Self>
bool TweenControls<Self>::IsPlaying() const {
    auto core = _core.lock();
    return core && core->IsPlaying();
}
// With auto-kill on, a tween outside a sequence is normally killed in the step that completes it,
// so this holds only during its last onStepComplete and onComplete.
template <class Self>
bool TweenControls<Self>::IsComplete() const {
    auto core = _core.lock();
    return core && core->IsAlive() && core->complete();
}
template <class Self>
float TweenControls<Self>::Elapsed(bool includeLoops) const {
    auto core = _core.lock();
    if (!core || !core->IsAlive()) return 0.0f;
    const double elapsed = core->Elapsed();
    const double length = core->duration();
    if (includeLoops || length <= 0.0) return static_cast<float>(elapsed);
    // Tested before the remainder is taken: 3 loops of 2 seconds end at 6, which would otherwise
    // come out as 0. In mid-play, 5 gives 1.
    if (core->complete()) return static_cast<float>(length);
    return static_cast<float>(elapsed - std::floor(elapsed / length) * length);
}
template <class Self>
float TweenControls<Self>::Duration(bool includeLoops) const {
    auto core = _core.lock();
    if (!core || !core->IsAlive()) return 0.0f;
    if (!includeLoops) return core->duration();
    // An endless tween that was completed has a finite count by now, and so a finite length, until
    // Restart brings the setting back.
    if (core->loops() < 0) return std::numeric_limits<float>::infinity();
    return core->duration() * static_cast<float>(core->loops());
}
template <class Self>
float TweenControls<Self>::Delay() const {
    auto core = _core.lock();
    return core && core->IsAlive() ? core->delay() : 0.0f;
}
template <class Self>
int TweenControls<Self>::Loops() const {
    auto core = _core.lock();
    return core && core->IsAlive() ? core->loops() : 0;
}
template <class Self>
int TweenControls<Self>::CompletedLoops() const {
    auto core = _core.lock();
    return core && core->IsAlive() ? core->completedLoops() : 0;
}

// The member templates are defined only in this source file, so each handle type must be
// instantiated here; a new one without its line would fail to link.
template class TweenControls<Tween>;
template class TweenControls<Sequence>;

}  // namespace platform
