#pragma once
// The game camera's controller: moves the rig to a weapon's viewing distance, shakes the lens on
// hits and flashes the lens's background red when a walker is hit.
//
// The rig is this component's object (MoveTo moves it); the lens is the child carrying the
// rendering camera (the shakes move its local position, the flash tints its background).
//
// After every frame the lens opens just wide enough that the car on the platform stays whole on
// screen at every angle of its turn, inside the part of the screen the interface leaves free
// (one frame while the home screens are up, another in play). The rig keeps where MoveTo puts
// it; only the angle of view follows the car, the rig's stand and the screen's shape.
#include "core/CarFraming.h"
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
    // Free parts of the screen (viewport units): below the home title and above its button; between
    // the HUD's top bar and the banner in play.
    static constexpr ScreenFrame HOME_FRAME{0.05f, 0.95f, 0.25f, 0.68f};
    static constexpr ScreenFrame PLAY_FRAME{0.03f, 0.97f, 0.1f, 0.84f};
    // The lens never opens wider than this, nor closes tighter than the scene's own angle.
    static constexpr float MAX_FIELD_OF_VIEW = 100.0f;

    // The rendering camera (the lens), set in the scene.
    platform::Ref<platform::Camera> qxCamera;

    // Tweens the rig's world position to `position`; the caller may act on its completion.
    platform::Tween MoveTo(const platform::Vector3& position);
    // Completes whatever runs on the lens, then shakes the lens's position briefly.
    void CheckCam(float strenght = SHAKE_STRENGHT, int vibrations = SHAKE_VIBRATIONS);
    // Red flash of the lens's background, back to the colour it had.
    void HitMarker();

    void LateUpdate() override;
    // The free part of the screen now: the home frame while the home screens are up.
    const ScreenFrame& CurrentFrame() const;
    // The angle of view that frames the current car inside `frame` from where the rig stands now
    // (the lens's authored angle when there is no car); LateUpdate gives the lens the one for
    // CurrentFrame.
    float FittedFieldOfView(const ScreenFrame& frame);

private:
    // The car whose box is kept, and that box in the car's own space.
    platform::Ref<platform::GameObject> _framedCar;
    platform::Bounds _carBox;
    float _authoredFieldOfView = -1.0f;
    bool _reportedTooWide = false;

    // Completes every tween on the lens object, a flash's second half included.
    void CompleteLensTweens();
};

}  // namespace Tavrin
