#pragma once
// The blade family (a katana, a chainsaw): the finger touches the car and the touched part is cut
// through the car, which takes the part's whole remaining health; a slash sweeps down the screen, a
// blade copy swings through the point and the part is sliced in two along the vertical plane
// through the point that faces world right. Cuts repeat at the weapon's rate while the finger
// stays on the car; each attempt costs one unit, whether it reaches the car or not.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"
#include "weapons/IWeapon.h"
#include "weapons/WeaponSwing.h"

namespace Tavrin {

class DestructibleElement;

class CutWeapon : public IWeapon {
    WY_COMPONENT(CutWeapon, IWeapon)
public:
    static constexpr float SPEED = 0.3f;  // seconds of a swing
    static constexpr float RAY_LENGTH = 100.0f;
    static constexpr float HIT_FX_HEIGHT = 0.1f;
    static constexpr float HIT_FX_LIFETIME = 1.0f;
    // The slash starts this far above the point and sweeps as far below it.
    static constexpr float SLASH_HEIGHT = 6.0f;
    static constexpr float SLASH_DURATION = 0.175f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;

    static void Reflect(platform::TypeBuilder<CutWeapon>& t);

    float weaponStrengthAnimation = 0.0f;  // not used by the cut
    platform::Ref<platform::GameObject> weaponSkin;  // first child of "Weapon": the blade copied for every cut
    float _cooldown = 0.0f;
    int32_t _id = 0;  // identifier of the next slice

    // The swing's start and end world turns and where its pivot stands, by the touched surface.
    using Swing = WeaponSwing::Path;
    static Swing SwingGeometry(bool topSurface, const platform::Vector3& position);

    void Awake() override;
    void Update() override;

    void Hit(platform::PanGesture& gesture) override;
    // The blade swing through the point, with the slash and the hit effect.
    void Impact(const platform::Vector3& position);
    // The slash sweeping down the screen across the point.
    void SlashFX(const platform::Vector3& positoin);

    // A template missing what cuts need (the blade model); such a weapon never cuts.
    std::vector<std::string> TemplateProblems() const;

protected:
    virtual void Vibrate();

private:
    // The cut part sliced along the vertical plane through the point that faces world right.
    void Slice(DestructibleElement* cut, const platform::Vector3& point);
    bool _broken = false;
};

}  // namespace Tavrin
