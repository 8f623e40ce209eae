/*
 * Turns button clicks into writes to the rotation speed of the car found under the game's car
 * container. Start wires the buttons; the arrows pick a direction, while the pause button swaps
 * the speed for zero and back. Both paths share play and speed, the latter being what lets a
 * stopped car turn again. Without a car, a press changes nothing.
 */
#include "core/CameraArrow.h"

#include <cmath>

#include "core/Game.h"
#include "destruction/DestructibleCar.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(CameraArrow)

void CameraArrow::Reflect(TypeBuilder<CameraArrow>& t) {
    t.Field("btLeftArrow", &CameraArrow::btLeftArrow)
        .Field("btRightArrow", &CameraArrow::btRightArrow)
        .Field("btPausePlay", &CameraArrow::btPausePlay)
        .Field("sPausePlay", &CameraArrow::sPausePlay)
        .Field("play", &CameraArrow::play)
        .Field("speed", &CameraArrow::speed);
}

void CameraArrow::Start() {
    // The listeners hold a Ref and test it on each click, so a button that outlives this component
    // does not call into it.
    Ref<CameraArrow> self = this;
    if (btLeftArrow)
        btLeftArrow->onClick.AddListener([self] {
            if (self) self->ChangeSide(1);
        });
    if (btRightArrow)
        btRightArrow->onClick.AddListener([self] {
            if (self) self->ChangeSide(-1);
        });
    if (btPausePlay)
        btPausePlay->onClick.AddListener([self] {
            if (self) self->PausePLay();
        });
}

DestructibleCar* CameraArrow::Car() const {
    Game* controller = game();
    if (!controller || !controller->carContainer) return nullptr;
    return controller->carContainer->GetComponentInChildren<DestructibleCar>();
}

void CameraArrow::ShowPicture(size_t index) {
    if (!btPausePlay || index >= sPausePlay.size()) return;
    if (auto* image = btPausePlay->GetComponent<Image>()) image->sprite = sPausePlay[index];
}

void CameraArrow::ChangeSide(int sign) {
    DestructibleCar* car = Car();
    if (!car) return;
    // No pause has saved a speed yet: the arrows keep the speed the platform turns at.
    if (speed == 0.0f) speed = car->CAR_ROTATION_SPEED;
    if (car->CAR_ROTATION_SPEED == 0.0f) {
        car->CAR_ROTATION_SPEED = speed;
        play = true;
        ShowPicture(0);
    }
    // Only the size of the saved speed counts here: with speed at -20, sign 1 gives 20 and sign -1
    // gives -20.
    car->CAR_ROTATION_SPEED = std::fabs(speed) * static_cast<float>(sign);
    // The button of the current direction is the one that cannot be pressed.
    if (btRightArrow) btRightArrow->interactable = sign == 1;
    if (btLeftArrow) btLeftArrow->interactable = sign == -1;
}

void CameraArrow::PausePLay() {
    DestructibleCar* car = Car();
    if (!car) return;
    if (play) {
        // Saved with its sign, so that resuming continues in the same direction.
        speed = car->CAR_ROTATION_SPEED;
        car->CAR_ROTATION_SPEED = 0.0f;
        ShowPicture(1);
        // Both arrows open during a pause because ChangeSide also restarts the turn.
        if (btLeftArrow) btLeftArrow->interactable = true;
        if (btRightArrow) btRightArrow->interactable = true;
    } else {
        car->CAR_ROTATION_SPEED = speed;
        ShowPicture(0);
    }
    play = !play;
}

}  // namespace Tavrin
