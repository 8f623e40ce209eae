#pragma once
// The tween core (one running animation: its timing, loops, ease, callbacks and play state) and the
// handle callers hold to configure and control it.
//
// Timeline of a tween: its delay, then its duration once per loop. Start values are read when the
// delay is over, not when the tween is made. Callbacks, in the order they can fire in one step:
// OnStart (once, when the start values are read), OnStepComplete (each loop end), OnUpdate (after
// every step that wrote a value), OnComplete (after the last loop) and OnKill (once, when the tween
// ends, except when its target dies or TweenManager::Clear drops it).
//
// A tween bound to a target (the Transform it moves, or any Object given to a generic tween or to
// SetLink) is dropped silently — no callback at all, not even OnKill — as soon as that object is
// destroyed, because the callbacks may well reach into it.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/scene/Ref.h"
#include "platform/tween/Ease.h"

namespace platform {

// What a tween does at the end of a loop that is not its last.
enum class LoopType {
    Restart,  // jump back to the start and play again
    Yoyo,  // play backwards to the start, then forwards again, and so on
    Incremental,  // carry on from the end: each loop adds (end - start) again
};

class SequenceCore;
class TweenManager;
template <class Self>
class TweenControls;

class TweenCore {
public:
    using Callback = std::function<void()>;

    // The ease of every new tween (sequences and shakes start from Linear instead).
    static constexpr Ease DEFAULT_EASE = Ease::OutQuad;

    // `target` may be null for a tween that touches no scene object.
    explicit TweenCore(float duration, Object* target = nullptr);
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Settings. Timing (delay, loops) is locked once the tween sits inside a sequence.
    void SetEase(Ease ease, float overshoot = Easing::BACK_OVERSHOOT);
    void SetEase(EaseFunction curve);
    void SetLoops(int loops, LoopType type);
    void SetDelay(float seconds);
    void SetIgnoreTimeScale(bool ignore) { _ignoreTimeScale = ignore; }
    void SetRelative(bool relative);
    void SetAutoKill(bool autoKill) { _autoKill = autoKill; }
    void SetLink(Object* link) { _link = Ref<Object>(link); }
    Callback onStart, onUpdate, onStepComplete, onComplete, onKill;

    // State.
    float duration() const { return _duration; }  // one loop
    float delay() const { return _delay; }
    int loops() const { return _loops; }  // -1 = infinite
    LoopType loopType() const { return _loopType; }
    bool ignoresTimeScale() const { return _ignoreTimeScale; }
    // Delay plus every loop; infinity for infinite loops.
    double FullDuration() const;
    // Time played since the delay ended, every loop counted.
    double Elapsed() const;
    int completedLoops() const { return _completedLoops; }
    bool started() const { return _started; }
    bool complete() const { return _complete; }
    bool paused() const { return _paused; }
    bool killed() const { return _killed; }
    // Not killed and its target and link (when it has them) still exist.
    bool IsAlive() const { return !_killed && TargetsAlive(); }
    bool IsPlaying() const;
    bool IsNested() const { return _parent != nullptr; }
    // Bound (as target or link) to `object`, or to a component of `object` when it is a GameObject.
    bool IsBoundTo(const Object* object) const;

    // Control. Complete, Restart, Pause and Play are for tweens that are not inside a sequence.
    void Advance(float deltaTime);  // one frame, from the manager
    void Complete();  // jump to the end (of the current loop, for infinite loops)
    void Kill(bool complete = false);
    void KillSilently();  // no callbacks at all
    void Restart();
    void Pause();
    void Play();

    // Moves the play head to `time` on the tween's own timeline (delay included, clamped to it)
    // and writes the value there. Callbacks fire only with `events` and only when moving forward.
    void MoveTo(double time, bool events);

    // Sequences: the sequence's own children bound to `object`.
    virtual bool HasChildBoundTo(const Object* /*object*/) const { return false; }
    virtual void KillChildrenBoundTo(const Object* /*object*/, bool /*complete*/) {}

protected:
    // Reads the start values. False when the target has gone.
    virtual bool Startup() = 0;
    // Writes the value at eased progress `eased` (linear progress `linear`, both already reversed
    // on the backward half of a yoyo) in loop number `loop`. False when the target has gone.
    virtual bool Apply(float eased, float linear, int loop, bool events) = 0;
    // Called once when the tween is killed, before OnKill.
    virtual void OnKilled(bool /*silent*/) {}

    // How many (end - start) an Incremental loop `loop` adds.
    int Increments(int loop) const { return _loopType == LoopType::Incremental ? loop : 0; }
    bool relative() const { return _relative; }
    // Seconds into the loop being written (reversed on a yoyo's backward half), in full precision.
    double loopPosition() const { return _loopPosition; }
    // True when the eased progress is the linear one (no curve to apply).
    bool easesLinearly() const { return !_customEase && _ease == Ease::Linear; }
    bool TargetsAlive() const;
    // Runs a callback (a copy of it, so it may replace or kill itself). False when it killed the
    // tween or moved its play head, so the caller must stop.
    bool Fire(const Callback& callback, std::uint32_t revision);

