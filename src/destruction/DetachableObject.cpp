#include "destruction/DetachableObject.h"

#include "core/Game.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleElement.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DetachableObject)

void DetachableObject::SetDestructibleElement(DestructibleElement* de) {
    _de = de;
    _percentFall = Random::Range(PERCENT_LIFE_FALL_MIN, PERCENT_LIFE_FALL_MAX);
}

DestructibleElement* DetachableObject::destructibleElement() const { return _de.get(); }

void DetachableObject::Update() {
    Mosskit::QXManager* kit = qxManager();
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    if (_isFall) return;
    DestructibleElement* part = _de.get();
    if (!part) {
        Fall();
        return;
    }
    int max = part->GetMaxHp();
    // A part without health has no share to reach: the object stays until the part goes.
    if (max == 0) return;
    float remaining = static_cast<float>(part->GetRemainingHp()) / static_cast<float>(max);
    if (_percentFall >= remaining) Fall();
}

void DetachableObject::Fall() {
    if (Game* g = game())
        if (Transform* turning = g->GetRotationContainer()) transform()->SetParent(turning, true);
    _isFall = true;

    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = gameObject()->AddComponent<Rigidbody>();
    body->useGravity = true;
    // Off for a moment, so the object does not catch on the part it leaves.
    Collider* collider = GetComponent<Collider>();
    if (collider) collider->SetEnabled(false);
    body->isKinematic = false;
    body->SetVelocity(Vector3::zero());
    float up = Random::Range(PUSH_UP_MIN, PUSH_UP_MAX);
    body->AddForce(Vector3::up() * up - transform()->up(), ForceMode::Impulse);
    body->collisionDetectionMode = CollisionDetectionMode::ContinuousSpeculative;

    // Once clear of the part it is debris like any loose object: it settles where it comes to rest
    // instead of staying a free body, carried round, for the rest of the level.
    Ref<Collider> colliderRef = collider;
    Ref<GameObject> self = gameObject();
    InvokeCallback(COLLIDER_OFF_DURATION, [colliderRef, self] {
        if (Collider* c = colliderRef.get()) c->SetEnabled(true);
        if (GameObject* o = self.get(); o && !o->GetComponent<DestroyedPart>()) o->AddComponent<DestroyedPart>();
    });
    Ref<Rigidbody> bodyRef = body;
    InvokeCallback(CONTINUOUS_DURATION, [bodyRef] {
        if (Rigidbody* b = bodyRef.get()) b->collisionDetectionMode = CollisionDetectionMode::Discrete;
    });
}

}  // namespace Tavrin
