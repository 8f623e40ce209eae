#pragma once
// A falling explosive crate. It drops at its own speed until it reaches the ground (where it is
// removed) or is set off; when set off it damages once every car part within its blast radius,
// wheels spared, pays the coins those hits are worth, leaves its explosion effect and goes.
#include <cstdint>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Collider;
}

namespace Tavrin {

class TntBehaviour : public QXBehaviour {
    WY_COMPONENT(TntBehaviour, QXBehaviour)
public:
    static constexpr float RADIUS = 3.0f;
    static constexpr int GROUND_LAYER = 10;
    static constexpr float REMOVE_DELAY = 0.1f;  // the crate outlives its blast for a moment

    static void Reflect(platform::TypeBuilder<TntBehaviour>& t);

    int32_t damage = 0;
    platform::Ref<platform::GameObject> fxExplode;  // explosion effect template
    bool canHit = true;
    float speed = 10.0f;  // falling speed, units per second

    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider* other) override;
    // Sets the crate off; a crate already set off does nothing.
    void Explode();
};

}  // namespace Tavrin
