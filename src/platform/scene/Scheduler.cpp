/*
 * Runs delayed work for behaviours from two lists: routines, which hold a callback, and named
 * calls, which hold a method name looked up on the owner's type. Cancelling only marks an entry
 * dead; Run alone erases entries, after each loop, so callbacks may start or cancel work while a
 * list is being walked.
 */
#include "platform/scene/Scheduler.h"

#include <algorithm>

#include "platform/debug/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/time/Time.h"

namespace platform {
namespace {
// Absorbs float drift so that, for example, a 0.3 s wait at 30 frames per second ends on frame 9.
constexpr double DUE_TOLERANCE = 1e-5;

template <class List>
void Compact(List& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e.dead; }), list.end());
}
}  // namespace

// A negative delay counts as zero. The current frame is stored as well, so even a zero delay waits
// for a later frame.
uint64_t Scheduler::StartRoutine(Behaviour* owner, float delay, std::function<void()> callback) {
    uint64_t id = _nextId++;
    _routines.push_back(Entry{id, owner, owner, Time::timeAsDouble() + std::max(0.0f, delay), Time::frameCount(),
        std::move(callback), {}, 0.0f, false});
    return id;
}

void Scheduler::StopRoutine(uint64_t id) {
    for (Entry& e : _routines)
        if (e.id == id) e.dead = true;
}

void Scheduler::StopRoutines(const Behaviour* owner) {
    for (Entry& e : _routines)
        if (e.ownerKey == owner) e.dead = true;
}

// A repeatRate of zero or less means a single call. An unknown method is logged here and nothing
// is queued.
void Scheduler::Invoke(Behaviour* owner, const std::string& method, float delay, float repeatRate) {
    if (!owner->GetType().FindMethod(method)) {
        Debug::LogError("Invoke: " + owner->GetType().name() + " has no method \"" + method + "\" declared for calls by name");
        return;
    }
    _named.push_back(Entry{_nextId++, owner, owner, Time::timeAsDouble() + std::max(0.0f, delay), Time::frameCount(), {}, method,
        repeatRate, false});
}

void Scheduler::CancelInvoke(const Behaviour* owner, const std::string* method) {
    for (Entry& e : _named)
        if (e.ownerKey == owner && (!method || e.method == *method)) e.dead = true;
}

bool Scheduler::IsInvoking(const Behaviour* owner, const std::string* method) const {
    for (const Entry& e : _named)
        if (!e.dead && e.ownerKey == owner && e.owner && (!method || e.method == *method)) return true;
    return false;
}

void Scheduler::DropAll(const Behaviour* owner) {
    StopRoutines(owner);
    CancelInvoke(owner, nullptr);
}

void Scheduler::Run(double now, int64_t frame) {
    // Entries added while running wait for the next frame: iterate over the count taken now.
    size_t count = _routines.size();
    for (size_t i = 0; i < count; ++i) {
        if (_routines[i].dead) continue;
        if (!_routines[i].owner) {
            _routines[i].dead = true;
            continue;
        }
        if (_routines[i].frame >= frame || now + DUE_TOLERANCE < _routines[i].due) continue;
        // Marked dead and moved out before the call, because a push may reallocate the list. To go
        // on waiting, a routine has to start a new entry.
        _routines[i].dead = true;
        std::function<void()> callback = std::move(_routines[i].callback);
        callback();  // may push to _routines: index again afterwards
    }
    Compact(_routines);

    count = _named.size();
    for (size_t i = 0; i < count; ++i) {
        if (_named[i].dead) continue;
        Behaviour* owner = _named[i].owner.get();
        if (!owner) {
            _named[i].dead = true;
            continue;
        }
        if (_named[i].frame >= frame || now + DUE_TOLERANCE < _named[i].due) continue;
        // The next time is set before the call, so the method can still cancel its own repetition.
        // With due 1.0 and rate 0.5, a run at 1.02 gives 1.5, keeping the rhythm; with rate 0.1, a
        // run at 1.5 gives 1.49999, dropping the missed calls.
        if (_named[i].repeatRate > 0.0f) {
            // Catch up at most once per frame, as a frame-driven timer does.
            _named[i].due = std::max(_named[i].due + _named[i].repeatRate, now - DUE_TOLERANCE);
        } else {
            _named[i].dead = true;
        }
        const std::function<void(Component&)>* method = owner->GetType().FindMethod(_named[i].method);
        if (method) (*method)(*owner);
    }
    Compact(_named);
}

// Entries whose owner is gone stay listed until the next Run, so they are left out of the count.
size_t Scheduler::routineCount() const {
    return std::count_if(_routines.begin(), _routines.end(), [](const Entry& e) { return !e.dead && e.owner; });
}

size_t Scheduler::namedCallCount() const {
    return std::count_if(_named.begin(), _named.end(), [](const Entry& e) { return !e.dead && e.owner; });
}

}  // namespace platform
