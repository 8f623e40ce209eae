/*
 * Flies a camera from mouse and keyboard input and fires bullets along its view. Start loads the
 * authored rotation into rotX and rotY; Update then adds mouse movement to them and rewrites the
 * whole rotation from them each frame, so they, not the transform, hold the aim. Fire and the
 * label share shotPower, and the label is rewritten wherever the power is set.
 */
#include "weapons/Playershoot.h"

#include <algorithm>
#include <string>

#include "platform/input/Input.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

namespace Tavrin {

WY_REGISTER(Playershoot)

void Playershoot::Reflect(platform::TypeBuilder<Playershoot>& t) {
    t.Field("bulletTemplate", &Playershoot::bulletTemplate)
        .Field("shotPower", &Playershoot::shotPower)
        .Field("shotType", &Playershoot::shotType)
        .Field("shotPowerText", &Playershoot::shotPowerText)
        .Field("mouseSensitivity", &Playershoot::mouseSensitivity)
        .Field("clampAngle", &Playershoot::clampAngle)
        .Field("rotY", &Playershoot::rotY)
        .Field("rotX", &Playershoot::rotX);
}

void Playershoot::Start() {
    platform::Vector3 euler = transform()->localEulerAngles();
    rotY = euler.y;
    // Euler angles read back in [0, 360): a camera tilted up reads near 360, which the pitch clamp
    // below would otherwise turn into a steep look downwards.
    rotX = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
    platform::Input::SetCursorLockState(platform::CursorLockMode::Locked);
    // The authored power may reach 20, above the wheel's own limit of 10.
    shotPower = std::clamp(shotPower, MIN_SHOT_POWER, MAX_AUTHORED_SHOT_POWER);
    RefreshLabel();
}

void Playershoot::Update() {
    using platform::Input;
    platform::Transform* self = transform();
    // Moves along the camera's own axes, so going forward while looking up also climbs. The axes
    // are those of the previous frame's aim, as the new rotation is set below.
    self->SetPosition(
        self->position() + self->forward() * Input::GetAxis("Vertical") + self->right() * Input::GetAxis("Horizontal"));

    float dt = platform::Time::deltaTime();
    // With an axis of 0.5, sensitivity 100 and a 0.02 s frame, the view turns 1 degree.
    rotY += Input::GetAxis("Mouse X") * mouseSensitivity * dt;
    rotX -= Input::GetAxis("Mouse Y") * mouseSensitivity * dt;
    // The stored pitch itself is clamped, so pushing past the limit builds up nothing to undo.
    rotX = std::clamp(rotX, -clampAngle, clampAngle);
    self->SetRotation(platform::Quaternion::Euler(rotX, rotY, 0.0f));

    // Fired after the rotation is set, so the bullet follows this frame's aim.
    if (Input::GetMouseButtonDown(0)) Fire();

    if (Input::GetKeyDown(platform::KeyCode::Escape))
        Input::SetCursorLockState(Input::cursorLockState() == platform::CursorLockMode::Locked
                ? platform::CursorLockMode::None
                : platform::CursorLockMode::Locked);

    float scroll = Input::GetAxis("Mouse ScrollWheel");
    if (scroll != 0.0f) {
        // Only the scroll's sign counts. An authored 15 falls to 10 on the first step either way,
        // since both 16 and 14 are clamped.
        shotPower = std::clamp(shotPower + (scroll > 0.0f ? 1 : -1), MIN_SHOT_POWER, MAX_SHOT_POWER);
        RefreshLabel();
    }
}

void Playershoot::Fire() {
    platform::GameObject* original = bulletTemplate.get();
    if (!original) return;
    platform::GameObject* copy = platform::Object::Instantiate(original, nullptr);
    if (!copy) return;
    copy->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    // The template may be an inactive object kept in the scene.
    copy->SetActive(true);
    if (Bullet* bullet = copy->GetComponent<Bullet>()) bullet->Shoot(shotPower, ShotType::NORMAL);
}

void Playershoot::RefreshLabel() {
    if (platform::Text* label = shotPowerText.get()) label->text = std::to_string(shotPower) + SHOT_POWER_HINT;
}

}  // namespace Tavrin
