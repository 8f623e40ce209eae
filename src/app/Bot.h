#pragma once
// The built-in player: plays the game as a person would, through the real touch path only. It
// presses PLAY on the begin screen, takes a weapon from the picker (the forced one, watching its
// video when it is locked, else the first owned offer), drags a finger to aim the held weapon at
// the parts it can still damage, comes back to the picker whenever the weapon runs dry, presses
// next once the car is destroyed, sells the wreck (the high offer when a video will pay it), and
// on the home screen takes the cheapest car it has never destroyed that it can afford or is
// offered for a video, paging right when the page has none.
#include <string>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class GameObject;
class Transform;
}  // namespace platform

namespace Tavrin {
class DestructibleElement;
class IWeapon;
class Spectator;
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
    // A person looks at a screen a moment before pressing anything on it (real seconds).
    static constexpr float LOOK_SECONDS = 1.2f;
    // Frames between two taps.
    static constexpr int TAP_COOLDOWN = 10;
    // Tries of the forced weapon's video before the bot settles for an owned weapon.
    static constexpr int MAX_FORCED_PICKS = 3;

    // `weaponId`: the forced weapon it takes from the picker ("" = the first owned offer);
    // `takeVideos`: rewarded videos run to the end, so the bot may choose what they pay for.
    Bot(std::string weaponId, bool takeVideos) : _weaponId(std::move(weaponId)), _takeVideos(takeVideos) {}

    // Called once before every frame: looks at the game and queues this frame's touches.
    void BeforeFrame();
    // Once per level, the bot also fires at a spectator (as a player trying what happens).
    void SetShootCrowd(bool on) { _shootCrowd = on; }
    // Frames the bot tries for its shot at the crowd before it gives up for the level.
    static constexpr int CROWD_SHOT_FRAMES = 240;
    const std::string& weaponId() const { return _weaponId; }

private:
    // One step of each screen; each returns after queuing at most one touch.
    void OnBegin();
    void OnHome();
    void OnPicker();
    void OnPlaying();
    void OnVictory();
    // Press and release on a button, over two frames; false when it cannot be pressed now.
    bool Tap(platform::Button* button);
    bool Looked() const;
    void CloseHouseAd();

    void Play();
    void Lift();
    // Picks a point on a part the held weapon can still damage that its muzzle can see.
    bool ChooseTarget(IWeapon& weapon, platform::Transform& muzzle);
    bool CanStillDamage(const DestructibleElement& element, const IWeapon& weapon) const;
    // Some countable part of the car that the weapon can still damage.
    bool HasWorkFor(const IWeapon& weapon) const;
    // A touch on the point's screen position reaches the element (the camera sees it there).
    bool TouchReaches(const platform::Vector3& point, const DestructibleElement& element) const;
    void Queue(int type, const platform::Vector2& position);

    std::string _weaponId;
    bool _takeVideos = true;
    int _lastState = -1;
    bool _lastHomeShown = false;
    float _screenSince = 0.0f;  // real time the current screen came up
    bool _down = false;
    bool _tapping = false;      // the finger is down for a tap, released next frame
    int _pressFrames = 0;
    int _tapCooldown = 0;
    int _forcedPicks = 0;
    bool _replay = false;       // no new car anywhere: play one again
    platform::Vector2 _finger;
    platform::Ref<DestructibleElement> _target;
    platform::Vector3 _targetLocal;  // the aimed point in the target's own space
    int _blockedFrames = 0;

    // The shot at the crowd: the frame's aim and touch while it lasts (true: the frame is taken).
    bool ShootCrowd();
    // The spectator the held weapon can reach best now, with the point aimed at on it.
    Spectator* ChooseSpectator(IWeapon& weapon, platform::Transform& muzzle, platform::Vector3& point) const;
    bool _shootCrowd = false;
    int _crowdLevel = 0;        // the level whose shot is done (or given up)
    int _crowdFrames = 0;
    platform::Ref<Spectator> _crowdTarget;
};

}  // namespace Tavrin::App
