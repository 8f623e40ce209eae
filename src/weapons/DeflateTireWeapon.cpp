/*
 * Stabs a copy of the weapon's model into the touched point. Hit casts the touch ray and passes
 * the result to the crowd, the glass and the car, then Impact spends the jab, sets the cooldown
 * and picks NormalHit or BounceHit. Both take their path from JabGeometry and their copy from
 * MakeCopy, and finish in a callback when the 0.1 second move ends. Objects can vanish during the
 * car's hit or during that move, so pointers are carried across as references and tested again
 * before use.
 */
#include "weapons/DeflateTireWeapon.h"

#include <memory>

#include "crowd/CrowdMember.h"
#include "core/Boost.h"
#include "core/Cam.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleGlass.h"
#include "destruction/DestructibleWheel.h"
#include "destruction/DetachableObject.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "kit/VibrationManager.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using platform::GameObject;
using platform::Quaternion;
using platform::RaycastHit;
using platform::Ref;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(DeflateTireWeapon)

void DeflateTireWeapon::Reflect(platform::TypeBuilder<DeflateTireWeapon>& t) {
    t.Field("weaponStrengthAnimation", &DeflateTireWeapon::weaponStrengthAnimation)
        .Field("isStayOnCar", &DeflateTireWeapon::isStayOnCar)
        .Field("weaponSkin", &DeflateTireWeapon::weaponSkin)
        .Field("_cooldown", &DeflateTireWeapon::_cooldown);
}

namespace {
// The touch ray's hit, kept for the 0.1 s of a jab: its raw pointers are only handed out again
// while what they point at still exists.
class KeptHit {
public:
    // An empty hit leaves every reference empty, and get() then returns nothing.
    explicit KeptHit(const std::optional<RaycastHit>& hit) : _hit(hit) {
        if (!hit) return;
        _collider = hit->collider;
        _body = hit->rigidbody;
        _transform = hit->transform;
    }
    // Rebuilds the hit from the references. The collider is required; a lost body simply becomes
    // null, and a lost transform is replaced by the collider's own.
    std::optional<RaycastHit> get() const {
        if (!_hit || !_collider) return std::nullopt;
        RaycastHit hit = *_hit;
        hit.collider = _collider.get();
        hit.rigidbody = _body.get();
        hit.transform = _transform ? _transform.get() : _collider->transform();
        return hit;
    }

private:
    // Keeps the plain values such as the touched point. Its pointers may be stale by the time they
    // are wanted, so they must be read through get(), which overwrites them.
    std::optional<RaycastHit> _hit;
    Ref<platform::Collider> _collider;
    Ref<platform::Rigidbody> _body;
    Ref<Transform> _transform;
};
}  // namespace

void DeflateTireWeapon::Awake() {
    IWeapon::Awake();
    hitPainter = GetComponentInChildren<platform::HitPainter>(true);
    // The model is the first object inside "Weapon" (inside the weapon itself when "Weapon" is
    // missing); only its copies are ever seen.
    Transform* holder = _weapon ? _weapon->transform() : transform();
    if (holder->childCount() > 0) weaponSkin = holder->GetChild(0)->gameObject();
    // Copies of a hidden model start hidden too, which is why MakeCopy switches each one on.
    if (GameObject* skin = weaponSkin.get())
        skin->SetActive(false);
    else
        ReportMissing(gameObject(), "Weapon/<model>");
    _cooldown = 0.0f;
}

void DeflateTireWeapon::Update() {
    // An ad on screen also stops the cooldown.
    if (AdOnScreen()) return;
    if (_cooldown > 0.0f) _cooldown -= platform::Time::deltaTime();
}

