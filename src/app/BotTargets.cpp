/*
 * Answers three questions for a weapon and a car part: whether a hit would still change the part,
 * which colliders let the hit in, and whether a ray really gets there. A caller filters parts with
 * the damage tests, takes colliders from Surfaces and points from SamplePoints, then tries each
 * point with TouchReaches or ShotReaches. Both ray tests pass what they struck through
 * ReachedPart, so aiming and damage agree on which part was hit. Nothing is stored between calls;
 * the touch test reads the current camera and screen size, so its answer holds only for the
 * present view.
 */
#include "app/BotTargets.h"

#include "core/Cam.h"
#include "core/QXBehaviour.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructibleWheel.h"
#include "destruction/WindowPatch.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "weapons/Canon.h"
#include "weapons/CutWeapon.h"
#include "weapons/DeflateTireWeapon.h"
#include "weapons/FlameThrower.h"
#include "weapons/Gun.h"
#include "weapons/IWeapon.h"
#include "weapons/MeleWeapons.h"
#include "weapons/ThrowWeapon.h"

namespace Tavrin::App {
using namespace platform;

namespace {
// Longest ray a touch weapon casts (the deflater's; strikers and blades cast shorter ones, and
// nothing the bot aims at is that far away).
constexpr float TOUCH_RAY_LENGTH = DeflateTireWeapon::RAY_LENGTH;
// Sample points stand this share of the box's half size away from its centre.
constexpr float SAMPLE_SPREAD = 0.6f;

// Accepts null, so the result of a GetComponent call can be handed over unchecked.
bool Usable(const Collider* collider) {
    return collider && collider->enabled() && !collider->isTrigger && collider->gameObject()->activeInHierarchy();
}

// Shared end of both ray tests. The outputs are written only on success, so after a false result
// the caller's variables keep their former values.
bool Reports(Collider* hitCollider, const DestructibleElement& element, const IWeapon& weapon, const RaycastHit& hit,
    Collider** struck, Vector3* at) {
    if (!hitCollider || BotTargets::ReachedPart(weapon, hitCollider) != &element) return false;
    if (struck) *struck = hitCollider;
    if (at) *at = hit.point;
    return true;
}
}  // namespace

// The casts also accept classes derived from the ones listed, so a new gun subclass needs no entry
// here.
bool BotTargets::AimsByDrag(const IWeapon& weapon) {
    return dynamic_cast<const Gun*>(&weapon) || dynamic_cast<const FlameThrower*>(&weapon) || dynamic_cast<const Canon*>(&weapon);
}

bool BotTargets::AimsByTouch(const IWeapon& weapon) {
    return dynamic_cast<const DeflateTireWeapon*>(&weapon) || dynamic_cast<const MeleWeapons*>(&weapon) ||
        dynamic_cast<const CutWeapon*>(&weapon);
}

bool BotTargets::CanPlay(const IWeapon& weapon) {
    return dynamic_cast<const Gun*>(&weapon) || dynamic_cast<const DeflateTireWeapon*>(&weapon) ||
        dynamic_cast<const Canon*>(&weapon) || dynamic_cast<const ThrowWeapon*>(&weapon);
}

bool BotTargets::CanStillDamage(const DestructibleElement& element, const IWeapon& weapon) {
    if (!element.gameObject()->activeInHierarchy() || !weapon.ValidTarget(element.GetElementType())) return false;
    if (dynamic_cast<const DestructibleWheel*>(&element)) return element.GetRemainingHp() >= 2;
    return element.GetRemainingHp() > 0;
}

bool BotTargets::WorthAHit(const DestructibleCar& car, const DestructibleElement& element, const IWeapon& weapon) {
    return CanStillDamage(element, weapon) && car.CheckIfPartIsDestructibleSoFar(&element);
}

DestructibleElement* BotTargets::ReachedPart(const IWeapon& weapon, Collider* collider) {
    if (!collider) return nullptr;
    // A cut goes to the element on the touched collider itself (the car's cut entry point).
    if (dynamic_cast<const CutWeapon*>(&weapon)) return collider->GetComponent<DestructibleElement>();
    return DestructibleCar::StruckElement(collider);
}

std::vector<Collider*> BotTargets::Surfaces(const DestructibleElement& element, const IWeapon& weapon) {
    std::vector<Collider*> surfaces;
    // The element's own colliders come first in the list, before any pane pieces.
    for (Collider* own : element.gameObject()->GetComponents<Collider>())
        if (Usable(own)) surfaces.push_back(own);
    const auto* pane = dynamic_cast<const DestructibleGlass*>(&element);
    // A blade stops here because ReachedPart looks for its element on the touched collider itself
    // and would not lead from a piece to the pane.
    if (!pane || dynamic_cast<const CutWeapon*>(&weapon)) return surfaces;
    for (WindowPatch* piece : pane->GetPatches()) {
        if (piece->isEjected()) continue;
        Collider* box = piece->GetComponent<Collider>();
        if (Usable(box)) surfaces.push_back(box);
    }
    return surfaces;
}

std::vector<Vector3> BotTargets::SamplePoints(const Collider& surface) {
    // The points lie inside the box, not on the part's surface; they only give a ray something to
    // head for. Half sizes of 1.0, 0.2 and 0.5 give offsets of 0.6, 0.12 and 0.3.
    const Bounds box = surface.bounds();
    const Vector3 e = box.extents * SAMPLE_SPREAD;
    return {box.center, box.center + Vector3(e.x, 0, 0), box.center - Vector3(e.x, 0, 0), box.center + Vector3(0, e.y, 0),
        box.center - Vector3(0, e.y, 0), box.center + Vector3(0, 0, e.z), box.center - Vector3(0, 0, e.z)};
}

bool BotTargets::TouchReaches(
    const Vector3& point, const DestructibleElement& element, const IWeapon& weapon, Collider** struck, Vector3* at) {
    // Without a camera no touch can be tested, so the point counts as out of reach.
    Cam* cam = QXBehaviour::CAM.get();
    Camera* lens = cam ? cam->qxCamera.get() : nullptr;
    if (!lens) return false;
    const Vector3 screen = lens->WorldToScreenPoint(point);
    // Behind the camera or off the glass: no finger gets there.
    if (screen.z <= 0.0f || screen.x < 0.0f || screen.y < 0.0f || screen.x > static_cast<float>(Screen::width()) ||
        screen.y > static_cast<float>(Screen::height()))
        return false;
    RaycastHit hit;
    // The ray runs through the screen position, not to the point itself, so it may strike
    // something nearer. Reports then compares the part struck with the wanted one.
    if (!IWeapon::RayToTargetFromScreen(*lens, Vector2(screen.x, screen.y), hit, TOUCH_RAY_LENGTH, IWeapon::HIT_LAYER))
        return false;
    return Reports(hit.collider, element, weapon, hit, struck, at);
}

bool BotTargets::ShotReaches(const Transform& muzzle, const Vector3& point, const DestructibleElement& element,
    const IWeapon& weapon, Collider** struck, Vector3* at) {
    const Vector3 toPoint = point - muzzle.position();
    RaycastHit hit;
    // The extra unit lets the ray go on to a surface just behind the sample point: a point 5 away
    // gets a ray of 6.
    if (!IWeapon::RayToTarget(muzzle.position(), toPoint.normalized(), hit, toPoint.magnitude() + 1.0f, IWeapon::HIT_LAYER))
        return false;
    return Reports(hit.collider, element, weapon, hit, struck, at);
}

}  // namespace Tavrin::App
