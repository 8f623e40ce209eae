/*
 * Flies a thrown object along a tweened arc, then hands it to physics. Throw starts the arc inside
 * a temporary pivot; LateUpdate sweeps each frame's step with a ray and feeds a touch it finds to
 * OnCollisionEnter as a hand-built collision, so swept and engine contacts share one path. There
 * the first contact sets _used, CarCollision deals the damage, OtherCollision drops or sticks the
 * object, and ReleasePivot removes the emptied pivot. An arc that meets nothing ends in a push
 * that lets the body fly on. Throw must come first, since contacts before it are ignored.
 */
#include "weapons/ThrowProjectile.h"

#include <algorithm>
#include <vector>

#include "crowd/CrowdMember.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DetachableObject.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "weapons/Projectile.h"
#include "weapons/ThrowWeapon.h"

namespace Tavrin {
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(ThrowProjectile)

void ThrowProjectile::Reflect(platform::TypeBuilder<ThrowProjectile>& t) {
    t.Field("strengthAnimation", &ThrowProjectile::strengthAnimation)
        .Field("lifeTime", &ThrowProjectile::lifeTime)
        .Field("curvePower", &ThrowProjectile::curvePower)
        .Field("delay", &ThrowProjectile::delay)
        .Field("deflateTire", &ThrowProjectile::deflateTire)
        .Field("invertCurve", &ThrowProjectile::invertCurve)
        .Field("curveEase", &ThrowProjectile::curveEase)
        .Field("penetrate", &ThrowProjectile::penetrate)
        .Field("alwaysHit", &ThrowProjectile::alwaysHit)
        .Field("destroySkin", &ThrowProjectile::destroySkin)
        .Field("fxImpactHit", &ThrowProjectile::fxImpactHit)
        .Field("fxBoost", &ThrowProjectile::fxBoost)
        .Field("_weapon", &ThrowProjectile::_weapon)
        .Field("_skin", &ThrowProjectile::_skin)
        .Field("_rb", &ThrowProjectile::_rb)
        .Field("_clampVelocity", &ThrowProjectile::_clampVelocity)
        .Field("_used", &ThrowProjectile::_used)
        .Field("_isThrow", &ThrowProjectile::_isThrow)
        .Field("damage", &ThrowProjectile::damage);
}

namespace {
void Vibrate(bool heavy) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::VibrationManager* v = kit ? kit->vibrationManager.get() : nullptr;
    if (!v) return;
    if (heavy)
        v->HeavyImpact(ThrowProjectile::VIBRATION_INTERVAL);
    else
        v->LightImpact(ThrowProjectile::VIBRATION_INTERVAL);
}
}  // namespace

void ThrowProjectile::Awake() {
    QXBehaviour::Awake();
    // Both effects stay off until Hit switches one of them on.
    if (GameObject* o = fxImpactHit.get()) o->SetActive(false);
    if (GameObject* o = fxBoost.get()) o->SetActive(false);
    hitPainter = GetComponentInChildren<platform::HitPainter>(true);
    if (!_rb) _rb = GetComponentInChildren<platform::Rigidbody>(true);
    if (Transform* skin = transform()->FindDeepChild("Skin"))
        _skin = skin->gameObject();
    else
        ReportMissing(gameObject(), "Skin");
    // Replaces whatever _weapon held before. If the player's weapon is not a ThrowWeapon the
    // reference is null, and CarCollision then accepts no part.
    Player* holder = player();
    _weapon = holder ? dynamic_cast<ThrowWeapon*>(holder->weapon.get()) : nullptr;
}

// Gravity would fight the arc, so it stays off until the first contact or the end of the arc turns
// it on.
void ThrowProjectile::Start() {
    if (platform::Rigidbody* body = _rb.get()) body->useGravity = false;
}

