#include "kit/QXClock.h"

#include <chrono>

namespace Tavrin::Mosskit {
namespace {
std::function<int64_t()>& Fake() {
    static std::function<int64_t()> fake;
    return fake;
}
}  // namespace

int64_t QXClock::UnixMillis() {
    if (Fake()) return Fake()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t QXClock::UtcDay() {
    int64_t ms = UnixMillis();
    // Floor division: a time before 1970 still falls on the right day.
    return ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
}

void QXClock::Set(std::function<int64_t()> now) { Fake() = std::move(now); }
void QXClock::Reset() { Fake() = nullptr; }

}  // namespace Tavrin::Mosskit