void DeflateTireWeapon::Hit(platform::PanGesture& gesture) {
    // Nothing is paid here. Ammunition and cooldown are charged in Impact, so a touch whose ray
    // meets nothing in range is free and can be tried again on the next gesture update.
    if (!CanShoot() || _cooldown > 0.0f || ammunition <= 0) return;
    Cam* camera = cam();
    platform::Camera* lens = camera ? camera->qxCamera.get() : nullptr;
    if (!lens) return;
    RaycastHit hit;
    if (!RayToTargetFromScreen(*lens, gesture.position(), hit, RAY_LENGTH, HIT_LAYER)) return;

    // The struck object is the collider's own (its components and name decide the ending). The
    // hit's pointers are held as references from here: the car's hit may destroy what they point at.
    Ref<platform::Collider> collider(hit.collider);
    Ref<platform::Rigidbody> body(hit.rigidbody);
    Ref<Transform> hitTransform(hit.transform);
    // Without a collider the hit's own transform stands in, so Impact still has an object to
    // judge.
    Ref<Transform> struck(hit.collider ? hit.collider->transform() : hit.transform);
    if (Spectator* bystander = collider ? Spectator::Under(collider->gameObject()) : nullptr)
        bystander->Die(hit.point, collider->gameObject());
    HitSmallGlass(hit.point, damage);
    CharacterCheck(collider.get(), game());

    Map* level = map();
    if (DestructibleCar* car = level ? level->car.get() : nullptr) {
        // The collider is tested again because the bystander, glass and crowd steps have run since
        // the ray. The car is skipped if it has gone.
        if (collider) car->HitCar(hit, weaponStrengthAnimation, this, false);
    }
    // Built after the car's hit and from the references, so whatever that hit destroyed arrives as
    // null and not as a dangling pointer. If the collider itself is gone, touch stays empty and no
    // mark is painted later.
    std::optional<RaycastHit> touch;
    if (collider) {
        touch = hit;
        touch->collider = collider.get();
        touch->rigidbody = body.get();
        touch->transform = hitTransform.get();
    }
    // Reached for every ray that met something, with or without a car in the level, so such a jab
    // always costs ammunition.
    Impact(hit.point, struck.get(), touch);
}

void DeflateTireWeapon::Impact(const Vector3& position, Transform* objHit, const std::optional<RaycastHit>& objRayHit) {
    if (!Utils::INFINITE_AMO) --ammunition;
    // Seconds until the next jab: with 0.5, a finger held on the car jabs at most twice a second.
    _cooldown = attackSpeed;

    ResourcesManager* catalogue = resourcesManager();
    Game* controller = game();
    if (GameObject* fx = catalogue ? catalogue->meleHitFX.get() : nullptr) {
        if (GameObject* effect = platform::Object::Instantiate(fx, controller ? controller->transform() : nullptr)) {
            effect->transform()->SetPosition(position + Vector3::up() * HIT_FX_HEIGHT);
            platform::Object::Destroy(effect, HIT_FX_LIFETIME);
        }
    }

    // Probed once and passed on, so the chosen ending uses the same approach direction throughout.
    const bool hitFromTop = ProbeHitFromTop(position);
    GameObject* struck = objHit ? objHit->gameObject() : nullptr;
    // Bouncing is the default, and it also covers a struck object that no longer exists.
    bool bounce = true;
    if (struck) {
        bool glass = struck->GetComponent<DestructibleGlass>() != nullptr;
        bool wheel = struck->GetComponent<DestructibleWheel>() != nullptr;
        bool element = struck->GetComponent<DestructibleElement>() != nullptr;
        // Glass and wheels are tested first, so they bounce even when they also count as a
        // DestructibleElement. An object with only a DestructibleElement gives false and the copy
        // sticks. One with none of the three sticks only if its name is PLATFORM_NAME.
        bounce = glass || wheel || (!element && struck->name != PLATFORM_NAME);
    }
    if (bounce) {
        BounceHit(hitFromTop, position, objHit);
        Vibrate(false);
    } else {
        NormalHit(hitFromTop, position, objHit, objRayHit);
        Vibrate(true);
    }
}

// The ray starts 0.2 above the point and runs 0.5 down, so it sees surfaces up to 0.3 below it.
// For a point at y = 1 it covers y = 1.2 to 0.7. Starting 0.2 back keeps it in front of a wall
// that faces the camera, and the result is negated: finding nothing means true.
bool DeflateTireWeapon::ProbeHitFromTop(const Vector3& position) {
    Vector3 origin = position + Vector3::back() * PROBE_BACK + Vector3::up() * PROBE_UP;
    RaycastHit below;
    return !platform::Physics::Raycast(origin, Vector3::down(), below, PROBE_LENGTH, HIT_LAYER);
}

// Each jab starts one unit from the point and moves 0.8, so the copy's origin stops 0.2 short of
// the surface. For a point at (0, 1, 5), true gives a move from z = 4 to z = 4.8, and false gives
// one from y = 2 to y = 1.2.
DeflateTireWeapon::JabPath DeflateTireWeapon::JabGeometry(bool hitFromTop, const Vector3& position) {
    if (hitFromTop)
        return {Quaternion::Euler(90.0f, 0.0f, 0.0f), position + Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 0.8f)};
    return {Quaternion::Euler(180.0f, 0.0f, 0.0f), position + Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -0.8f, 0.0f)};
}

