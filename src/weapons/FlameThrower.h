#pragma once
// Burns the car: while the trigger is held the weapon shows its flame, turns with the finger's
// movement and, at every tick of its rate, casts an instant ray from its nozzle. A ray that
// reaches a part the weapon accepts damages it with a light hit animation and leaves a burn mark.
// It makes no firing sound and never shows its laser sight (the sight is kept, hidden, for its
// length).
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/scene/Ref.h"
#include "weapons/IWeapon.h"

namespace Tavrin {

class FlameThrower : public IWeapon {
    WY_COMPONENT(FlameThrower, IWeapon)
public:
    static constexpr float MAX_X_ANGLE = 25.0f;
    static constexpr float MAX_Y_ANGLE = 25.0f;
    // Hit animation strength of a burnt part.
    static constexpr float STRENGTH = 0.2f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;

    static void Reflect(platform::TypeBuilder<FlameThrower>& t);

    platform::Ref<platform::GameObject> weaponSkin;  // first child: the model
    platform::Ref<platform::GameObject> shootPoint;  // "ShootPoint": nozzle and direction
    float _cooldown = 0.0f;
    platform::Ref<platform::GameObject> fireFX;  // flame effect, shown while firing
    platform::Ref<platform::GameObject> fxBoost;  // shown while a boost is active
    platform::Ref<platform::GameObject> _laser;  // kept hidden
    bool isShooting = false;
    // The burn-mark maker among the children (found on creation).
    platform::Ref<platform::HitPainter> hitPainter;

    // Creation: the weapon base's step, the nozzle, the painter, the model, the hidden sight.
    void Awake() override;
    void Update() override;

    // Began or executing: the trigger is held and the weapon turns by the movement; ended: released.
    void Hit(platform::PanGesture& gesture) override;
    void Move(const platform::Vector3& delta);
    using IWeapon::ClampAngle;
    void ClampAngle();
    // One tick: a ray from the nozzle, cooldown and ammunition allowing.
    virtual void Shoot();
    void InitLaser();

    // A template missing what burning needs (the nozzle); such a weapon never fires.
    std::vector<std::string> TemplateProblems() const;

protected:
    virtual void Vibrate(bool heavy);

private:
    bool _broken = false;
};

}  // namespace Tavrin
