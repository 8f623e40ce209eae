#include "destruction/DestroyedPart.h"

#include "core/BackGround.h"
#include "core/Game.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestroyedPart)

void DestroyedPart::Reflect(TypeBuilder<DestroyedPart>& t) {
    t.Field("activateOnPlatform", &DestroyedPart::activateOnPlatform)
        .Field("destroyOnActivate", &DestroyedPart::destroyOnActivate)
        .Method("RemoveRb", &DestroyedPart::RemoveRb);
}

void DestroyedPart::OnCollisionEnter(const Collision& collision) { Touch(collision); }

void DestroyedPart::OnCollisionStay(const Collision& collision) { Touch(collision); }

void DestroyedPart::Touch(const Collision& collision) {
    if (_onGround) return;
    const GameObject* other = collision.gameObject;
    if (!other) return;
    if (activateOnPlatform && other->name == PLATFORM_NAME) {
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
    }
}

void DestroyedPart::RemoveRb() {
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    if (!destroyOnActivate) return;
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
