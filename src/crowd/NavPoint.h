#pragma once
// A point walkers stroll between. Each lists its neighbours in the scenery; a link works both
// ways, so before the first frame every point adds itself to the neighbours it names.
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class NavPoint : public platform::Behaviour {
    WY_COMPONENT(NavPoint, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<NavPoint>& t);
    // Draws of GetRandomNavPoint before it settles for what it drew last.
    static constexpr int MAX_DRAWS = 100;

    // The neighbours set in the scenery (entries may be empty).
    std::vector<platform::Ref<NavPoint>> navPoints;

    void Awake() override;
    void Start() override;
    // A uniformly random neighbour, drawn again while the draw is empty or destroyed (MAX_DRAWS
    // draws at most); null when the point has no neighbour or every draw came up empty.
    NavPoint* GetRandomNavPoint() const;

    const std::vector<platform::Ref<NavPoint>>& usedNavPoints() const { return _navPoints; }

private:
    void Link(NavPoint* other);

    std::vector<platform::Ref<NavPoint>> _navPoints;
};

}  // namespace Tavrin
