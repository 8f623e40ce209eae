#pragma once
// The built-in player: plays the game as a person would, through the real touch path only. It
// presses PLAY on the begin screen, takes a weapon from the picker (the forced one, watching its
// video when it is locked, else the first owned offer), aims the held weapon at the parts a hit of
// it would still change (dragging the finger for the weapons that turn with it, touching the part
// for the others), comes back to the picker whenever the weapon runs dry, presses next once the
// car is destroyed, sells the wreck (the high offer when a video will pay it), and on the home
// screen takes the cheapest car it has never destroyed that it can afford or is offered for a
// video, paging right when the page has none. Like a person it gives up on a part that does not
// give way and puts down a weapon that can do nothing more to the car: it spends what is left in
// the magazine (or presses the switch button under unlimited ammunition) and picks another.
#include <string>
#include <utility>
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Collider;
class GameObject;
class Transform;
}  // namespace platform

namespace Tavrin {
class DestructibleCar;
class DestructibleElement;
class IWeapon;
class Spectator;
class UIItemMenu;
class UIItemMenuElement;
class UiCarsItem;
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
    // Presses are short while a weapon is emptied, so the weapons that fire on release fire often.
    static constexpr int FRAMES_PER_EMPTYING_PRESS = 12;
    // A person looks at a screen a moment before pressing anything on it (real seconds).
    static constexpr float LOOK_SECONDS = 1.2f;
    // Frames between two taps.
    static constexpr int TAP_COOLDOWN = 10;
    // Tries of the forced weapon's video before the bot settles for an owned weapon.
    static constexpr int MAX_FORCED_PICKS = 3;
    // Game seconds a part may be aimed at without losing any health before the bot leaves it to
    // other weapons (charged weapons take a few seconds a shot).
    static constexpr float NO_PROGRESS_SECONDS = 8.0f;
    // Game seconds with nothing in reach of the held weapon, more than a turn of the platform,
    // before the weapon counts as done with this car.
    static constexpr float GIVE_UP_SECONDS = 20.0f;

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
    // Screen changes restart the look; returns false while the frame belongs to a tap or an ad.
    bool Settle();
    void NoteScreen(int state, bool homeShown);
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

    // The home screen's choice: the cheapest car never destroyed within reach, else (no page has
    // one) the cheapest the purse pays for.
    UiCarsItem* NewCarWithinReach(const std::vector<UiCarsItem*>& tiles) const;
    static UiCarsItem* CheapestAffordable(const std::vector<UiCarsItem*>& tiles);
    // The picker's choice: the forced weapon while it has work, else an owned one not done with
    // this car (one it plays of its own choice first), else the first owned.
    UIItemMenuElement* ChooseOffer(UIItemMenu& picker) const;

    // The playing screen's buttons: next once the car is destroyed, the boost's offer.
    bool PressNext(DestructibleCar* car);
    bool TakeBoost();

    void Play();
    // Forgets what it learnt about the last car or weapon when either changes.
    void Follow(DestructibleCar& car, IWeapon& weapon);
    // Marks the held weapon done once it has nothing it may damage, or nothing in its reach for
    // GIVE_UP_SECONDS.
    void CheckGivingUp(IWeapon& weapon);
    // Puts a weapon it is done with down: the switch button when it shows, else the magazine spent
    // on the car.
    void PutDown(IWeapon& weapon, DestructibleCar& car);
    // The target stays while its part can still be damaged, is in sight and keeps losing health.
    bool KeepTarget(IWeapon& weapon);
    bool NextTarget(IWeapon& weapon, platform::Transform& muzzle);
    // Picks a point where a hit of the weapon reaches a part it would still change.
    bool ChooseTarget(IWeapon& weapon, platform::Transform& muzzle);
    bool ReachPart(IWeapon& weapon, platform::Transform& muzzle, DestructibleElement& element);
    void Aim(IWeapon& weapon, platform::Transform& muzzle);
    // The finger's move this frame for a weapon that turns with it, towards the aimed point.
    platform::Vector2 AimDrag(IWeapon& weapon, platform::Transform& muzzle, const platform::Vector3& point) const;
    // The finger's next position for a touch weapon, towards the aimed point's screen position.
    platform::Vector2 TouchTowards(const platform::Vector3& point) const;
    bool Reaches(IWeapon& weapon, platform::Transform& muzzle, const platform::Vector3& point) const;
    platform::Vector3 AimedPoint() const;

    // Memory about the car under attack.
    bool Left(const IWeapon& weapon, const DestructibleElement& element) const;
    bool Done(const std::string& fixID) const;
    bool Targetable(const DestructibleCar& car, const DestructibleElement& element, const IWeapon& weapon) const;
    // Some countable part of the car that the weapon can still damage and has not been left.
    bool HasWorkFor(const IWeapon& weapon) const;

    // The shot at the crowd: the frame's aim and touch while it lasts (true: the frame is taken).
    bool ShootCrowd();
    bool EndCrowdShot(int level);
    // The spectator the held weapon can reach best now, with the point aimed at on it.
    Spectator* ChooseSpectator(IWeapon& weapon, platform::Transform& muzzle, platform::Vector3& point) const;
    // The touching weapons tap the spectator; the turning ones drag the aim onto it.
    void TapAt(const platform::Vector3& point);
    void DragOnto(IWeapon& weapon, platform::Transform& muzzle, const platform::Vector3& point);

    void Press(const platform::Vector2& at);
    void Move(const platform::Vector2& to);
    void Lift();
    bool NearEdge(const platform::Vector2& at) const;
    void Queue(int type, const platform::Vector2& position);

    std::string _weaponId;
    bool _takeVideos = true;
    int _lastState = -1;
    bool _lastHomeShown = false;
    float _screenSince = 0.0f;  // real time the current screen came up
    bool _down = false;
    bool _tapping = false;  // the finger is down for a tap, released next frame
    int _pressFrames = 0;
    int _tapCooldown = 0;
    int _forcedPicks = 0;
    bool _replay = false;  // no new car anywhere: play one again
    platform::Vector2 _finger;

    // The part aimed at, the collider through which the hit reaches it and the point on it (in the
    // collider's own space).
    platform::Ref<DestructibleElement> _target;
    platform::Ref<platform::Collider> _aimSurface;
    platform::Vector3 _aimLocal;
    int _blockedFrames = 0;
    int _targetHp = 0;
    float _progressAt = 0.0f;  // game time the target last lost health (or was chosen)

    platform::Ref<DestructibleCar> _car;
    platform::Ref<IWeapon> _held;
    float _reachAt = 0.0f;  // game time the held weapon last had something in reach
    // Parts left by a weapon (its fixID) and weapons done with this car.
    std::vector<std::pair<std::string, platform::Ref<DestructibleElement>>> _left;
    std::vector<std::string> _done;

    bool _shootCrowd = false;
    int _crowdLevel = 0;  // the level whose shot is done (or given up)
    int _crowdFrames = 0;
    platform::Ref<Spectator> _crowdTarget;
};

}  // namespace Tavrin::App
