#pragma once
// The built-in player: plays the game as a person would, through the real touch path. It presses
// the begin screen's play button, takes its weapon when the game asks for one, and drags a finger
// to aim the held weapon at the parts it can still damage, firing until the car is destroyed.
#include <string>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

namespace Tavrin {
class DestructibleElement;
class IWeapon;
}  // namespace Tavrin

namespace Tavrin::App {

class Bot {
public:
    // Most pixels the finger travels in one frame: fast, but a hand's speed.
    static constexpr float MAX_DRAG_PER_FRAME = 45.0f;
    // Frames a target may stay out of reach before another is chosen.
    static constexpr int MAX_BLOCKED_FRAMES = 6;
    // The finger lifts now and then, as a person's does; the held weapon then stops and aims anew.
    static constexpr int FRAMES_PER_PRESS = 90;

    explicit Bot(std::string weaponId) : _weaponId(std::move(weaponId)) {}

    // Called once before every frame: looks at the game and queues this frame's touches.
    void BeforeFrame();
    // The level's car is destroyed (completion 1).
    bool Finished() const { return _finished; }
    const std::string& weaponId() const { return _weaponId; }

private:
    void PressPlay();
    void Play();
    void Lift();
    // Picks a point on a part the held weapon can still damage that its muzzle can see.
    bool ChooseTarget(IWeapon& weapon, platform::Transform& muzzle);
    bool CanStillDamage(const DestructibleElement& element, const IWeapon& weapon) const;
    void Queue(int type, const platform::Vector2& position);

    std::string _weaponId;
    bool _finished = false;
    bool _down = false;
    int _pressFrames = 0;
    int _tapCooldown = 0;
    platform::Vector2 _finger;
    platform::Ref<DestructibleElement> _target;
    platform::Vector3 _targetLocal;  // the aimed point in the target's own space
    int _blockedFrames = 0;
};

}  // namespace Tavrin::App
