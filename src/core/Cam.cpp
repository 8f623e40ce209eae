#include "core/Cam.h"

#include <algorithm>

#include "core/Game.h"
#include "core/Map.h"
#include "destruction/DestructibleCar.h"
#include "platform/debug/Log.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Cam)

void Cam::Reflect(TypeBuilder<Cam>& t) { t.Field("qxCamera", &Cam::qxCamera); }

Tween Cam::MoveTo(const Vector3& position) { return Tweens::Move(transform(), position, MOVE_DURATION); }

void Cam::CompleteLensTweens() {
    Camera* lens = qxCamera.get();
    if (!lens) return MissingReference::Report(*this, "qxCamera", "the camera neither shakes nor flashes");
    // Completing a flash's red half starts its way back from the completion callback; that new
    // tween must end too, or the background would stay off its colour. A few passes settle it.
    for (int pass = 0; pass < 4; ++pass)
        if (TweenManager::Kill(lens->gameObject(), true) == 0) break;
}

void Cam::CheckCam(float strenght, int vibrations) {
    Camera* lens = qxCamera.get();
    if (!lens) return MissingReference::Report(*this, "qxCamera", "the camera neither shakes nor flashes");
    // Ending the running shake first puts the lens back where it rests, so shakes never drift.
    CompleteLensTweens();
    Tweens::ShakePosition(lens->transform(), SHAKE_DURATION, strenght, vibrations, SHAKE_RANDOMNESS, false, true);
}

void Cam::HitMarker() {
    Camera* lens = qxCamera.get();
    if (!lens) return MissingReference::Report(*this, "qxCamera", "the camera neither shakes nor flashes");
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

const ScreenFrame& Cam::CurrentFrame() const {
    Game* controller = game();
    return controller && controller->state.get() == Game::States::Home ? HOME_FRAME : PLAY_FRAME;
}

float Cam::FittedFieldOfView(const ScreenFrame& frame) {
    Camera* lens = qxCamera.get();
    if (!lens) {
        MissingReference::Report(*this, "qxCamera", "the view is not fitted to the car");
        return 0.0f;
    }
    if (_authoredFieldOfView < 0) _authoredFieldOfView = lens->fieldOfView;
    Game* controller = game();
    DestructibleCar* car = map() ? map()->car.get() : nullptr;
    Transform* axis = controller ? controller->GetRotationContainer() : nullptr;
    if (!car || !axis) return _authoredFieldOfView;
    // The box is taken once per car, while it is whole: parts that fly off later do not widen it.
    if (_framedCar.get() != car->gameObject()) {
        _framedCar = car->gameObject();
        if (!CarFraming::LocalBounds(car->gameObject(), _carBox)) _carBox = Bounds(Vector3::zero(), Vector3::zero());
    }
    // The rig's stand, not the shaken lens: a shake must not breathe the angle of view.
    float fov = CarFraming::FieldOfViewFor(
        _carBox, axis->position(), transform()->position(), lens->transform()->rotation(), lens->aspect(), frame);
    if (fov > MAX_FIELD_OF_VIEW && !_reportedTooWide) {
        _reportedTooWide = true;
        Debug::LogWarning(car->gameObject()->name + " needs a " + std::to_string(fov) + " degree view to stay whole on screen; " +
            gameObject()->name + " opens " + std::to_string(MAX_FIELD_OF_VIEW));
    }
    return std::clamp(fov, _authoredFieldOfView, MAX_FIELD_OF_VIEW);
}

void Cam::LateUpdate() {
    if (Camera* lens = qxCamera.get()) lens->fieldOfView = FittedFieldOfView(CurrentFrame());
}

}  // namespace Tavrin
