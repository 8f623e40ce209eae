/*
 * Burns whatever the nozzle points at while the finger is held down. Hit only sets isShooting and
 * turns the aim; Update does the firing, calling Shoot whenever the flag is set and the cooldown
 * has run out, so a resting finger keeps burning. Shoot pays for the tick, casts a ray from the
 * nozzle and passes the hit to the glass, the crowd and the car. The car's answer decides whether
 * a burn is painted and how strong the vibration is.
 */
#include "weapons/FlameThrower.h"

#include "crowd/CrowdMember.h"
#include "core/Cam.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "kit/QXManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/input/PanGesture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(FlameThrower)

void FlameThrower::Reflect(platform::TypeBuilder<FlameThrower>& t) {
    t.Field("weaponSkin", &FlameThrower::weaponSkin)
        .Field("shootPoint", &FlameThrower::shootPoint)
        .Field("_cooldown", &FlameThrower::_cooldown)
        .Field("fireFX", &FlameThrower::fireFX)
        .Field("fxBoost", &FlameThrower::fxBoost)
        .Field("_laser", &FlameThrower::_laser)
        .Field("isShooting", &FlameThrower::isShooting);
}

// Only builds the list; Awake logs it and decides for itself which problem disables the weapon.
std::vector<std::string> FlameThrower::TemplateProblems() const {
    std::vector<std::string> problems;
    if (!transform()->FindDeepChild("ShootPoint"))
        problems.push_back("has no \"ShootPoint\" (the nozzle every tick's ray leaves from)");
    if (!fireFX) problems.push_back("has no flame effect (fireFX)");
    return problems;
}

void FlameThrower::Awake() {
    IWeapon::Awake();
    std::vector<std::string> problems = TemplateProblems();
    // Without a nozzle there is nothing to fire from; a missing flame only goes unseen.
    if (Transform* point = transform()->FindDeepChild("ShootPoint"))
        shootPoint = point->gameObject();
    else {
        ReportMissing(gameObject(), "ShootPoint");
        // Makes Shoot return before it spends ammunition.
        _broken = true;
    }
    for (const std::string& p : problems) platform::Debug::LogError(gameObject()->name + " (weapon " + fixID + "): " + p);
    hitPainter = GetComponentInChildren<platform::HitPainter>(true);
    if (transform()->childCount() > 0) weaponSkin = transform()->GetChild(0)->gameObject();
    _cooldown = 0.0f;
    // Must follow the nozzle search, because the laser is created on the nozzle's transform.
    InitLaser();
}

void FlameThrower::InitLaser() {
    GameObject* laser = CreateLaser(shootPoint ? shootPoint->transform() : nullptr);
    if (!laser) return;
    _laser = laser;
    laser->SetActive(false);
}

void FlameThrower::Update() {
    if (AdOnScreen()) return;
    TurnCarGun();

    ShowWhileBoosted(fxBoost.get());
    if (_cooldown > 0.0f) _cooldown -= platform::Time::deltaTime();
    // Cleared before the firing test, so a weapon that is empty or may not shoot stops in this
    // same frame, even if Hit has just set the flag.
    if (!CanShoot() || ammunition == 0) isShooting = false;
    if (GameObject* laser = _laser.get(); laser && laser->activeSelf()) laser->SetActive(false);
    // Placed after the countdown, so a wait that ends in this frame fires in this frame.
    if (isShooting && _cooldown <= 0.0f) Shoot();

    // Only the held weapon steers the platform: the others would undo its flag every frame.
    Player* holder = player();
    Map* level = map();
    // The false value matters as much as the true one: it stops the platform when the finger lifts
    // or the fuel runs out.
    if (DestructibleCar* car = level ? level->car.get() : nullptr; car && holder && holder->weapon.get() == this)
        car->rotate = isShooting;
    // Switched only on a change, so a burning effect is not activated again every frame. When
    // Shoot spends the last unit, the flame stays until the next Update clears the flag.
    if (GameObject* fx = fireFX.get(); fx && fx->activeSelf() != isShooting) fx->SetActive(isShooting);
}

void FlameThrower::Hit(platform::PanGesture& gesture) {
    using State = platform::PanGesture::State;
    switch (gesture.state) {
        case State::Began:
        case State::Executing:
            isShooting = true;
            // A vertical drag turns the aim about x, with its sign reversed, and a horizontal one
            // about y: deltaX 10 and deltaY 5 give (-5, 10, 0).
            Move(Vector3(-gesture.deltaY(), gesture.deltaX(), 0.0f));
            break;
        case State::Ended: isShooting = false; break;
        // Any other state leaves isShooting as it was.
        default: break;
    }
}

