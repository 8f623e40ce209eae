#pragma once
// The striking family (a bat, a hammer, a glass breaker): the finger touches the car and a copy
// of the model swings down onto the touched point, which takes a normal hit through the car. The
// strikes repeat at the weapon's rate while the finger stays on the car. A weapon without a
// magazine strikes forever.
#include <cstdint>

#include "platform/math/Vector3.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Ref.h"
#include "weapons/IWeapon.h"
#include "weapons/WeaponSwing.h"

namespace platform {
class Collider;
}

namespace Tavrin {

class DestructibleCar;

class MeleWeapons : public IWeapon {
    WY_COMPONENT(MeleWeapons, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;
    static constexpr float MAX_Y_ANGLE = 25.0f;
    static constexpr float SPEED = 0.3f;  // seconds of a swing
    static constexpr float TAP_TIME = 0.1f;  // seconds
    static constexpr float RAY_LENGTH = 100.0f;
    static constexpr float HIT_FX_HEIGHT = 0.1f;
    static constexpr float HIT_FX_LIFETIME = 1.0f;
    static constexpr float BOOST_SKIN_FACTOR = 1.4f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;
    // The one weapon that spends a strike even with unlimited ammunition.
    static inline const char* ALWAYS_SPENDS = "7";

    static void Reflect(platform::TypeBuilder<MeleWeapons>& t);

    float weaponStrengthAnimation = 0.0f;  // hit animation strength of the struck part
    float weaponHeight = 0.0f;  // sideways offset of the swing pivot on upright surfaces
    float weaponY = 0.0f;  // downward offset of that pivot
    bool special = false;
    platform::Ref<platform::GameObject> weaponSkin;  // first child of "Weapon": the model copied for every swing
    float _cooldown = 0.0f;
    float _tapTime = 0.0f;  // when the current touch began
    // The paint-mark maker among the weapon's children (found on creation; optional).
    platform::Ref<platform::HitPainter> hitPainter;

    // The swing's start and end turns and where its pivot stands, by the touched surface.
    using Swing = WeaponSwing::Path;
    Swing SwingGeometry(bool topSurface, const platform::Vector3& position) const;
    // True when a surface lies just below the point (a roof, a hood): the strike comes from above.
    static bool ProbeTopSurface(const platform::Vector3& position);

    // Creation: the weapon base's step, the painter, the model hidden, no cooldown, the weapon at
    // the camera.
    void Awake() override;
    void Update() override;

    void Hit(platform::PanGesture& gesture) override;
    // Turns the weapon to look at the point; running tweens on it end at once.
    void Move(const platform::Vector3& point);
    // The swing onto the point, its effect and sound; `goodHit` is not used.
    void Impact(const platform::Vector3& position, const platform::RaycastHit& hitRay, bool goodHit);

    // A template missing what strikes need (its model); such a weapon never strikes.
    std::vector<std::string> TemplateProblems() const;

protected:
    // The kit's sound and vibration players; what a strike asks for can also be observed on its own.
    virtual void PlayHitSound(float volume, float pitch, const std::string& key, float delta);
    virtual void Vibrate(bool heavy);

private:
    void TurnPlatform(platform::PanGesture& gesture);
    void SpendStrike();
    // A strike on a rim (the wheel's metal) checks the wheel it belongs to.
    void WakeRim(platform::Collider* struck);
    // The strike's hit through the car, traced; true when a part the weapon may damage took it.
    bool StrikeCar(DestructibleCar& car, const platform::RaycastHit& hit);
    bool _broken = false;
};

}  // namespace Tavrin
