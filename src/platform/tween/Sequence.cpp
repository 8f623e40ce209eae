/*
 * Plays a sorted list of tweens and callbacks from one playhead. The builders fill the list before
 * the start, with Place checking each tween and taking it over. From then on Apply turns the
 * sequence's progress into a time, and PlayForward or PlayBackward moves each child to its own
 * local time. User code can run in the middle of a pass, so the passes stop as soon as the
 * sequence is killed or its revision changes.
 */
#include "platform/tween/Sequence.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/debug/Log.h"

namespace platform {
namespace {

void Warn(const char* operation, const char* problem) {
    Debug::LogWarning(std::string("Sequence.") + operation + ": " + problem + "; ignored");
}

// NaN and infinity are refused as well as negative times, since the list is sorted by start time
// and the duration has to stay finite.
bool ValidSeconds(float seconds, const char* operation) {
    if (std::isfinite(seconds) && seconds >= 0.0f) return true;
    Warn(operation, ("the time " + std::to_string(seconds) + " is not a length of time").c_str());
    return false;
}

}  // namespace

// A linear ease lets Apply use the exact loop position instead of a rounded fraction of the
// duration.
SequenceCore::SequenceCore() : TweenCore(0.0f) { _ease = Ease::Linear; }

// A killed sequence refuses silently; one that has begun to count time, even before its start,
// refuses with a warning.
bool SequenceCore::CanBuild(const char* operation) const {
    if (killed()) return false;
    if (started() || _time > 0.0) {
        Warn(operation, "the sequence has already started; it can only be built before it plays");
        return false;
    }
    return true;
}

// All the refusals come before the first change, so a refused tween and the sequence both stay as
// they were.
bool SequenceCore::Place(float atPosition, const std::shared_ptr<TweenCore>& tween, const char* operation) {
    if (!CanBuild(operation) || !ValidSeconds(atPosition, operation)) return false;
    if (!tween || !tween->IsAlive()) {
        Warn(operation, "the tween has already ended");
        return false;
    }
    if (tween->_parent) {
        Warn(operation, "the tween is already inside a sequence");
        return false;
    }
    if (tween->_started || tween->_time > 0.0) {
        Warn(operation, "the tween is already playing on its own");
        return false;
    }
    // Walks up through the enclosing sequences, so a loop through several levels is caught as well
    // as a sequence added to itself. Such a loop would make the recursive calls endless.
    for (const TweenCore* p = this; p; p = p->_parent)
        if (p == tween.get()) {
            Warn(operation, "a sequence cannot contain itself");
            return false;
        }
    // An endless child would give the sequence no finite length.
    if (tween->_loops < 0) {
        Debug::LogWarning(
            std::string("Sequence.") + operation + ": a tween inside a sequence cannot loop forever; it plays once");
        tween->_loops = tween->_loopsSetting = 1;
    }
    tween->_parent = this;
    tween->_paused = false;
    _duration = std::max(_duration, atPosition + static_cast<float>(tween->FullDuration()));
    AddItem(Item{atPosition, tween, {}});
    return true;
}

void SequenceCore::AddItem(Item item) {
    // Finds the first item that starts strictly later, so a new item goes behind those with an
    // equal start.
    auto at = std::upper_bound(
        _items.begin(), _items.end(), item.start, [](float start, const Item& other) { return start < other.start; });
    _items.insert(at, std::move(item));
}

bool SequenceCore::Append(const std::shared_ptr<TweenCore>& tween) {
    // Read before Place, which extends the duration. After two 1-second tweens the second starts
    // at 1 and the duration is 2, so a following Join also starts at 1.
    const float at = _duration;
    if (!Place(at, tween, "Append")) return false;
    _lastStart = at;
    return true;
}

// Leaves _lastStart alone, so several joins in a row share one start.
bool SequenceCore::Join(const std::shared_ptr<TweenCore>& tween) { return Place(_lastStart, tween, "Join"); }

bool SequenceCore::Insert(float atPosition, const std::shared_ptr<TweenCore>& tween) {
    if (!Place(atPosition, tween, "Insert")) return false;
    _lastStart = atPosition;
    return true;
}

bool SequenceCore::AppendInterval(float seconds) {
    if (!CanBuild("AppendInterval") || !ValidSeconds(seconds, "AppendInterval")) return false;
    // The gap's own start is recorded, so a Join after it runs alongside the gap, not behind it.
    _lastStart = _duration;
    _duration += seconds;
    return true;
}

bool SequenceCore::PrependInterval(float seconds) {
    if (!CanBuild("PrependInterval") || !ValidSeconds(seconds, "PrependInterval")) return false;
    // The same shift for every item keeps the list sorted, and moving _lastStart too keeps Join
    // lined up with the same item.
    for (Item& item : _items) item.start += seconds;
    _lastStart += seconds;
    _duration += seconds;
    return true;
}

bool SequenceCore::AppendCallback(Callback callback) {
    if (!CanBuild("AppendCallback")) return false;
    _lastStart = _duration;
    AddItem(Item{_duration, nullptr, std::move(callback)});
    return true;
}

bool SequenceCore::InsertCallback(float atPosition, Callback callback) {
    if (!CanBuild("InsertCallback") || !ValidSeconds(atPosition, "InsertCallback")) return false;
    // A callback past the end lengthens the sequence; otherwise the playhead would never reach it.
    _duration = std::max(_duration, atPosition);
    _lastStart = atPosition;
    AddItem(Item{atPosition, nullptr, std::move(callback)});
    return true;
}

bool SequenceCore::Apply(float eased, float /*linear*/, int loop, bool events) {
    // Taken before any callback can run, for comparison after each one.
    const std::uint32_t revision = _revision;
    // Linear time is taken as it is, so that items placed at exact times are reached exactly.
    double target = 0.0;
    // An eased value is cut to [0, 1], so an overshooting curve holds at the ends. At 0.25 of a
    // 2-second sequence the target is 0.5.
    if (_duration > 0.0f)
        target = easesLinearly() ? loopPosition() : std::clamp(static_cast<double>(eased), 0.0, 1.0) * _duration;
    // A new loop that does not run backwards starts over: everything back to its start values.
    if (_renderedLoop >= 0 && loop != _renderedLoop && loopType() != LoopType::Yoyo) {
        if (!Rewind(revision)) return true;
    }
    _renderedLoop = loop;
    // Equal times count as forward, which lets callbacks at time 0 fire when the first target is
    // also 0.
    const bool done =
        target >= _playhead ? PlayForward(_playhead, target, events, revision) : PlayBackward(_playhead, target, revision);
    // An interrupted pass must not write its outdated target over state that a callback has just
    // changed.
    if (done) _playhead = target;
    // The children check their own targets; the sequence itself has none to lose.
    return true;
}

// Callbacks fire when their time lies after `from` and up to `to`. One at 1.0 fires on the move
// from 0.9 to 1.0, and not again from 1.0 to 1.1.
bool SequenceCore::PlayForward(double from, double to, bool events, std::uint32_t revision) {
    // A callback at 0 is never later than a `from` of 0, so this flag lets it through once. It is
    // cleared before any callback runs.
    const bool zeroPending = _zeroPending && from <= 0.0;
    _zeroPending = _zeroPending && !zeroPending;
    // The items vector cannot change during play: building is refused once the sequence started.
    for (size_t i = 0; i < _items.size(); ++i) {
        Item& item = _items[i];
        // Sorted by start, so nothing further on is due either.
        if (item.start > to) break;
        if (!item.tween) {
            const bool passed = item.start > from || (zeroPending && item.start <= from);
            if (passed && events && !Fire(item.callback, revision)) return false;
            continue;
        }
        TweenCore& child = *item.tween;
        if (child.killed()) continue;
        // Capped at the child's full length: a 1-second child placed at 0.5 stands at 1, not 1.5,
        // when the sequence is at 2. A child already there is skipped.
        const double local = std::min(to - item.start, child.FullDuration());
        if (child._started && child._time == local) continue;  // finished earlier, nothing new
        child.MoveTo(to - item.start, events);
        if (killed() || _revision != revision) return false;
    }
    return true;
}

// Goes from the last item to the first, so when several tweens change the same value the earliest
// one writes last and its start value stands. Children are moved with events off, and callback
// items are passed over.
bool SequenceCore::PlayBackward(double from, double to, std::uint32_t revision) {
    (void)from;
    for (size_t i = _items.size(); i-- > 0;) {
        Item& item = _items[i];
        if (!item.tween || item.tween->killed()) continue;
        TweenCore& child = *item.tween;
        if (!child._started && child._time <= 0.0) continue;  // never reached
        // A child whose start lies after the target goes back to its own time 0.
        const double local = std::max(0.0, to - item.start);
        if (child._time == std::min(local, child.FullDuration())) continue;
        child.MoveTo(local, false);
        if (killed() || _revision != revision) return false;
    }
    // Back at the beginning, so callbacks at 0 are due again on the next forward pass.
    if (to <= 0.0) _zeroPending = true;
    return true;
}

// Puts the reached children back to their start in reverse order, for the same reason as
// PlayBackward. Children never reached are left alone, so they can still read their start values
// later.
bool SequenceCore::Rewind(std::uint32_t revision) {
    for (size_t i = _items.size(); i-- > 0;) {
        Item& item = _items[i];
        if (!item.tween || item.tween->killed()) continue;
        if (!item.tween->_started && item.tween->_time <= 0.0) continue;
        item.tween->MoveTo(0.0, false);
        if (killed() || _revision != revision) return false;
    }
    _playhead = 0.0;
    // Lets callbacks at time 0 fire in every new loop, not just the first.
    _zeroPending = true;
    return true;
}

// Children end with their sequence, because nothing else drives them. The silent choice is handed
// down to each.
void SequenceCore::OnKilled(bool silent) {
    for (Item& item : _items) {
        if (!item.tween || item.tween->killed()) continue;
        if (silent)
            item.tween->KillSilently();
        else
            item.tween->Kill(false);
    }
}

// Searches nested sequences too, and counts only children that are still alive.
bool SequenceCore::HasChildBoundTo(const Object* object) const {
    for (const Item& item : _items)
        if (item.tween && item.tween->IsAlive() && (item.tween->IsBoundTo(object) || item.tween->HasChildBoundTo(object)))
            return true;
    return false;
}

// A child bound to the object is killed whole; otherwise the search continues inside it. The
// sequence goes on, as the play passes skip killed children.
void SequenceCore::KillChildrenBoundTo(const Object* object, bool complete) {
    for (Item& item : _items) {
        if (!item.tween || item.tween->killed()) continue;
        if (item.tween->IsBoundTo(object))
            item.tween->Kill(complete);
        else
            item.tween->KillChildrenBoundTo(object, complete);
    }
}

// ---- handle ----

Sequence Sequence::Append(const Tween& tween) const {
    // A handle whose sequence is gone does nothing. The result of the builder is dropped, so a
    // refused item does not break the chain.
    if (auto core = Lock()) core->Append(tween.core());
    return *this;
}

Sequence Sequence::Join(const Tween& tween) const {
    if (auto core = Lock()) core->Join(tween.core());
    return *this;
}

Sequence Sequence::Insert(float atPosition, const Tween& tween) const {
    if (auto core = Lock()) core->Insert(atPosition, tween.core());
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (auto core = Lock()) core->AppendInterval(seconds);
    return *this;
}

Sequence Sequence::PrependInterval(float seconds) const {
    if (auto core = Lock()) core->PrependInterval(seconds);
    return *this;
}

Sequence Sequence::AppendCallback(Callback callback) const {
    if (auto core = Lock()) core->AppendCallback(std::move(callback));
    return *this;
}

Sequence Sequence::InsertCallback(float atPosition, Callback callback) const {
    if (auto core = Lock()) core->InsertCallback(atPosition, std::move(callback));
    return *this;
}

}  // namespace platform
