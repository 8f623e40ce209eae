#pragma once
// Settings shared by a whole branch of the interface: its alpha multiplies every graphic below,
// interactable = false turns its buttons off, blocksRaycasts = false lets touches through it.
#include "platform/scene/Behaviour.h"

namespace platform {

class CanvasGroup : public Behaviour {
    WY_COMPONENT(CanvasGroup, Behaviour)
public:
    static void Reflect(TypeBuilder<CanvasGroup>& t);

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace platform
