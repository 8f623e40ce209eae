/*
 * Shared behaviour of the full-screen menus: showing and hiding both go through SetScreenVisible,
 * which acts only on a real change, and the static helpers serve buttons and screens that hold no
 * menu instance.
 */
#include "ui/AMenu.h"

#include "kit/Ads.h"
#include "kit/SettingManager.h"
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
    // An active screen shown again stops here, so the trace holds one event per real change.
    if (!screen || screen->activeSelf() == visible) return;
    screen->SetActive(visible);
    Trace::Event("screen", {{"screen", name}, {"visible", visible}});
}

void AMenu::ShowCrossPromo(bool shown) {
    // The cast gives null both for an absent manager and for one of another type, so either case
    // ends at the return below.
    auto* box = dynamic_cast<Mosskit::Ads*>(Mosskit::BaseManager::CROSSPROMO.get());
    if (!box) return;
    if (shown)
        box->Show();
    else
        box->Hide();
}

void AMenu::OpenSettings() {
    if (Mosskit::SettingManager::ShowPanel()) return;
    // One flag for the whole program, shared by the settings buttons of all menus.
    static bool told = false;
    if (!told) Debug::LogWarning("The kit has no settings panel in this scene: the settings button does nothing.");
    told = true;
}

Tween AMenu::Pulse(Transform* target, float to, float duration) {
    // The tween does not end by itself, so a caller that wants it to stop must keep the returned
    // handle and kill it.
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