void ThrowProjectile::Throw(const Vector3& position) {
    // Counted from the throw and not cancelled by a contact, so an object that has stuck or
    // dropped is removed at this time as well.
    if (lifeTime > 0.0f) platform::Object::Destroy(gameObject(), lifeTime);
    _isThrow = true;
    pos = transform()->position();

    // The arc is flown inside a pivot turned like the weapon, so it leans with the aim.
    GameObject* pivot = GameObject::Create("Throw Pivot");
    _pivot = pivot;
    pivot->transform()->SetParent(transform()->parent(), true);
    transform()->SetParent(pivot->transform(), true);
    Vector3 angles = _weapon ? _weapon->transform()->eulerAngles() : Vector3::zero();
    if (invertCurve && platform::Random::Range(0.0f, 1.0f) >= 0.5f) angles = -angles;
    pivot->transform()->SetEulerAngles(angles);
    // Turning the pivot swings its child along with it, so the start position is put back in world
    // space.
    transform()->SetPosition(pos);

    const Vector3 end = transform()->InverseTransformVector(position);
    // The limit runs from the throw, not from the contact: with a delay of 0.4 s, an object that
    // lands at the end of its arc has about 1.6 s of it left.
    InvokeCallback(CLAMP_TIME, [this] { _clampVelocity = false; });
    platform::Ref<ThrowProjectile> self = this;
    const Vector3 start = pos;
    _inArc = true;
    _arcFrom = pos;
    // The callback holds a Ref because the object may be destroyed before the arc completes.
    _arc = platform::Tweens::LocalJump(transform(), end, curvePower, 1, delay).SetEase(curveEase).OnComplete([self, end, start] {
        ThrowProjectile* p = self.get();
        if (!p) return;
        p->ArcEnded();
        // The last stretch touched something: that contact has decided what the body does.
        if (p->_used) return;
        platform::Rigidbody* body = p->_rb.get();
        if (!body) return;
        body->useGravity = true;
        body->isKinematic = false;
        body->AddForce((end - start).normalized() * ARC_END_IMPULSE, platform::ForceMode::Impulse);
    });
}

void ThrowProjectile::FixedUpdate() {
    if (AdOnScreen()) return;
    platform::Rigidbody* body = _rb.get();
    // A kinematic body, as in the arc or once stuck, is not driven by its velocity, so there is
    // nothing to limit.
    if (!body || !_clampVelocity || !_used || body->isKinematic) return;
    Vector3 v = body->velocity();
    if (v.sqrMagnitude() > CLAMP_ABOVE_SQR) body->SetVelocity(v.normalized() * CLAMP_SPEED);
}

// Does nothing while the object is still a child of the pivot, since destroying the pivot would
// take the object with it. It therefore has to run after OtherCollision has given the object
// another parent.
void ThrowProjectile::ReleasePivot() {
    GameObject* pivot = _pivot.get();
    if (!pivot || pivot->transform()->childCount() > 0) return;
    platform::Object::Destroy(pivot);
    _pivot = nullptr;
}

void ThrowProjectile::OnDestroyNotQuitting() {
    // Removed while still flying in its pivot (its life time is up): the empty pivot goes too.
    if (GameObject* pivot = _pivot.get()) platform::Object::Destroy(pivot);
}

// LateUpdate may go through OnCollisionEnter from here and set _used, which Throw's callback reads
// right after this returns.
void ThrowProjectile::ArcEnded() {
    // The last stretch up to the target is checked as well: the arc ends on the surface touched.
    if (_inArc) LateUpdate();
    _inArc = false;
}

void ThrowProjectile::LateUpdate() {
    if (!_inArc || _used || !_isThrow) return;
    const Vector3 to = transform()->position();
    const Vector3 way = to - _arcFrom;
    const float length = way.magnitude();
    // Guards the division below. _arcFrom is left as it was, so tiny steps add up and are swept
    // together later.
    if (length < 1e-6f) return;
    const Vector3 direction = way / length;
    // Kinematic in its arc, it touches no trigger either: the spectators on the way are found here.
    Spectator::DieOnPath(_arcFrom, to, IWeapon::HIT_LAYER);
    const platform::RaycastHit* first = nullptr;
    // The ray reaches ARC_SKIN past the new position: after a step of 0.30 it is 0.32 long, so a
    // surface at 0.31 counts as touched and the object is set back to 0.29.
    std::vector<platform::RaycastHit> hits =
        platform::Physics::RaycastAll(platform::Ray(_arcFrom, direction), length + ARC_SKIN, IWeapon::HIT_LAYER);
    for (const platform::RaycastHit& h : hits) {
        GameObject* o = h.collider ? h.collider->gameObject() : nullptr;
        if (!o || o->GetComponentInParent<ThrowProjectile>()) continue;  // itself, or another thrown object
        // The nearest hit is picked by distance, without relying on the order of the list. The
        // pointer refers into hits, which must stay unchanged while it is used.
        if (!first || h.distance < first->distance) first = &h;
    }
    // Moved on before the early return, so the next frame's sweep starts where this one ended and
    // leaves no gap.
    _arcFrom = to;
    if (!first) return;
    platform::Collision touch;
    touch.collider = first->collider;
    touch.rigidbody = first->rigidbody;
    touch.transform = first->transform ? first->transform : first->collider->transform();
    touch.gameObject = touch.transform->gameObject();
    // Points back along the flight, and CarCollision negates it to get the direction of travel. A
    // step of 0.2 in 0.02 s gives a speed of 10; the lower bound avoids a division by zero when no
    // time has passed.
    touch.relativeVelocity = -way / std::max(platform::Time::deltaTime(), 1e-4f);
    platform::ContactPoint contact;
    contact.point = first->point;
    contact.normal = first->normal;
    contact.otherCollider = first->collider;
    touch.contacts.push_back(contact);
    _inArc = false;
    // Back to where it met the surface, rather than wherever the frame's step left it.
    transform()->SetPosition(first->point - direction * ARC_SKIN);
    OnCollisionEnter(touch);
}

