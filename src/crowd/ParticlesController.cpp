/*
 * Runs one coin's flight as a chain of timed steps that ends in a payment. Start hides the object
 * and schedules Activate, which shows it again and builds a tween sequence: burst, pause, then a
 * second move to the point CounterTarget works out. The last step adds the value to the purse and
 * destroys the object. A static count goes up in Awake and down in OnDestroy, so InFlight drops
 * only after a coin's payment step has run or its object has gone early.
 */
#include "crowd/ParticlesController.h"

#include <cmath>

#include "core/DataManager.h"
#include "core/Game.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Trace.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "ui/MenuCoin.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(ParticlesController)

void ParticlesController::Reflect(TypeBuilder<ParticlesController>& t) {
    t.Field("value", &ParticlesController::value).Method("Activate", &ParticlesController::Activate);
}

void ParticlesController::Awake() {
    QXBehaviour::Awake();
    _counted = true;
    ++_inFlight;
}

void ParticlesController::OnDestroy() {
    // The flag ties each decrement to one earlier Awake, so the shared count cannot drop below the
    // particles that really woke.
    if (_counted) --_inFlight;
    _counted = false;
    QXBehaviour::OnDestroy();
}

void ParticlesController::Start() {
    gameObject()->SetActive(false);
    // A named call: it runs although the object is inactive.
    Invoke("Activate", Random::Range(EXPLOSION_MIN_START, EXPLOSION_MAX_START));
}

namespace {
// The counter icon's centre as this particle's local position (its parent's space).
Vector3 CounterTarget(const Transform* particle) {
    Game* controller = QXBehaviour::GAME.get();
    MenuCoin* counter = controller ? controller->menuCoin.get() : nullptr;
    auto* self = particle->gameObject()->GetComponent<RectTransform>();
    const Transform* parentNode = particle->parent();
    auto* parent = parentNode ? parentNode->gameObject()->GetComponent<RectTransform>() : nullptr;
    // With no counter, no rect of its own or no parent rect, the target is where the particle
    // already is: it stays put for the last move and is still credited.
    Vector2 local;
    if (!counter || !self || !parent ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, counter->GetCoinScreenPosition(), local))
        return particle->localPosition();
    Vector2 offset = RectTransformUtility::AnchoredPositionFor(self, local) - self->anchoredPosition();
    return Vector3(offset.x, offset.y, 0.0f);
}
}  // namespace

void ParticlesController::Activate() {
    gameObject()->SetActive(true);
    const float z = static_cast<float>(Random::Range(0, 360));
    transform()->SetEulerAngles(Vector3(0.0f, 0.0f, z));
    // The constants named as speeds serve as durations in seconds. From Start to credit a coin
    // takes 0.4 to 0.5 waiting, 0.4 to 0.5 bursting, 0.5 pausing and 0.5 flying, about 1.8 to 2
    // seconds.
    const float duration = Random::Range(EXPLOSION_MIN_SPEED, EXPLOSION_MAX_SPEED);
    const float r = static_cast<float>(Random::Range(EXPLOSION_MIN_RANGE, EXPLOSION_MAX_RANGE));
    Effects();
    // Its own up axis after the turn: the burst direction follows the random angle.
    const float radians = z * Mathf::Deg2Rad;
    // At z = 0 the burst goes straight up; at z = 90 with r = 200 it goes 200 units to the left.
    const Vector3 burst = transform()->localPosition() + Vector3(-std::sin(radians), std::cos(radians), 0.0f) * r;
    Ref<ParticlesController> self = this;
    Tweens::CreateSequence()
        .Append(Tweens::LocalMove(transform(), burst, duration).SetEase(Ease::InSine))
        .AppendInterval(EXPLOSION_TO_TARGET_TIME)
        .AppendCallback([self] {
            // Where the counter is now, once the burst is over.
            if (self)
                Tweens::LocalMove(self->transform(), CounterTarget(self->transform()), TARGET_SPEED)
                    .SetEase(Ease::OutSine)
                    .OnComplete([self] {
                        if (!self) return;
                        self->Effects();
                        // Without a data manager nothing is credited, but the particle is still
                        // destroyed, so the count of coins in flight can reach zero.
                        if (DataManager* data = self->dataManager()) {
                            data->AddCoins(self->value);
                            Trace::Event(
                                "coins_credited", {{"source", "sale"}, {"coins", self->value}, {"purse", data->GetCoins()}});
                        }
                        Object::Destroy(self->gameObject());
                    });
        });
}

void ParticlesController::Effects() {
    Mosskit::QXManager* kit = qxManager();
    if (!kit) return;
    if (kit->soundManager) kit->soundManager->PlayEffect("coin", 1.0f, "", 0.03f);
    if (kit->vibrationManager) kit->vibrationManager->LightImpact(0.03f, "Money");
}

}  // namespace Tavrin
