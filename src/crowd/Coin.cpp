#include "crowd/Coin.h"

#include "core/Game.h"
#include "core/Map.h"
#include "destruction/DestroyedPart.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "ui/MenuCoin.h"
#include "ui/MenuGame.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Coin)

void Coin::Awake() {
    QXBehaviour::Awake();
    rb = GetComponent<Rigidbody>();
    // Thin and swept, it meets the car's meshes through their coarse twins: where on the car a coin
    // lands does not matter, and a sweep against every triangle of them is the dearest thing it does.
    if (Rigidbody* body = rb.get()) body->coarseContacts = true;
}

void Coin::Start() {
    // A coin sent to the counter on the frame it was made does not throw itself any more.
    if (_jumping) return;
    float x = Random::Range(0.0f, 360.0f);
    float y = Random::Range(0.0f, 360.0f);
    float z = Random::Range(0.0f, 360.0f);
    transform()->SetLocalEulerAngles(Vector3(x, y, z));
    // Towards the platform's centre, which stands at the world origin.
    Vector3 towardsCentre = (Vector3::zero() - transform()->position()).normalized();
    Rigidbody* body = rb.get();

    Map* level = map();
    if (level && level->isSpectators) {
        float a = Random::Range(SPECTATOR_TOWARDS_MIN, SPECTATOR_TOWARDS_MAX);
        float b = Random::Range(SPECTATOR_UP_MIN, SPECTATOR_UP_MAX);
        if (body) body->AddForce(towardsCentre * a + Vector3::up() * b, ForceMode::Force);
        // The coin stays where it landed, wherever that is.
        Ref<Rigidbody> frozen = body;
        InvokeCallback(SPECTATOR_FREEZE_DELAY, [frozen] {
            if (Rigidbody* r = frozen.get()) {
                r->useGravity = false;
                r->isKinematic = true;
            }
        });
        return;
    }
    float a = Random::Range(CAR_FORCE_MIN, CAR_FORCE_MAX);
    float b = Random::Range(CAR_FORCE_MIN, CAR_FORCE_MAX);
    if (body) body->AddForce(Vector3::up() * b - towardsCentre * a, ForceMode::Force);
    // Lying on the platform, it settles like debris.
    gameObject()->AddComponent<DestroyedPart>()->activateOnPlatform = true;
}

void Coin::Jump() {
    if (_jumping) return;
    _jumping = true;
    if (Rigidbody* body = rb.get()) {
        body->useGravity = false;
        body->isKinematic = true;
    }
    Game* g = game();
    if (g && g->trash) transform()->SetParent(g->trash.get(), true);
    if (Collider* collider = GetComponentInChildren<Collider>(true)) Object::Destroy(collider);

    Tweens::Rotate(transform(), Vector3(90.0f, 0.0f, 90.0f), JUMP_ROTATE_DURATION);
    float duration = Random::Range(JUMP_DURATION_MIN, JUMP_DURATION_MAX);
    Tweens::Scale(transform(), JUMP_SCALE, duration);
    MenuCoin* counter = g ? g->menuCoin.get() : nullptr;
    Vector3 target = counter ? counter->GetCoinPosition() : transform()->position();
    Ref<GameObject> self = gameObject();
    Tweens::Move(transform(), target, duration).OnComplete([self] {
        if (!self) return;
        Game* owner = QXBehaviour::GAME.get();
        if (MenuGame* hud = owner ? owner->menuGame.get() : nullptr) hud->AddCoin();
        Object::Destroy(self.get());
    });
}

}  // namespace Tavrin
