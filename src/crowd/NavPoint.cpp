/*
 * Grows the neighbour lists into a two-way graph at start-up and then answers random draws from
 * it.
 */
#include "crowd/NavPoint.h"

#include <algorithm>

#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(NavPoint)

void NavPoint::Reflect(TypeBuilder<NavPoint>& t) { t.Field("navPoints", &NavPoint::navPoints); }

void NavPoint::Awake() { _navPoints = navPoints; }

void NavPoint::Start() {
    // Walks the scenery's own list, since _navPoints also takes in links from other points.
    for (const Ref<NavPoint>& q : navPoints)
        if (NavPoint* other = q.get()) other->Link(this);
}

void NavPoint::Link(NavPoint* other) {
    auto same = [other](const Ref<NavPoint>& r) { return r.get() == other; };
    // Two points that name each other would otherwise hold the link twice and be drawn twice as
    // often.
    if (std::none_of(_navPoints.begin(), _navPoints.end(), same)) _navPoints.emplace_back(other);
}

NavPoint* NavPoint::GetRandomNavPoint() const {
    if (_navPoints.empty()) return nullptr;
    NavPoint* drawn = nullptr;
    for (int i = 0; i < MAX_DRAWS; ++i) {
        drawn = _navPoints[static_cast<size_t>(Random::Range(0, static_cast<int>(_navPoints.size())))].get();
        if (drawn) break;
    }
    return drawn;
}

}  // namespace Tavrin
