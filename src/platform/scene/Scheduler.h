#pragma once
// Timed routines and named delayed calls of a scene's behaviours, both in scaled game time.
//  - Routines call a function once after a delay; they belong to the behaviour that started them
//    and are dropped when its object is deactivated or destroyed, or on StopAllRoutines.
//  - Named calls run a method declared by name (Invoke / InvokeRepeating); they keep running while
//    the object is inactive and are dropped when the behaviour is destroyed or cancelled.
// A call becomes due on the first frame whose game time has reached its start time plus delay,
// and never in the frame that scheduled it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Ref.h"

namespace platform {

class Behaviour;

class Scheduler {
public:
    uint64_t StartRoutine(Behaviour* owner, float delay, std::function<void()> callback);
    void StopRoutine(uint64_t id);
    void StopRoutines(const Behaviour* owner);

    void Invoke(Behaviour* owner, const std::string& method, float delay, float repeatRate);
    void CancelInvoke(const Behaviour* owner, const std::string* method);
    bool IsInvoking(const Behaviour* owner, const std::string* method) const;
    void DropAll(const Behaviour* owner);  // the owner is being destroyed

    // Runs every due entry, routines first, each list in the order it was scheduled.
    void Run(double now, int64_t frame);
    size_t routineCount() const;
    size_t namedCallCount() const;

private:
    struct Entry {
        uint64_t id;
        Ref<Behaviour> owner;
        const Behaviour* ownerKey;
        double due;
        int64_t frame;  // the frame that scheduled it
        std::function<void()> callback;  // routines
        std::string method;  // named calls
        float repeatRate;  // named calls; <= 0 runs once
        bool dead;
    };
    std::vector<Entry> _routines;
    std::vector<Entry> _named;
    uint64_t _nextId = 1;
};

}  // namespace platform
