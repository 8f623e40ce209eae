/*
 * Positions the smoke and spark objects once, then watches the hood's extra-hit count to start two
 * one-way effects: a fade to black and the sparks. The fade's tween only writes _currentColor, and
 * Update copies that into the particle system while the transition flag is up. Nothing here resets
 * either effect once it has begun.
 */
#include "destruction/SmokeManager.h"

#include "destruction/DestructibleElement.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(SmokeManager)

void SmokeManager::Reflect(TypeBuilder<SmokeManager>& t) {
    t.Field("greySmoke", &SmokeManager::greySmoke).Field("spark", &SmokeManager::spark);
}

void SmokeManager::Start() {
    if (GameObject* grey = greySmoke.get()) {
        grey->transform()->SetLocalPosition(GREY_SMOKE_POSITION);
        grey->SetActive(true);
        ps = grey->GetComponent<ParticleSystem>();
    } else {
        ReportMissing(gameObject(), "greySmoke");
    }
    if (GameObject* sparks = spark.get()) sparks->transform()->SetLocalPosition(SPARK_POSITION);
}

void SmokeManager::Update() {
    Mosskit::QXManager* kit = qxManager();
    // Leaving before _lastExtraHit is stored means a hit counted meanwhile still reads as new
    // afterwards.
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    if (_colorTransitionOngoing)
        if (ParticleSystem* system = ps.get()) system->startColor = _currentColor;
    DestructibleElement* hood = destructibleElement.get();
    if (!hood) return;
    int extraHit = hood->extraHit();
    // At most one effect starts per update, black first. A count jumping from 0 to 4 turns the
    // smoke black and is stored as the last count, so the sparks wait until it changes again, say
    // to 5.
    if (!_balckSmoke && extraHit > BLACK_SMOKE_HITS)
        BlackSmoke();
    else if (!_spark && extraHit > SPARK_HITS && extraHit != _lastExtraHit)
        Spark();
    _lastExtraHit = extraHit;
}

void SmokeManager::BlackSmoke() {
    Tweens::To<Color>(
        this, [this] { return _currentColor; }, [this](const Color& c) { _currentColor = c; }, BLACK_SMOKE_COLOR,
        BLACK_SMOKE_DURATION)
        .OnComplete([this] {
            // The last step lands after this frame's update: hand the final colour over too.
            if (ParticleSystem* system = ps.get()) system->startColor = _currentColor;
            _colorTransitionOngoing = false;
        });
    _colorTransitionOngoing = true;
    _balckSmoke = true;
}

void SmokeManager::Spark() {
    _spark = true;
    if (GameObject* sparks = spark.get()) sparks->SetActive(true);
}

void SmokeManager::TurnOffGreySmoke() {
    if (GameObject* grey = greySmoke.get()) grey->SetActive(false);
}

}  // namespace Tavrin