GameObject* DeflateTireWeapon::MakeCopy(const JabPath& path) {
    GameObject* skin = weaponSkin.get();
    if (!skin) return nullptr;
    GameObject* copy = platform::Object::Instantiate(skin, transform());
    if (!copy) return nullptr;
    if (Boost* boost = Boost::HudBoost()) boost->BoostSkin(copy, BOOST_SKIN_FACTOR);  // twice as large under the damage boost
    copy->SetActive(true);
    // Set in world space after the copy has its parent, so the weapon's own place and turn do not
    // alter the path.
    copy->transform()->SetPositionAndRotation(path.start, path.rotation);
    return copy;
}

void DeflateTireWeapon::NormalHit(
    bool hitFromTop, const Vector3& position, Transform* objHit, const std::optional<RaycastHit>& hit) {
    const JabPath path = JabGeometry(hitFromTop, position);
    GameObject* copy = MakeCopy(path);
    // Without a model there is no jab to show and no mark either, though Impact has already
    // charged for it.
    if (!copy) return;

    Ref<DeflateTireWeapon> self = this;
    Ref<GameObject> copyRef = copy;
    Ref<Transform> struck = objHit;
    // Read now, because the struck object may be gone when the callback has to choose its branch.
    const bool struckIsPlatform = objHit && objHit->gameObject()->name == PLATFORM_NAME;
    // Shared, so the callback can be copied while all its copies refer to one kept hit.
    auto touch = std::make_shared<KeptHit>(hit);
    // SPEED is the length of the move in seconds, so a larger value makes the jab slower.
    platform::Tweens::Move(copy->transform(), path.start + path.movement, SPEED)
        .OnComplete([self, copyRef, struck, struckIsPlatform, touch, path] {
            GameObject* stuck = copyRef.get();
            DeflateTireWeapon* weapon = self.get();
            if (!stuck) return;

            RaycastHit surface;
            // This second ray only answers whether any surface lies within 20 units along the jab.
            // The mark itself goes where the finger's ray landed, and only if that collider still
            // exists.
            if (weapon && platform::Physics::Raycast(path.start, path.movement, surface, STICK_RAY_LENGTH, HIT_LAYER)) {
                std::optional<RaycastHit> seen = touch->get();
                if (platform::HitPainter* painter = weapon->hitPainter.get(); painter && seen) {
                    Cam* camera = weapon->cam();
                    painter->PaintFromCamera(camera ? camera->qxCamera.get() : nullptr, *seen);
                }
            }

            // Comes after the painting, so a weapon that leaves no model behind still leaves its
            // mark.
            if (!weapon || !weapon->isStayOnCar) {
                platform::Object::Destroy(stuck);
                return;
            }
            Game* controller = weapon->game();
            Transform* turning = controller ? controller->GetRotationContainer() : nullptr;
            if (struckIsPlatform) {
                // Under the platform itself it turns with the car and goes with the scenery when the
                // next level replaces it, instead of piling up in the rotation container.
                if (Transform* platformNode = struck.get())
                    stuck->transform()->SetParent(platformNode, true);
                else if (turning)
                    stuck->transform()->SetParent(turning, true);
                // Leaves before a DetachableObject is added, so a copy in the platform is not
                // bound to any part.
                return;
            }
            // A part gone during the jab leaves nothing to stick in: the unbound copy falls next frame.
            Transform* part = struck.get();
            if (part)
                stuck->transform()->SetParent(part, true);
            else if (turning)
                stuck->transform()->SetParent(turning, true);
            // Looks on the part and below it. A null result is passed on as it is and leaves the
            // copy unbound.
            DestructibleElement* element = part ? part->gameObject()->GetComponentInChildren<DestructibleElement>() : nullptr;
            stuck->AddComponent<DetachableObject>()->SetDestructibleElement(element);
        });
}

