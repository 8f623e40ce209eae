#pragma once
// Put on chosen rigid bodies: wakes the body whenever the physics has put it to sleep, so that it
// keeps reacting to the turning platform and to hits.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Rigidbody;
}

namespace Tavrin {

class StopSleep : public QXBehaviour {
    WY_COMPONENT(StopSleep, QXBehaviour)
public:
    void Awake() override;
    void Update() override;

private:
    platform::Ref<platform::Rigidbody> _rb;
};

}  // namespace Tavrin
