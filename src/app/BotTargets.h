#pragma once
// What the built-in player may aim at: the parts of the car that a hit of the held weapon would
// still change, and the points where such a hit reaches them. A struck collider is resolved the
// way the weapons hand it to the car (a piece of a cracked pane passes the hit on to its pane while
// it is still part of it; a blade cuts only the part whose own collider it touches), so the bot
// never aims at what a hit would leave as it is. Touch weapons (the tyre deflater, strikers,
// blades) hit along the camera ray through the finger, so their reach is tested along that ray;
// the others along the ray from their muzzle, both as the weapons cast them (a spectator in the way
// takes the hit).
#include <vector>

#include "platform/math/Vector3.h"

namespace platform {
class Collider;
class Transform;
}  // namespace platform

namespace Tavrin {
class DestructibleCar;
class DestructibleElement;
class IWeapon;
}  // namespace Tavrin

namespace Tavrin::App {

class BotTargets {
public:
    // The families that turn with the finger: guns, the flamethrower, cannons.
    static bool AimsByDrag(const IWeapon& weapon);
    // The families whose hit is the camera ray through the touch: the deflater, strikers, blades.
    static bool AimsByTouch(const IWeapon& weapon);
    // The families the bot takes of its own choice: guns, the tyre deflater, cannons (the charged
    // weapons among them) and thrown weapons.
    static bool CanPlay(const IWeapon& weapon);

    // The element would lose health to a hit of the weapon: active, a type the weapon may damage,
    // health left (a wheel loses half of what it has per hit, so at 1 it cannot lose more).
    static bool CanStillDamage(const DestructibleElement& element, const IWeapon& weapon);
    // ...and the car counts it as destructible so far.
    static bool WorthAHit(const DestructibleCar& car, const DestructibleElement& element, const IWeapon& weapon);
    // The part a hit of the weapon on the collider reaches (null when none).
    static DestructibleElement* ReachedPart(const IWeapon& weapon, platform::Collider* collider);
    // The colliders through which a hit of the weapon reaches the element: its own enabled ones,
    // and for a cracked pane the pieces still in it (not for a blade).
    static std::vector<platform::Collider*> Surfaces(const DestructibleElement& element, const IWeapon& weapon);
    // Points to try on a surface: the centre of its box, then towards the sides of the box.
    static std::vector<platform::Vector3> SamplePoints(const platform::Collider& surface);

    // A touch on the point's screen position reaches the element along the camera ray; `at` gets
    // the collider struck and the point where.
    static bool TouchReaches(const platform::Vector3& point, const DestructibleElement& element, const IWeapon& weapon,
        platform::Collider** struck = nullptr, platform::Vector3* at = nullptr);
    // A ray from the muzzle towards the point reaches the element first.
    static bool ShotReaches(const platform::Transform& muzzle, const platform::Vector3& point, const DestructibleElement& element,
        const IWeapon& weapon, platform::Collider** struck = nullptr, platform::Vector3* at = nullptr);
};

}  // namespace Tavrin::App
