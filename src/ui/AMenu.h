#pragma once
// Base of the full-screen menus, and what every screen shares: Display activates the screen's
// object and Hide deactivates it, each traced once as a "screen" event; the settings button; the
// pulse that buttons asking to be pressed run.
#include <string>

#include "core/QXBehaviour.h"
#include "platform/tween/Tween.h"

namespace platform {
class Button;
class Transform;
}  // namespace platform

namespace Tavrin {

class AMenu : public QXBehaviour {
    WY_COMPONENT(AMenu, QXBehaviour)
public:
    virtual void Display();
    virtual void Hide();

    // Activates or deactivates `screen` and traces the change (nothing when it is already so).
    static void SetScreenVisible(platform::GameObject* screen, const std::string& name, bool visible);
    // The kit's cross-promotion box, shown on the begin and home screens (nothing without one).
    static void ShowCrossPromo(bool shown);
    // The settings button's action: the kit's settings panel (a warning, once, without a kit).
    static void OpenSettings();
    // Scales the object to `to` and back over `duration`, forever (a call to action).
    static platform::Tween Pulse(platform::Transform* target, float to, float duration);
    // Binds a button's click, replacing what was bound before; a missing button is reported.
    static void Bind(const platform::Ref<platform::Button>& button, const platform::GameObject* owner, const std::string& name,
        std::function<void()> action);
};

}  // namespace Tavrin