void DeflateTireWeapon::BounceHit(bool hitFromTop, const Vector3& position, Transform* objHit) {
    const JabPath path = JabGeometry(hitFromTop, position);
    GameObject* copy = MakeCopy(path);
    if (!copy) return;
    // Hung under the struck object for the length of the jab, so the copy follows it if it moves.
    if (objHit) copy->transform()->SetParent(objHit, true);
    platform::BoxCollider* box = copy->GetComponent<platform::BoxCollider>();
    // Off before the jab starts, so the copy does not push the part it enters. The first routine
    // below turns it on again after the copy is released.
    if (box) box->SetEnabled(false);

    Ref<DeflateTireWeapon> self = this;
    Ref<GameObject> copyRef = copy;
    Ref<platform::BoxCollider> boxRef = box;
    platform::Tweens::Move(copy->transform(), path.start + path.movement, SPEED).OnComplete([self, copyRef, boxRef] {
        GameObject* bounced = copyRef.get();
        if (!bounced) return;
        DeflateTireWeapon* weapon = self.get();
        Map* level = weapon ? weapon->map() : nullptr;
        DestructibleCar* car = level ? level->car.get() : nullptr;

        platform::Rigidbody* body = bounced->GetComponent<platform::Rigidbody>();
        if (!body) body = bounced->AddComponent<platform::Rigidbody>();
        // Moved from the struck part to the car, so the debris no longer depends on a part that
        // may be destroyed. With no car or no weapon left, it stays where it was.
        if (car) bounced->transform()->SetParent(car->transform(), true);
        // Must come before the torque and force below, since a kinematic body does not respond to
        // them.
        body->isKinematic = false;
        body->useGravity = true;
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
        // Swept detection covers the fast first moments, when the copy could pass through thin
        // geometry between two steps.
        body->collisionDetectionMode = platform::CollisionDetectionMode::ContinuousSpeculative;
        const float a = platform::Random::Range(BOUNCE_RANDOM_MIN, BOUNCE_RANDOM_MAX);
        const float b = platform::Random::Range(BOUNCE_RANDOM_MIN, BOUNCE_RANDOM_MAX);
        const float c = platform::Random::Range(BOUNCE_RANDOM_MIN, BOUNCE_RANDOM_MAX);
        const float d = platform::Random::Range(BOUNCE_RANDOM_MIN, BOUNCE_RANDOM_MAX);
        // Each axis gets an impulse between 0.5 * 30 = 15 and 1.5 * 30 = 45. The factors are all
        // positive, so the sign is the same on every axis.
        body->AddTorque(Vector3(a, b, c) * BOUNCE_TORQUE, platform::ForceMode::Impulse);
        Transform* node = bounced->transform();
        // The copy's up axis points along the jab, so subtracting it drives the copy back out.
        // After a jab from above, the 180 degree turn has up facing down, and the push of 3 lifts
        // the copy, while forward moves it 0.5 to 1.5 along -z.
        body->AddForce(node->forward() * d - node->up() * BOUNCE_DROP, platform::ForceMode::Impulse);

        // Timed on the copy's own body, so they follow the copy and not the weapon (which may be
        // deselected meanwhile).
        Ref<platform::Rigidbody> bodyRef = body;
        body->StartRoutine(COLLIDER_OFF_DURATION, [bodyRef, boxRef] {
            platform::Rigidbody* falling = bodyRef.get();
            if (!falling) return;
            // The spin is stopped just as the collider returns, so the copy does not whip round
            // into the part it has left. DestroyedPart is added only after that.
            falling->SetAngularVelocity(Vector3::zero());
            if (platform::BoxCollider* collider = boxRef.get()) collider->SetEnabled(true);
            falling->gameObject()->AddComponent<DestroyedPart>();
        });
        // Both routines count from the release, so the cheaper detection returns 0.34 seconds
        // after the collider does.
        body->StartRoutine(CONTINUOUS_DURATION, [bodyRef] {
            if (platform::Rigidbody* falling = bodyRef.get())
                falling->collisionDetectionMode = platform::CollisionDetectionMode::Discrete;
        });
    });
}

// Impact asks for the heavy pulse when the copy sticks and the light one when it bounces. Without
// the kit or its vibration manager the jab is silent.
void DeflateTireWeapon::Vibrate(bool heavy) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::VibrationManager* vibration = kit ? kit->vibrationManager.get() : nullptr;
    if (!vibration) return;
    if (heavy)
        vibration->HeavyImpact(VIBRATION_INTERVAL);
    else
        vibration->LightImpact(VIBRATION_INTERVAL);
}

}  // namespace Tavrin
