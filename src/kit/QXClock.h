#pragma once
// The kit's wall clock: Unix time (UTC) for the first-day and retention dates, time stamps and
// session durations. Tests set a fake clock so dates and playtimes are exact.
#include <cstdint>
#include <functional>

namespace Tavrin::Mosskit {

class QXClock {
public:
    // Milliseconds since 1970-01-01 UTC.
    static int64_t UnixMillis();
    static int64_t UnixSeconds() { return UnixMillis() / 1000; }
    // Days since 1970-01-01 of the current UTC date.
    static int64_t UtcDay();
    // `now` replaces the system clock until Reset (tests).
    static void Set(std::function<int64_t()> now);
    static void Reset();
};

}  // namespace Tavrin::Mosskit