// Leaves _used alone: passing through a trigger does not spend the first contact, so the object
// can still damage a part afterwards.
void ThrowProjectile::OnTriggerEnter(platform::Collider* other) {
    if (!_isThrow) return;
    GameObject* touched = other ? other->gameObject() : nullptr;
    if (Spectator* bystander = Spectator::Under(touched)) bystander->Die(transform()->position(), touched);
    // A walker's collider is a trigger too.
    IWeapon::CharacterCheck(touched, game());
}

void ThrowProjectile::OnCollisionEnter(const platform::Collision& collision) {
    if (!_isThrow) return;
    GameObject* other = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    if (other && other->GetComponentInParent<ThrowProjectile>()) return;
    // Stopped before the object is handed over, or the tween would go on setting its position
    // against physics and the sticking move.
    _arc.Kill(false);
    _inArc = false;
    if (Spectator* bystander = Spectator::Under(other)) bystander->Die(other->transform()->position(), other);
    // Tested after the spectator check, so later contacts can still kill a bystander but do no
    // more damage to the car.
    if (_used) return;
    _used = true;
    // The body turns physical for either ending; OtherCollision makes it kinematic again if the
    // object sticks.
    if (platform::Rigidbody* body = _rb.get()) {
        body->useGravity = true;
        body->isKinematic = false;
    }
    // The argument is evaluated first, so the damage is dealt while the object still has its
    // contact position and parent, and the result then decides how it ends.
    OtherCollision(collision, CarCollision(collision));
    ReleasePivot();
    // CarCollision leaves out its own effect when alwaysHit is set, so an accepted part does not
    // trigger it twice.
    if (alwaysHit) {
        Vibrate(true);
        Hit(Projectile::ContactPoint(collision, transform()->position()));
    }
}

// Returns an accepted part only if the car counted the hit. A refused part is returned as it is,
// but OtherCollision asks the weapon again, so it ends like null: a sticking object pops off.
DestructibleElement* ThrowProjectile::CarCollision(const platform::Collision& collision) {
    platform::Collider* touched = collision.collider;
    DestructibleElement* element = DestructibleCar::StruckElement(touched);
    IWeapon::CharacterCheck(touched, game());
    const Vector3 point = Projectile::ContactPoint(collision, transform()->position());
    ThrowWeapon* weapon = _weapon.get();
    const bool valid = element && weapon && weapon->ValidTarget(element->GetElementType());
    // Held as a Ref and tested again below, in case the part does not survive the hit.
    platform::Ref<DestructibleElement> ref = element;
    _counted = false;
    if (valid) {
        IWeapon::HitSmallGlass(point, damage);
        // From a little behind the object along the same line: a ray that starts inside the
        // surface it touched would never see it.
        Vector3 direction = point - transform()->position();
        // When the contact point falls on the object's own position, as it does when ContactPoint
        // returns its fallback, there is no line between them and the direction of travel is used
        // instead.
        if (direction.sqrMagnitude() < 1e-8f) direction = -collision.relativeVelocity;
        direction = direction.normalized();
        platform::RaycastHit hit;
        Map* level = map();
        DestructibleCar* car = level ? level->car.get() : nullptr;
        if (car && platform::Physics::Raycast(point - direction * RAY_BACK_OFF, direction, hit, RAY_LENGTH, IWeapon::HIT_LAYER))
            _counted = car->HitCar(hit, strengthAnimation, weapon, false);
        if (!alwaysHit) {
            Vibrate(true);
            Hit(point);
        }
    }
    platform::Trace::Event("projectile_contact",
        {{"weapon", weapon ? weapon->fixID : std::string()}, {"thrown", true},
            {"part", ref ? nlohmann::json(ref->gameObject()->name) : nlohmann::json()}, {"valid", valid}, {"counted", _counted}});
    if (!ref) return nullptr;
    if (!valid) return ref.get();
    return _counted ? ref.get() : nullptr;
}

