/*
 * Keeps the on/off value and the graphic's active state in step, whether a Button click or SetIsOn
 * changes them.
 */
#include "platform/ui/Toggle.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"

namespace platform {

WY_REGISTER(Toggle)

void Toggle::Reflect(TypeBuilder<Toggle>& t) { t.Field("graphic", &Toggle::graphic).Field("isOn", &Toggle::_isOn); }

void Toggle::Awake() {
    if (Button* button = GetComponent<Button>()) {
        // The listener tests this Ref on each click, so one that outlives the toggle does nothing.
        Ref<Toggle> self = this;
        button->onClick.AddListener([self] {
            if (self) self->SetIsOn(!self->_isOn);
        });
    }
    Show();
}

// An equal value returns early, so a handler that sets the same value again does not loop.
void Toggle::SetIsOn(bool value) {
    if (value == _isOn) return;
    _isOn = value;
    Show();
    onValueChanged.Invoke(value);
}

void Toggle::Show() {
    if (graphic) graphic->gameObject()->SetActive(_isOn);
}

}  // namespace platform
