#pragma once
// The game camera's controller: moves the rig to a weapon's viewing distance, shakes the lens on
// hits and flashes the lens's background red when a walker is hit.
//
// The rig is this component's object (MoveTo moves it); the lens is the child carrying the
// rendering camera (the shakes move its local position, the flash tints its background).
#include "core/QXBehaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Camera.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

namespace Tavrin {

class Cam : public QXBehaviour {
    WY_COMPONENT(Cam, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<Cam>& t);

    static constexpr float MOVE_DURATION = 0.2f;
    static constexpr float SHAKE_DURATION = 0.15f;
    static constexpr float SHAKE_STRENGHT = 0.05f;
    static constexpr int SHAKE_VIBRATIONS = 10;
    static constexpr float SHAKE_RANDOMNESS = 90.0f;
    static constexpr float FLASH_IN_DURATION = 0.1f;
    static constexpr float FLASH_OUT_DURATION = 0.5f;
    static constexpr platform::Color FLASH_COLOR = platform::Color::red();

    // The rendering camera (the lens), set in the scene.
    platform::Ref<platform::Camera> qxCamera;

    // Tweens the rig's world position to `position`; the caller may act on its completion.
    platform::Tween MoveTo(const platform::Vector3& position);
    // Completes whatever runs on the lens, then shakes the lens's position briefly.
    void CheckCam(float strenght = SHAKE_STRENGHT, int vibrations = SHAKE_VIBRATIONS);
    // Red flash of the lens's background, back to the colour it had.
    void HitMarker();

private:
    // Completes every tween on the lens object, a flash's second half included.
    void CompleteLensTweens();
};

}  // namespace Tavrin
