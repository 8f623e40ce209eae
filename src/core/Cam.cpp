#include "core/Cam.h"

#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Cam)

void Cam::Reflect(TypeBuilder<Cam>& t) { t.Field("qxCamera", &Cam::qxCamera); }

Tween Cam::MoveTo(const Vector3& position) { return Tweens::Move(transform(), position, MOVE_DURATION); }

void Cam::CompleteLensTweens() {
    Camera* lens = qxCamera.get();
    if (!lens) return;
    // Completing a flash's red half starts its way back from the completion callback; that new
    // tween must end too, or the background would stay off its colour. A few passes settle it.
    for (int pass = 0; pass < 4; ++pass)
        if (TweenManager::Kill(lens->gameObject(), true) == 0) break;
}

void Cam::CheckCam(float strenght, int vibrations) {
    Camera* lens = qxCamera.get();
    if (!lens) return;
    // Ending the running shake first puts the lens back where it rests, so shakes never drift.
    CompleteLensTweens();
    Tweens::ShakePosition(lens->transform(), SHAKE_DURATION, strenght, vibrations, SHAKE_RANDOMNESS, false, true);
}

void Cam::HitMarker() {
    Camera* lens = qxCamera.get();
    if (!lens) return;
    CompleteLensTweens();
    const Color rest = lens->backgroundColor;
    Ref<Camera> lensRef(lens);
    auto get = [lensRef]() { return lensRef ? lensRef->backgroundColor : Color::clear(); };
    auto set = [lensRef](const Color& c) {
        if (lensRef) lensRef->backgroundColor = c;
    };
    Tweens::ColorTo(lens, get, set, FLASH_COLOR, FLASH_IN_DURATION).OnComplete([lensRef, get, set, rest] {
        if (lensRef) Tweens::ColorTo(lensRef.get(), get, set, rest, FLASH_OUT_DURATION);
    });
}

}  // namespace Tavrin
