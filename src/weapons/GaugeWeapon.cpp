/*
 * Looks up the held weapon afresh each frame outside ads and derives the gauge's visibility, fill
 * and size from it, so a weapon change needs no call here.
 */
#include "weapons/GaugeWeapon.h"

#include "core/Game.h"
#include "core/Player.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "weapons/ShootWeapon.h"

namespace Tavrin {

WY_REGISTER(GaugeWeapon)

void GaugeWeapon::Reflect(platform::TypeBuilder<GaugeWeapon>& t) {
    t.Field("iFill", &GaugeWeapon::iFill).Field("iBackground", &GaugeWeapon::iBackground);
}

void GaugeWeapon::Start() {
    if (platform::GameObject* gauge = iBackground.get()) gauge->SetActive(false);
}

void GaugeWeapon::Update() {
    if (AdOnScreen()) return;
    Game* controller = game();
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    auto* charged = dynamic_cast<ShootWeapon*>(held);
    bool show = controller && controller->state.get() == Game::States::Playing && charged && charged->displayGauge;
    platform::GameObject* gauge = iBackground.get();
    if (gauge && gauge->activeSelf() != show) gauge->SetActive(show);
    platform::Image* fill = iFill.get();
    if (show && fill) fill->fillAmount = charged->GetLoadPercent();
    if (gauge) {
        // The exact compare needs a load of 1.0f itself: 0.99 leaves the scale at 1. While the
        // gauge is hidden the fill keeps its last value, so the size does too.
        float scale = fill && fill->fillAmount == 1.0f ? FULL_SCALE : 1.0f;
        gauge->transform()->SetLocalScale(platform::Vector3(scale, scale, scale));
    }
}

}  // namespace Tavrin
