#pragma once
// A falling explosive crate that damages every car part around it when set off.
#include <cstdint>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class TntBehaviour : public QXBehaviour {
    WY_COMPONENT(TntBehaviour, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<TntBehaviour>& t);

    int32_t damage = 0;
    platform::Ref<platform::GameObject> fxExplode;  // explosion effect template
    bool canHit = true;
    float speed = 10.0f;  // falling speed, units per second
};

}  // namespace Tavrin
