/*
 * Carries a fired shot from launch to its first contact and what follows. Init ties it to the
 * weapon, and FixedUpdate checks the path flown for bystanders. The first contact goes to
 * ManageCollision, or to a ProjectileRaygun child if there is one; ManageCollision deals the
 * damage, then lets the shot stick or bounce. The used flag keeps later contacts from being
 * handled again, and _outcome tells Update whether there is a stuck shot to watch.
 */
#include "weapons/Projectile.h"

#include <cmath>

#include "crowd/CrowdMember.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DetachableObject.h"
#include "kit/QXManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "weapons/ProjectileRaygun.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(Projectile)

void Projectile::Reflect(platform::TypeBuilder<Projectile>& t) {
    t.Field("used", &Projectile::used)
        .Field("weapon", &Projectile::weapon)
        .Field("foceDestroy", &Projectile::foceDestroy)
        .Field("detachable", &Projectile::detachable)
        .Field("fxHit", &Projectile::fxHit)
        .Field("fx", &Projectile::fx)
        .Field("damage", &Projectile::damage);
}

void Projectile::Awake() {
    QXBehaviour::Awake();
    // Both effects start hidden: Init shows fx at launch, and Hit shows fxHit on a valid impact.
    if (GameObject* o = fxHit.get()) o->SetActive(false);
    if (GameObject* o = fx.get()) o->SetActive(false);
    // A loose projectile is cleared like any broken part.
    if (!GetComponent<DestroyedPart>()) gameObject()->AddComponent<DestroyedPart>();
}

// Gives the shot the size of the one shown on the weapon. A null weapon is accepted, but
// ManageCollision then finds no valid target and deals no damage.
void Projectile::Init(Canon* firedBy) {
    weapon = firedBy;
    if (GameObject* shown = firedBy ? firedBy->projectil.get() : nullptr)
        transform()->SetLocalScale(shown->transform()->localScale());
    // The timed removal applies only to weapons with destroy set; other shots stay until something
    // else clears them.
    if (firedBy && firedBy->destroy) platform::Object::Destroy(gameObject(), LIFE_TIME);
    if (GameObject* o = fx.get()) o->SetActive(true);
}

void Projectile::Update() {
    // A stuck projectile is a trigger; once it leaves with its part it must be solid again, or it
    // would fall through the ground for ever.
    if (_dropped || _outcome != "stuck") return;
    DetachableObject* leaving = GetComponent<DetachableObject>();
    // The DetachableObject is the one ManageCollision may have added; without it, or until it
    // reports a fall, the shot stays a trigger.
    if (!leaving || !leaving->isFall()) return;
    _dropped = true;
    if (platform::Collider* c = GetComponent<platform::Collider>()) c->isTrigger = false;
    platform::Trace::Event("projectile_dropped", {{"weapon", weapon ? weapon->fixID : std::string()}});
}

// Uses the first contact only; a collision without contacts falls back to the given point, here
// the projectile's own position.
Vector3 Projectile::ContactPoint(const platform::Collision& collision, const Vector3& fallback) {
    return collision.contacts.empty() ? fallback : collision.contacts.front().point;
}

void Projectile::HeavyVibration() {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    if (Mosskit::VibrationManager* v = kit ? kit->vibrationManager.get() : nullptr) v->HeavyImpact(VIBRATION_INTERVAL);
}

// Tests the segment between two physics steps rather than one point. A shot at 60 units per second
// with 0.02 s steps jumps 1.2 units, enough to pass a bystander without touching. The first step
// has no earlier position, so it only records one.
void Projectile::FixedUpdate() {
    const Vector3 now = transform()->position();
    if (_hasLastPosition) Spectator::DieOnPath(_lastPosition, now, IWeapon::HIT_LAYER);
    _lastPosition = now;
    _hasLastPosition = true;
}

void Projectile::OnCollisionEnter(const platform::Collision& collision) {
    GameObject* touched = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    // Outside the used check, so a shot that has already hit something still kills a bystander it
    // touches later.
    if (Spectator* bystander = Spectator::Under(touched)) bystander->Die(touched->transform()->position(), touched);
    if (!used) {
        if (ProjectileRaygun* ray = GetComponentInChildren<ProjectileRaygun>(true))
            ray->CustomCollision(collision, this);
        else
            ManageCollision(collision);
    }
    // Applies to any contact, including later ones; the IsDestroyed test avoids a second request
    // if the handling above already destroyed the shot.
    if (foceDestroy && !IsDestroyed()) platform::Object::Destroy(gameObject());
}

void Projectile::OnTriggerEnter(platform::Collider* other) {
    GameObject* touched = other ? other->gameObject() : nullptr;
    if (Spectator* bystander = Spectator::Under(touched)) bystander->Die(transform()->position(), touched);
    // A walker's collider is a trigger too.
    IWeapon::CharacterCheck(touched, game());
}