// Without penetrate the object becomes debris at once. With it, the object slides to the contact
// point, and the end of that move decides whether it stays, leaves with its part or pops off.
void ThrowProjectile::OtherCollision(const platform::Collision& collision, DestructibleElement* element) {
    GameObject* touched = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    const bool onPlatform = touched && touched->name == DestroyedPart::PLATFORM_NAME;
    const bool onGround = touched && touched->CompareTag(DestroyedPart::GROUND_TAG);
    Game* controller = game();
    platform::Collider* collider = GetComponentInChildren<platform::Collider>(true);
    platform::Rigidbody* body = _rb.get();
    if (!penetrate) {
        if (body) body->useGravity = true;
        if (Transform* turning = controller ? controller->GetRotationContainer() : nullptr) transform()->SetParent(turning, true);
        if (!GetComponent<DestroyedPart>()) gameObject()->AddComponent<DestroyedPart>();
        Outcome("dropped");
        return;
    }
    // A trigger and kinematic during the slide, so the collider does not push against the surface
    // it sinks into and physics does not move the body.
    if (collider) collider->isTrigger = true;
    if (body) body->isKinematic = true;
    // The object follows what it struck: the rotation container for the platform, the trash node
    // for the ground if there is one, otherwise the touched object itself.
    Transform* parent = touched ? touched->transform() : nullptr;
    if (onPlatform && controller)
        parent = controller->GetRotationContainer();
    else if (onGround && controller && controller->trash)
        parent = controller->trash.get();
    if (parent) transform()->SetParent(parent, true);
    const Vector3 point = Projectile::ContactPoint(collision, transform()->position());
    platform::Ref<ThrowProjectile> self = this;
    platform::Ref<DestructibleElement> part = element;
    ThrowWeapon* weapon = _weapon.get();
    const bool accepted = element && weapon && weapon->ValidTarget(element->GetElementType());
    Outcome("stuck");
    // On the platform or the ground it returns early, so the object stays a kinematic trigger
    // there.
    platform::Tweens::Move(transform(), point, STICK_DURATION).OnComplete([self, part, accepted, onPlatform, onGround] {
        ThrowProjectile* p = self.get();
        if (!p || onPlatform || onGround) return;
        platform::Collider* c = p->GetComponentInChildren<platform::Collider>(true);
        platform::Rigidbody* b = p->_rb.get();
        if (c) c->isTrigger = false;
        if (b) b->useGravity = true;
        // A part that was accepted but has vanished during the slide fails this test too, and the
        // object pops off instead of waiting for it.
        if (accepted && part) {
            // Leaves with the part once the part is far enough gone.
            DetachableObject* leaving = p->GetComponent<DetachableObject>();
            if (!leaving) leaving = p->gameObject()->AddComponent<DetachableObject>();
            leaving->SetDestructibleElement(part.get());
            return;
        }
        // It may not damage this: it pops off the surface and falls like debris.
        if (b) {
            b->isKinematic = false;
            // Pushes against the object's own up axis with a random lift: if that axis points
            // along +x, the impulse is (-1, 0.5 to 1.5, 0).
            b->AddForce(Vector3::up() * platform::Random::Range(0.5f, 1.5f) - p->transform()->up(), platform::ForceMode::Impulse);
        }
        if (!p->GetComponent<DestroyedPart>()) p->gameObject()->AddComponent<DestroyedPart>();
        p->Outcome("popped");
    });
}

// The word is both the stored outcome and the end of the event name, so "stuck" is traced as
// "projectile_stuck". An object that pops off traces both "stuck" and "popped".
void ThrowProjectile::Outcome(const char* what) {
    _outcome = what;
    platform::Trace::Event(
        std::string("projectile_") + what, {{"weapon", _weapon ? _weapon->fixID : std::string()}, {"thrown", true}});
}

// The position serves only the catalogue effect, which is used when the object has none of its
// own; an own effect appears wherever it is placed.
void ThrowProjectile::Hit(const Vector3& position) {
    if (destroySkin && _skin) platform::Object::Destroy(_skin.get());
    Player* holder = player();
    // A boost without an fxBoost falls back to the normal impact effect.
    GameObject* effect = (holder && holder->isBoost && fxBoost) ? fxBoost.get() : fxImpactHit.get();
    if (effect) {
        effect->SetActive(true);
    } else {
        ResourcesManager* catalogue = resourcesManager();
        Game* controller = game();
        if (GameObject* fx = catalogue ? catalogue->meleHitFX.get() : nullptr) {
            if (GameObject* copy = platform::Object::Instantiate(fx, controller ? controller->transform() : nullptr)) {
                copy->transform()->SetPosition(position + Vector3::up() * HIT_FX_HEIGHT);
                platform::Object::Destroy(copy, HIT_FX_LIFETIME);
            }
        }
    }
    // Matched anywhere in the object's name and case-sensitive, so "Grenade(Clone)" plays the
    // sound; renaming the object can silence it.
    if (gameObject()->name.find("Grenade") != std::string::npos) {
        Mosskit::QXManager* kit = qxManager();
        if (Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr)
            sound->PlayEffect("Explosion", platform::Random::Range(0.9f, 1.1f), platform::Random::Range(0.8f, 1.2f),
                std::to_string(GetInstanceID()), VIBRATION_INTERVAL);
    }
}

}  // namespace Tavrin
