#pragma once
// The desktop shooting range's player: a free camera driven by mouse and keyboard (WASD or the
// arrows move it, the mouse looks around) that fires test bullets with the left button. The wheel
// sets the shot power, shown on a label; Escape frees or locks the cursor. It runs on its own,
// outside the game's flow.
#include <cstdint>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "weapons/Bullet.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace Tavrin {

class Playershoot : public platform::Behaviour {
    WY_COMPONENT(Playershoot, platform::Behaviour)
public:
    static constexpr int32_t MIN_SHOT_POWER = 1;
    static constexpr int32_t MAX_AUTHORED_SHOT_POWER = 20;  // bound of the authored value
    static constexpr int32_t MAX_SHOT_POWER = 10;  // bound of the wheel's steps
    static constexpr const char* SHOT_POWER_HINT = " (Scroll to change)";

    static void Reflect(platform::TypeBuilder<Playershoot>& t);

    platform::Ref<platform::GameObject> bulletTemplate;  // carries a Bullet
    int32_t shotPower = 2;
    ShotType shotType = ShotType::NORMAL;
    platform::Ref<platform::Text> shotPowerText;
    float mouseSensitivity = 100.0f;  // degrees per second per unit of mouse axis
    float clampAngle = 80.0f;  // pitch limit, degrees either way
    float rotY = 0.0f;
    float rotX = 0.0f;

    void Start() override;
    void Update() override;

private:
    void Fire();
    void RefreshLabel();
};

}  // namespace Tavrin
