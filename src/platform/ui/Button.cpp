/*
 * Decides whether a button can be clicked and which tint its graphic shows. ApplyTint works the
 * state out afresh on each call, so a change in a group higher up appears without any
 * notification, and Click makes the same check before running the handlers.
 */
#include "platform/ui/Button.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/CanvasGroup.h"

namespace platform {

WY_REGISTER(Button)

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor);
}

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the button's own object, so a group beside it counts too; disabled groups
    // are ignored.
    for (const Transform* t = transform(); t; t = t->parent())
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Button::SetPressed(bool value) {
    _pressed = value;
    ApplyTint();
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Button::ApplyTint() {
    Graphic* g = graphic();
    if (!g) return;
    g->SetTint(!IsInteractable() ? disabledColor : _pressed ? pressedColor : normalColor);
}

// Forgetting the press means a button disabled while held comes back untouched.
void Button::OnDisable() {
    _pressed = false;
    if (Graphic* g = graphic()) g->SetTint(Color::white());
}

}  // namespace platform