    float _duration;
    Ease _ease = DEFAULT_EASE;

private:
    friend class SequenceCore;
    friend class TweenManager;

    // MoveTo's steps. Where the play head stands in the active part (after the delay): the loop, the
    // seconds into it, and whether the last loop is done.
    struct PlayHead {
        int loop;
        double position;
        bool finished;
    };
    void EnterDelay(double previous);
    // The start values read and onStart fired, each the first time; false when MoveTo must stop.
    bool StartOnce(bool events, std::uint32_t revision);
    PlayHead Locate(double active) const;
    void PlayForward(const PlayHead& head, bool events, std::uint32_t revision);
    bool Render(int loop, double position, bool events);
    void CompleteNow();

    float _overshoot = Easing::BACK_OVERSHOOT;
    EaseFunction _customEase;
    float _delay = 0.0f;
    int _loops = 1;
    int _loopsSetting = 1;  // as configured; Complete turns an endless tween into a finite one
    LoopType _loopType = LoopType::Restart;
    bool _ignoreTimeScale = false;
    bool _relative = false;
    bool _autoKill = true;
    bool _paused = false;
    Ref<Object> _target;
    Ref<Object> _link;

    double _time = 0.0;  // play head, delay included
    double _loopPosition = 0.0;
    int _completedLoops = 0;
    bool _started = false;
    bool _startFired = false;
    bool _complete = false;
    bool _killed = false;
    std::uint32_t _revision = 0;  // bumped by every MoveTo, so an outer one sees it was overtaken
    SequenceCore* _parent = nullptr;  // the sequence that owns and drives this tween
};

// The operations every handle shares; Self is the handle type the fluent setters return. A handle
// is a weak reference: once the tween has ended every setter does nothing and every query reports
// an inactive tween, so a handle may be kept and called at any time.
template <class Self>
class TweenControls {
public:
    using Callback = TweenCore::Callback;

    // Fluent setters. SetDelay and SetLoops are refused (with a warning) once the tween is inside
    // a sequence, and SetDelay once it has started.
    Self SetEase(Ease ease) const;
    Self SetEase(Ease ease, float overshoot) const;  // overshoot of the Back curves
    Self SetEase(EaseFunction curve) const;
    // loops: 1 = once, -1 (any negative) = forever; 0 counts as 1.
    Self SetLoops(int loops, LoopType type = LoopType::Restart) const;
    Self SetDelay(float seconds) const;
    // Run on unscaled time (UI that must animate while the game is paused at time scale 0).
    // Tweens inside a sequence follow the sequence's time.
    Self SetIgnoreTimeScale(bool ignore = true) const;
    // The end value is an offset from the start value (read when the tween starts).
    Self SetRelative(bool relative = true) const;
    // false: the tween stays after completing (inactive until Restart) until killed.
    Self SetAutoKill(bool autoKill) const;
    // Also drop the tween silently when `link` is destroyed (for callbacks that reach into it);
    // kill-by-target matches it too.
    Self SetLink(Object* link) const;
    Self OnStart(Callback callback) const;
    Self OnUpdate(Callback callback) const;
    Self OnStepComplete(Callback callback) const;
    Self OnComplete(Callback callback) const;
    Self OnKill(Callback callback) const;

    // Control; all are no-ops on an ended tween.
    // complete = true: jump to the end value and call OnComplete first; then OnKill.
    void Kill(bool complete = false) const;
    // Jump to the end and call OnComplete (then it ends, unless auto-kill is off). Infinite loops end
    // at the end of the current loop.
    void Complete() const;
    void Pause() const;
    void Play() const;
    // Back to the start values (read the first time) and play again, delay included.
    void Restart() const;

    // Queries.
    bool IsActive() const;  // not ended (it may be waiting, paused or complete with auto-kill off)
    bool IsPlaying() const;  // active, not paused and not complete
    bool IsComplete() const;
    // Seconds played since the delay; includeLoops = false: within the current loop.
    float Elapsed(bool includeLoops = true) const;
    // One loop; includeLoops = true: every loop (infinity for infinite loops), delay excluded.
    float Duration(bool includeLoops = false) const;
    float Delay() const;
    int Loops() const;
    int CompletedLoops() const;

    // The core itself (null once the tween has ended), for engine code that needs more.
    std::shared_ptr<TweenCore> core() const { return _core.lock(); }

protected:
    TweenControls() = default;
    explicit TweenControls(std::weak_ptr<TweenCore> core) : _core(std::move(core)) {}

    std::weak_ptr<TweenCore> _core;

private:
    Self Me() const { return static_cast<const Self&>(*this); }
    // Applies a setting to a live core; returns the handle for chaining.
    template <class Change>
    Self With(Change&& change) const;
};

// Handle to a tween. Default-constructed or ended handles are inert.
class Tween : public TweenControls<Tween> {
public:
    Tween() = default;
    explicit Tween(std::weak_ptr<TweenCore> core) : TweenControls(std::move(core)) {}
};

}  // namespace platform