void FlameThrower::Move(const Vector3& delta) { MoveAim(delta, MAX_X_ANGLE, MAX_Y_ANGLE); }

// Limits the local x and y turns through the two-argument overload and writes them back together;
// z is kept.
void FlameThrower::ClampAngle() {
    Vector3 euler = transform()->localEulerAngles();
    euler.x = ClampAngle(euler.x, MAX_X_ANGLE);
    euler.y = ClampAngle(euler.y, MAX_Y_ANGLE);
    transform()->SetLocalEulerAngles(euler);
}

void FlameThrower::Shoot() {
    // Starts from the beam's present length, so a refused shot leaves it unchanged.
    float length = _laser ? _laser->transform()->localScale().y : LASER_MISS_LENGTH;
    if (_broken || _cooldown > 0.0f || ammunition <= 0) {
        SetLaserLength(_laser.get(), length);
        return;
    }
    // Wait and ammunition are both charged before the ray, so a tick into empty air costs as much
    // as one that burns the car.
    _cooldown = attackSpeed;
    if (!Utils::INFINITE_AMO) --ammunition;
    Recoil();

    Transform* nozzle = shootPoint ? shootPoint->transform() : nullptr;
    platform::RaycastHit hit;
    std::string part;
    bool counted = false;
    if (nozzle && RayToTarget(nozzle->position(), nozzle->forward(), hit, LASER_RANGE, HIT_LAYER)) {
        Transform* struck = hit.collider ? hit.collider->transform() : hit.transform;
        // Measured to the struck object's own position, not to the point of contact: from a nozzle
        // at (0, 0, 0), an object placed at (0, 3, 4) gives 5.
        if (struck) length = Vector3::Distance(nozzle->position(), struck->position());
        platform::Ref<platform::Collider> collider(hit.collider);
        HitSmallGlass(hit.point, damage);
        CharacterCheck(collider.get(), game());
        Map* level = map();
        DestructibleCar* car = level ? level->car.get() : nullptr;
        if (car && collider) {
            part = collider->gameObject()->name;
            if (Spectator* bystander = Spectator::Under(collider->gameObject()))
                bystander->Die(hit.point, collider->gameObject());
            DestructibleElement* element = collider->GetComponent<DestructibleElement>();
            // A collider without a DestructibleElement counts as no wheel.
            const bool wheel = element && DestructiblePartData::IsAWheel(element->GetElementType());
            hit.collider = collider.get();
            counted = car->HitCar(hit, STRENGTH, this, wheel);
            // The burn goes where the player sees the flame land (on what is left of the part).
            if (counted && collider) {
                if (platform::HitPainter* painter = hitPainter.get()) {
                    // A copy is changed for the painter, with no body and with the collider's own
                    // transform, so the mark belongs to the struck piece and not to a parent body.
                    platform::RaycastHit seen = hit;
                    seen.collider = collider.get();
                    seen.rigidbody = nullptr;
                    seen.transform = collider->transform();
                    Cam* camera = cam();
                    painter->PaintFromCamera(camera ? camera->qxCamera.get() : nullptr, seen);
                }
            }
            Vibrate(counted);
        } else {
            Vibrate(false);
            // Replaces the distance measured above: without a car or a surviving collider, the
            // tick is shown as a miss.
            length = LASER_MISS_LENGTH;
        }
    } else {
        Vibrate(false);
        length = LASER_MISS_LENGTH;
    }
    // Sent for every paid tick, misses included; part is then empty and counted is false.
    platform::Trace::Event("burn", {{"weapon", fixID}, {"part", part}, {"counted", counted}, {"ammunition", ammunition}});
    SetLaserLength(_laser.get(), length);
}

// Called once per paid tick: heavy when the car counted the hit, light for everything else.
void FlameThrower::Vibrate(bool heavy) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::VibrationManager* vibration = kit ? kit->vibrationManager.get() : nullptr;
    if (!vibration) return;
    if (heavy)
        vibration->HeavyImpact(VIBRATION_INTERVAL);
    else
        vibration->LightImpact(VIBRATION_INTERVAL);
}

}  // namespace Tavrin
