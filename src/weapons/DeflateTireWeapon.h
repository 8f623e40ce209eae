#pragma once
// A stabbing weapon (a spike, a knife, a screwdriver): the finger touches the car and a copy of
// the model jabs into the touched point. The hit reaches the car like every hit, so a touched tyre
// goes flat through the wheel's own rules. The jab ends one of two ways: in body panels and the
// turntable the copy sticks (and may stay, falling off with the part later); off glass, wheels and
// anything outside the car it bounces and drops as debris.
#include <cstdint>
#include <optional>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/meshkit/HitPainter.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Ref.h"
#include "weapons/IWeapon.h"

namespace platform {
class Transform;
}

namespace Tavrin {

class DeflateTireWeapon : public IWeapon {
    WY_COMPONENT(DeflateTireWeapon, IWeapon)
public:
    static constexpr float SPEED = 0.1f;  // seconds of the jab movement
    static constexpr float BOOST_SKIN_FACTOR = 2.0f;  // the copy's growth under the damage boost
    static constexpr float RAY_LENGTH = 200.0f;
    // The surface probe: from a little towards the camera and above the point, straight down.
    static constexpr float PROBE_BACK = 0.2f;
    static constexpr float PROBE_UP = 0.2f;
    static constexpr float PROBE_LENGTH = 0.5f;
    // How far the jab's end is checked for a surface before a mark is painted.
    static constexpr float STICK_RAY_LENGTH = 20.0f;
    static constexpr float HIT_FX_HEIGHT = 0.1f;
    static constexpr float HIT_FX_LIFETIME = 1.0f;
    // A bounce: random spin and a push back along the copy's own axes, each factor in [0.5, 1.5].
    static constexpr float BOUNCE_TORQUE = 30.0f;
    static constexpr float BOUNCE_DROP = 3.0f;
    static constexpr float BOUNCE_RANDOM_MIN = 0.5f;
    static constexpr float BOUNCE_RANDOM_MAX = 1.5f;
    // A bounced copy keeps its collider off this long so it clears the part, and sweeps this long.
    static constexpr float COLLIDER_OFF_DURATION = 0.06f;
    static constexpr float CONTINUOUS_DURATION = 0.4f;
    static constexpr float VIBRATION_INTERVAL = 0.03f;
    // Name of the turntable: a jab sticks in it like in a body panel.
    static inline const char* PLATFORM_NAME = "platform";

    static void Reflect(platform::TypeBuilder<DeflateTireWeapon>& t);

    float weaponStrengthAnimation = 0.0f;  // hit animation strength of the struck part
    bool isStayOnCar = false;  // a jab that sticks leaves the model in the surface
    platform::Ref<platform::GameObject> weaponSkin;  // first child of "Weapon": the model copied for every jab
    float _cooldown = 0.0f;
    // The paint-mark maker among the weapon's children (found on creation).
    platform::Ref<platform::HitPainter> hitPainter;

    // Where a jab comes from and how it is turned: horizontally along +z into a surface that faces
    // the camera, from above into a surface found below the point.
    struct JabPath {
        platform::Quaternion rotation;
        platform::Vector3 start;
        platform::Vector3 movement;
    };
    static JabPath JabGeometry(bool hitFromTop, const platform::Vector3& position);
    // True when nothing lies just below the point (the touched surface faces the camera); false
    // when a roof, hood or other top surface is found there.
    static bool ProbeHitFromTop(const platform::Vector3& position);

    // Creation: the weapon base's step, the painter, the model hidden, no cooldown.
    void Awake() override;
    void Update() override;

    // One jab attempt per gesture update, whatever its state.
    void Hit(platform::PanGesture& gesture) override;
    // Spends the jab and chooses its ending; objRayHit is the touch ray's hit.
    void Impact(
        const platform::Vector3& position, platform::Transform* objHit, const std::optional<platform::RaycastHit>& objRayHit);
    // The jab that sticks.
    void NormalHit(bool hitFromTop, const platform::Vector3& position, platform::Transform* objHit,
        const std::optional<platform::RaycastHit>& hit);
    // The jab that bounces off.
    void BounceHit(bool hitFromTop, const platform::Vector3& position, platform::Transform* objHit);

protected:
    // The kit's vibration player; what a jab asks for can also be observed on its own.
    virtual void Vibrate(bool heavy);

private:
    // A shown copy of the model under the weapon, turned and placed at the jab's start.
    platform::GameObject* MakeCopy(const JabPath& path);
};

}  // namespace Tavrin
