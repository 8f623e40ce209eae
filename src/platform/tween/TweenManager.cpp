/*
 * Keeps one process-wide list of shared tween pointers and walks it by index, because code run by
 * a tween may append to it mid-walk. Update advances the entries that are due and then erases the
 * ended and nested ones; the kill calls only end tweens and leave them listed, so an ended entry
 * stays until the next Update finishes. Clear empties the list itself when no Update is running.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <vector>

#include "platform/debug/Log.h"

namespace platform {
namespace {

struct ManagerState {
    std::vector<std::shared_ptr<TweenCore>> tweens;
    bool updating = false;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

// Ended tweens go, and so do nested ones: their sequence owns them now.
void Purge() {
    auto& tweens = State().tweens;
    tweens.erase(std::remove_if(tweens.begin(), tweens.end(),
                     [](const std::shared_ptr<TweenCore>& t) { return t->killed() || t->IsNested(); }),
        tweens.end());
}

// Being a scope object, it resets the flag however the block is left; a flag left set would make
// every later Update return early.
struct UpdatingScope {
    UpdatingScope() { State().updating = true; }
    ~UpdatingScope() { State().updating = false; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;
};

}  // namespace

void TweenManager::Update(float scaledDeltaTime, float unscaledDeltaTime) {
    ManagerState& state = State();
    if (state.updating) {
        Debug::LogWarning("TweenManager.Update: called from inside a tween callback; ignored");
        return;
    }
    {
        UpdatingScope scope;
        // By index over the tweens that existed when the frame began: callbacks may add more.
        const size_t count = state.tweens.size();
        for (size_t i = 0; i < count; ++i) {
            // The copy also matters because an Add from a callback can reallocate the vector,
            // which would leave a reference into it dangling.
            std::shared_ptr<TweenCore> tween = state.tweens[i];  // kept alive while its code runs
            if (tween->killed() || tween->IsNested()) continue;
            // Purge tests killed() and not IsAlive(), so a tween that died without being killed is
            // ended here first.
            if (!tween->IsAlive()) {
                tween->KillSilently();
                continue;
            }
            if (tween->paused() || tween->complete()) continue;
            tween->Advance(tween->ignoresTimeScale() ? unscaledDeltaTime : scaledDeltaTime);
        }
    }
    // Erasing shifts the later indexes, so it has to wait until the walk is over.
    Purge();
}

// Null is dropped here, which lets the loops dereference each entry without a check.
void TweenManager::Add(std::shared_ptr<TweenCore> tween) {
    if (tween) State().tweens.push_back(std::move(tween));
}

int TweenManager::ActiveCount() {
    int count = 0;
    for (const auto& tween : State().tweens)
        if (!tween->IsNested() && tween->IsAlive()) ++count;
    return count;
}

// A bound sequence counts as one and its children are not searched. An unbound sequence with two
// bound children has those killed but adds nothing to the result, so the call can return 0 after
// killing something.
int TweenManager::Kill(const Object* object, bool complete) {
    if (!object) return 0;
    auto& tweens = State().tweens;
    int killed = 0;
    const size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenCore> tween = tweens[i];
        if (tween->IsNested() || !tween->IsAlive()) continue;
        if (tween->IsBoundTo(object)) {
            tween->Kill(complete);
            ++killed;
        } else {
            tween->KillChildrenBoundTo(object, complete);
        }
    }
    return killed;
}

int TweenManager::KillAll(bool complete) {
    auto& tweens = State().tweens;
    int killed = 0;
    // The count is fixed up front, so a tween that a completion callback adds is not killed by
    // this call.
    const size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenCore> tween = tweens[i];
        if (tween->IsNested() || !tween->IsAlive()) continue;
        tween->Kill(complete);
        ++killed;
    }
    return killed;
}

bool TweenManager::IsTweening(const Object* object) {
    if (!object) return false;
    for (const auto& tween : State().tweens) {
        if (tween->IsNested() || !tween->IsAlive()) continue;
        if (tween->IsBoundTo(object) || tween->HasChildBoundTo(object)) return true;
    }
    return false;
}

void TweenManager::Clear() {
    ManagerState& state = State();
    const size_t count = state.tweens.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenCore> tween = state.tweens[i];
        // When called during Update, the walk skips the entries ended here and Purge erases them;
        // tweens added later in that same Update survive.
        tween->KillSilently();
    }
    // During Update the list is being walked; it is released when Update ends.
    if (!state.updating) state.tweens.clear();
}

}  // namespace platform
