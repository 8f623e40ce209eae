/*
 * Settles debris from its contacts. Each contact goes to Touch, which either schedules RemoveRb
 * through a delayed call (ground, or platform when asked) or lets RestOn measure stillness until
 * FreezeOnSupport freezes the piece at once. _onGround means the piece is settled or about to be,
 * and stops further contact handling. Update undoes only the support kind of freeze, clearing the
 * same flags so that the cycle can start again. A list of all instances lets RestOn limit how many
 * bodies stay free.
 */
#include "destruction/DestroyedPart.h"

#include <algorithm>
#include <vector>

#include "core/BackGround.h"
#include "core/Game.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestroyedPart)

namespace {
// Function-local, so the list exists before the first constructor adds to it, whatever the order
// of static initialisation.
std::vector<DestroyedPart*>& AllDebris() {
    static std::vector<DestroyedPart*> all;
    return all;
}
}  // namespace

DestroyedPart::DestroyedPart() { AllDebris().push_back(this); }

// Must stay paired with the constructor: FreeDebrisCount dereferences every entry, so a piece left
// in the list would be read after its death.
DestroyedPart::~DestroyedPart() {
    std::vector<DestroyedPart*>& all = AllDebris();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

int DestroyedPart::FreeDebrisCount() {
    int count = 0;
    for (DestroyedPart* part : AllDebris()) {
        if (part->_onGround || part->IsDestroyed() || !part->isActiveAndEnabled()) continue;
        const Rigidbody* body = part->Body();
        if (body && !body->isKinematic) ++count;
    }
    return count;
}

Rigidbody* DestroyedPart::Body() {
    // The lookup is repeated while the reference is empty, so a body added after the first call is
    // still found.
    if (!_body) _body = GetComponent<Rigidbody>();
    return _body.get();
}

void DestroyedPart::Reflect(TypeBuilder<DestroyedPart>& t) {
    t.Field("activateOnPlatform", &DestroyedPart::activateOnPlatform)
        .Field("destroyOnActivate", &DestroyedPart::destroyOnActivate)
        .Method("RemoveRb", &DestroyedPart::RemoveRb);
}

void DestroyedPart::OnCollisionEnter(const Collision& collision) { Touch(collision); }

void DestroyedPart::OnCollisionStay(const Collision& collision) { Touch(collision); }

void DestroyedPart::SlowTouch() {
    const float now = Time::time();
    if (_firstTouched < 0.0f) _firstTouched = now;
    Rigidbody* body = Body();
    if (!body || body->isKinematic || body->collisionDetectionMode == CollisionDetectionMode::Discrete) return;
    if (now - _firstTouched < DISCRETE_AFTER) return;
    // Squares are compared to avoid a root: below 2 m/s means a squared length below 4.
    if (body->velocity().sqrMagnitude() < DISCRETE_BELOW_SPEED * DISCRETE_BELOW_SPEED)
        body->collisionDetectionMode = CollisionDetectionMode::Discrete;
}

void DestroyedPart::Touch(const Collision& collision) {
    // Runs before the settled test, so a piece waiting for its delayed freeze can still go to
    // discrete mode.
    SlowTouch();
    // Without this, every contact step during the delay would schedule another RemoveRb.
    if (_onGround) return;
    GameObject* other = collision.gameObject;
    if (!other) return;
    const bool platform = other->name == PLATFORM_NAME;
    // Stamped even when the platform does not settle this piece: RestOn uses it to tell that a
    // piece leaning on something else also lies on the platform.
    if (platform) _platformTouched = Time::time();
    if (activateOnPlatform && platform) {
        _onGround = true;
        Invoke("RemoveRb", PLATFORM_SETTLE_DELAY);
        return;
    }
    if (other->CompareTag(GROUND_TAG)) {
        _onGround = true;
        // Parked with the other debris so that the platform's turning leaves it behind.
        Game* g = game();
        BackGround* scenery = g ? g->backGround.get() : nullptr;
        if (Transform* trash = scenery ? scenery->GetTrash() : (g ? g->trash.get() : nullptr))
            transform()->SetParent(trash, true);
        Invoke("RemoveRb", GROUND_SETTLE_DELAY);
        return;
    }
    RestOn(collision.transform, platform);
}

void DestroyedPart::RestOn(Transform* support, bool platform) {
    if (!support) return;
    const float now = Time::time();
    // Touching two things at once: it keeps watching the one it came to rest on first.
    if (_support && _support.get() != support && now - _supportTouched < 0.1f) return;
    _supportTouched = now;
    // Both poses are taken in the support's own frame, so a piece carried round by a turning car
    // reads as still.
    const Vector3 position = support->InverseTransformPoint(transform()->position());
    const Quaternion rotation = Quaternion::Inverse(support->rotation()) * transform()->rotation();
    if (_support.get() != support) {
        _support = support;
        _restPosition = position;
        _restRotation = rotation;
        // A new support restarts both clocks. With first contact at 10.0 s and no movement,
        // samples fall due at 10.5 and 11.0, and the piece can freeze at 11.0.
        _stillSince = _sampledAt = now;
        return;
    }
    // Compared every REST_SAMPLE seconds, so that a slow creep on a turning support counts as still.
    if (now - _sampledAt >= REST_SAMPLE) {
        const bool moved =
            Vector3::Distance(position, _restPosition) > REST_DRIFT || Quaternion::Angle(rotation, _restRotation) > REST_TURN;
        _restPosition = position;
        _restRotation = rotation;
        _sampledAt = now;
        // Done before the delay test below, so movement found in this sample restarts the full
        // second instead of freezing the piece.
        if (moved) _stillSince = now;
    }
    if (now - _stillSince < REST_SETTLE_DELAY) return;
    // Lying on the platform: it stays free there, unless too many pieces are.
    const bool onPlatform = platform || (_platformTouched >= 0.0f && now - _platformTouched < 0.1f);
    // The count includes this piece while its body is free: with 16 free it stays free, with 17 it
    // is frozen.
    if (onPlatform && FreeDebrisCount() <= MAX_FREE_DEBRIS) return;
    FreezeOnSupport();
}

// Needs a live _support, as it is not tested here. Measuring against this object's parent hides
// motion that the parent and the support share, such as the platform's turn; without a parent the
// world pose is used.
void DestroyedPart::SupportPose(Vector3& position, Quaternion& rotation) const {
    const Transform* support = _support.get();
    const Transform* parent = transform()->parent();
    position = parent ? parent->InverseTransformPoint(support->position()) : support->position();
    rotation = parent ? Quaternion::Inverse(parent->rotation()) * support->rotation() : support->rotation();
}

void DestroyedPart::FreezeOnSupport() {
    _onGround = true;
    _frozenOnSupport = true;
    // Update compares against this pose for as long as the piece is frozen. The comparison is with
    // the moment of freezing, not the previous frame, so slow drift adds up and releases the piece
    // too.
    SupportPose(_supportPosition, _supportRotation);
    RemoveRb();
}

void DestroyedPart::Update() {
    if (!_frozenOnSupport) return;
    Vector3 position;
    Quaternion rotation;
    bool gone = !_support;
    if (!gone) {
        SupportPose(position, rotation);
        gone = Vector3::Distance(position, _supportPosition) > REST_DRIFT ||
            Quaternion::Angle(rotation, _supportRotation) > REST_TURN;
    }
    if (!gone) return;
    // Its support left (flew off, was cut away): it falls again, and may come to rest anew.
    _frozenOnSupport = false;
    // Reopens Touch, while the cleared support below makes the next contact start a fresh
    // measurement.
    _onGround = false;
    _support = nullptr;
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->isKinematic = false;
        body->useGravity = true;
        // A sleeping body would hang in the air until something touched it.
        body->WakeUp();
    }
}

void DestroyedPart::RemoveRb() {
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    // Debris without a body gets this far too, so it still shrinks away.
    if (!destroyOnActivate) return;
    // Held as a Ref because the object may be destroyed by other means before the shrink ends; the
    // callback then does nothing.
    Ref<GameObject> self = gameObject();
    Tweens::Scale(transform(), Vector3::zero(), SHRINK_DURATION).OnComplete([self] {
        if (self) Object::Destroy(self.get());
    });
}

void DestroyedPart::DestroyMe() {
    if (IsDestroyed()) return;
    CancelInvoke();
    StopAllRoutines();
    Object::DestroyImmediate(gameObject());
}

}  // namespace Tavrin
