#pragma once
// A walker of the scenery: strolls from navigation point to navigation point at SPEED and, hit by
// a weapon, stops where it is and falls. A point with no neighbour to go on to leaves the walker
// standing there.
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
}

namespace Tavrin {

class NavPoint;

class Character : public platform::Behaviour {
    WY_COMPONENT(Character, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<Character>& t);

    static constexpr float SPEED = 2.5f;  // metres per second
    static inline const std::string FALL_ID = "Fall";
    static constexpr float TURN_DURATION = 0.3f;
    // The state played while the walker has nowhere to go.
    static inline const std::string STAND_STATE = "idle";

    // The point walked to; the first target is set in the scenery.
    platform::Ref<NavPoint> navPoint;

    void Awake() override;
    void MoveToNavPoint(NavPoint* p);
    void Fall();

    bool hasFallen() const { return _fallen; }

private:
    void Stand();

    platform::Ref<platform::Animator> _animator;
    bool _fallen = false;
};

}  // namespace Tavrin
