#include "ui/AMenu.h"

#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(AMenu)

void AMenu::Display() { SetScreenVisible(gameObject(), gameObject()->name, true); }
void AMenu::Hide() { SetScreenVisible(gameObject(), gameObject()->name, false); }

void AMenu::SetScreenVisible(GameObject* screen, const std::string& name, bool visible) {
    if (!screen || screen->activeSelf() == visible) return;
    screen->SetActive(visible);
    Trace::Event("screen", {{"screen", name}, {"visible", visible}});
}

void AMenu::OpenSettings() {
    static bool told = false;
    if (!told) Debug::Log("The settings panel is not there yet: sound, music, vibration and language keep their settings.");
    told = true;
}

Tween AMenu::Pulse(Transform* target, float to, float duration) {
    return Tweens::Scale(target, to, duration).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

void AMenu::Bind(const Ref<Button>& button, const GameObject* owner, const std::string& name, std::function<void()> action) {
    if (!button) {
        ReportMissing(owner, name);
        return;
    }
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(action));
}

}  // namespace Tavrin
