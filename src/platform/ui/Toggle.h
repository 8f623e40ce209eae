#pragma once
// A switch: the Button on the same object flips it; its graphic (a check mark, a knob) shows
// while it is on, and onValueChanged hears every change, from a tap or from code.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class Toggle : public Behaviour {
    WY_COMPONENT(Toggle, Behaviour)
public:
    static void Reflect(TypeBuilder<Toggle>& t);

    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool value);
    void Awake() override;

private:
    void Show();
    bool _isOn = true;
};

}  // namespace platform
