#pragma once
// The energy gun: held to charge, it fires on release, and only when the charge is full; the shot
// then always leaves at projectilPowerMax. A release before that fires nothing and spends nothing.
// While charging the loaded shot on the weapon grows from nothing to full size and the charge
// effect plays; the HUD gauge follows the charge while this weapon is shown.
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "weapons/ShootWeapon.h"

namespace Tavrin {

class LoadingWeapon : public ShootWeapon {
    WY_COMPONENT(LoadingWeapon, ShootWeapon)
public:
    static constexpr float RECOIL_HALF_TIME = 0.1f;
    // Frame times added up in float fall a hair short of the exact charge time: a hold that
    // lasted the whole charge time must still count as full.
    static constexpr float FULL_CHARGE_TOLERANCE = 0.0005f;

    static void Reflect(platform::TypeBuilder<LoadingWeapon>& t);

    float projectilPowerMax = 0.0f;  // force at full charge
    platform::Ref<platform::GameObject> onLoadEffect;  // shown while charging

    void Awake() override;
    void Update() override;
    void Hit(platform::PanGesture& gesture) override;
    // From projectilPower (no charge) to projectilPowerMax (full) by the charge ratio.
    float GetForce() const override;
    void Shoot() override;
    std::vector<std::string> TemplateProblems() const override;

    // The charge time has reached attackSpeed.
    bool IsFullyCharged() const;

private:
    platform::Vector3 _shownScale = platform::Vector3::one();  // the loaded shot's authored size
};

}  // namespace Tavrin
