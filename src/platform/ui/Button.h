#pragma once
// A pressable element. A click is a press that goes down and comes up on the button (the
// EventSystem decides); onClick handlers then run in order. The target graphic (its own Graphic
// when none is set) is tinted by the state: normal, pressed, or disabled. A button that is not
// interactable still takes the touch (its graphic blocks it) but never clicks.
#include "platform/math/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class Button : public Behaviour {
    WY_COMPONENT(Button, Behaviour)
public:
    static void Reflect(TypeBuilder<Button>& t);

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1.0f);
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
    UiEvent<> onClick;

    // interactable, enabled and active, and no CanvasGroup above has turned interaction off.
    bool IsInteractable() const;
    bool pressed() const { return _pressed; }
    // The EventSystem's press state (shows the pressed tint).
    void SetPressed(bool value);
    // What a completed click does: runs onClick when interactable. Returns whether it ran.
    bool Click();
    Graphic* graphic() const;
    // Tints the target graphic for the current state (also done every frame).
    void ApplyTint();

    void OnEnable() override { ApplyTint(); }
    void Update() override { ApplyTint(); }
    void OnDisable() override;

private:
    bool _pressed = false;
};

}  // namespace platform