void Projectile::ManageCollision(const platform::Collision& collision) {
    // Set before any damage is dealt, so a contact arriving during or after the handling is not
    // counted again.
    used = true;
    platform::Collider* touchedCollider = collision.collider;
    GameObject* touched = touchedCollider ? touchedCollider->gameObject() : collision.gameObject;
    // Held as references because the damage below may destroy the object and its element; both are
    // read again through them afterwards.
    platform::Ref<GameObject> touchedRef = touched;
    DestructibleElement* element = DestructibleCar::StruckElement(touchedCollider);
    platform::Ref<DestructibleElement> elementRef = element;
    IWeapon::CharacterCheck(touchedCollider, game());
    const Vector3 point = ContactPoint(collision, transform()->position());
    Canon* firedBy = weapon.get();
    // Decided before the damage, while the element still exists to give its type.
    const bool valid = element && firedBy && firedBy->ValidTarget(element->GetElementType());

    int taken = 0;
    if (valid) {
        IWeapon::HitSmallGlass(point, damage);
        // Normalised before scaling, so the push has the same strength at any impact speed; only
        // its direction comes from the collision.
        Vector3 direction = (-collision.relativeVelocity).normalized() * PROJECTILE_STRENGTH_PHYSYC;
        // This value is static, shared by all elements, so it is set right before the hit;
        // otherwise an earlier strike's strength would still stand.
        DestructibleElement::CURRENT_WEAPON_STRENGTH = PROJECTILE_STRENGTH_ANIMATION;
        // The element is re-read since the small-glass damage just above may have removed it;
        // taken then stays 0 and the car is told 0.
        if (DestructibleElement* e = elementRef.get()) taken = e->ImpactPoint(damage, point, direction, false);
        Map* level = map();
        if (DestructibleCar* car = level ? level->car.get() : nullptr) {
            car->AddCoins(point);
            car->HitCar(taken);
        }
        HeavyVibration();
        Hit(point, game());
        // Ties the shot to a part that survived, so it can leave with it; Update watches this
        // component for the fall. An existing component is reused rather than doubled.
        if (detachable && elementRef) {
            DetachableObject* leaving = GetComponent<DetachableObject>();
            if (!leaving) leaving = gameObject()->AddComponent<DetachableObject>();
            leaving->SetDestructibleElement(elementRef.get());
        }
    }
    platform::Trace::Event("projectile_contact",
        {{"weapon", firedBy ? firedBy->fixID : std::string()},
            {"part", elementRef ? nlohmann::json(elementRef->gameObject()->name) : nlohmann::json()},
            {"object", touchedRef ? touchedRef->name : std::string()}, {"valid", valid}, {"taken", taken}});

    GameObject* now = touchedRef.get();
    const bool onPlatform = now && now->name == DestroyedPart::PLATFORM_NAME;
    const bool onGround = now && now->CompareTag(DestroyedPart::GROUND_TAG);
    // Platform and ground hold any shot; a part holds it only if the weapon has stayOnCar, the
    // target was valid and the part survived. A hit that destroys its part therefore falls to the
    // bounce branch.
    if ((firedBy && firedBy->stayOnCar && valid && elementRef) || onPlatform || onGround) {
        Stick(now, point, onPlatform, onGround);
    } else {
        Game* controller = game();
        // A bounced shot is put under the turning container, so it moves round with the platform.
        if (Transform* turning = controller ? controller->GetRotationContainer() : nullptr) transform()->SetParent(turning, true);
        _outcome = "bounced";
        platform::Trace::Event("projectile_bounced", {{"weapon", firedBy ? firedBy->fixID : std::string()}});
    }
}

void Projectile::Stick(GameObject* touched, const Vector3& point, bool onPlatform, bool onGround) {
    // From here the shot no longer pushes or gets pushed: as a trigger it has no solid contacts,
    // and as a kinematic body it is not moved by forces or gravity.
    if (platform::Collider* c = GetComponent<platform::Collider>()) c->isTrigger = true;
    if (platform::Rigidbody* body = GetComponent<platform::Rigidbody>()) {
        body->isKinematic = true;
        body->SetVelocity(Vector3::zero());
    }
    Game* controller = game();
    Transform* parent = touched ? touched->transform() : nullptr;
    // The turning container replaces the touched platform object as parent, and the platform case
    // wins if the object also carries the ground tag.
    if (onPlatform && controller) parent = controller->GetRotationContainer();
    // The ground never moves: parked with the level's debris instead, so it is cleared with it.
    else if (onGround && controller && controller->trash)
        parent = controller->trash.get();
    if (parent) transform()->SetParent(parent, true);
    // Half a unit of its own length back from where it struck: a shot's models are unit shapes
    // scaled to size, so its front ends at the contact (a bolt's head just in, its shaft out),
    // whatever its size. Half a world unit would bury a bolt or leave a ball floating off a panel.
    const float depth = STICK_DEPTH * std::fabs(transform()->lossyScale().z);
    // With a half-unit depth and a world z scale of 0.4, the centre ends 0.2 behind the contact.
    // The scale is read after reparenting, and its absolute value keeps the offset backwards even
    // under a mirrored parent.
    platform::Tweens::Move(transform(), point - transform()->forward() * depth, STICK_DURATION);
    _outcome = "stuck";
    platform::Trace::Event("projectile_stuck",
        {{"weapon", weapon ? weapon->fixID : std::string()}, {"on", touched ? touched->name : std::string()}});
}

// Prefers the shot's own effect, which appears where it already is; position serves only the
// catalogue's effect.
void Projectile::Hit(const Vector3& position, Game* controller) {
    if (GameObject* effect = fxHit.get()) {
        // Moved out from under the shot first, or destroying the shot would take the effect with
        // it.
        if (controller && controller->trash) effect->transform()->SetParent(controller->trash.get(), true);
        effect->SetActive(true);
        return;
    }
    ResourcesManager* catalogue = resourcesManager();
    GameObject* fxTemplate = catalogue ? catalogue->meleHitFX.get() : nullptr;
    // Reported only when the catalogue exists but lacks the entry; with no catalogue at all the
    // hit simply shows nothing.
    if (catalogue && !fxTemplate) return platform::MissingReference::Report(*catalogue, "meleHitFX", "hits show no effect");
    if (!fxTemplate) return;
    GameObject* effect = platform::Object::Instantiate(fxTemplate, controller ? controller->transform() : nullptr);
    if (!effect) return;
    effect->transform()->SetPosition(position + Vector3::up() * HIT_FX_HEIGHT);
    platform::Object::Destroy(effect, HIT_FX_LIFETIME);
}

}  // namespace Tavrin
