#pragma once
// The single controller of the game's flow: the level's state machine (home, preparing, picking a
// weapon, playing, winning), the screens of each state, physics on and off, level start and end
// reports to the services kit, and the scene objects other components share.
#include <cstdint>
#include <string>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class MenuHome;
class MenuBegin;
class MenuGame;
class MenuWin;
class MenuLose;
class MenuCoin;
class UIItemMenu;
class UnlockPopUp;
class BackGround;

class Game : public QXBehaviour {
    WY_COMPONENT(Game, QXBehaviour)
public:
    enum class States { None = 0, Home = 1, WillPlaying = 2, PickWeapon = 3, Playing = 4, WillWinning = 5, Winning = 6 };
    static const char* StateName(States value);

    // Reads like a plain field; writing it runs the transition (entry actions first, then the value).
    class StateField {
    public:
        explicit StateField(Game& owner) : _owner(owner) {}
        StateField& operator=(States value) {
            _owner.SetState(value);
            return *this;
        }
        operator States() const { return _value; }
        States get() const { return _value; }

    private:
        friend class Game;
        Game& _owner;
        States _value = States::None;
    };

    static void Reflect(platform::TypeBuilder<Game>& t);
    Game() : state(*this) {}

    StateField state;
    platform::Ref<platform::Transform> trash;
    platform::Ref<MenuHome> menuHome;
    platform::Ref<MenuBegin> menuBegin;
    platform::Ref<MenuGame> menuGame;
    platform::Ref<MenuWin> menuWin;
    platform::Ref<MenuLose> menuLose;
    platform::Ref<MenuCoin> menuCoin;
    platform::Ref<platform::GameObject> carContainer;
    platform::Ref<UIItemMenu> uIItemMenu;
    platform::Ref<UnlockPopUp> unlockPopUp;
    platform::Ref<BackGround> backGround;
    bool noWeapon = false;
    bool isPlaying = false;

    // Fixed product switches of this build.
    static bool AbTurnMeleeOff() { return true; }
    static bool AbReloadOnNewMap() { return true; }
    static bool AbHeadlight() { return false; }
    static bool AbSpeclvl5() { return true; }
    static bool AbNewWeapons() { return false; }

    // The node that turns with the platform: the parent of carContainer.
    platform::Transform* GetRotationContainer() const;
    // MenuGame.ResetContent, Map.EndStep, BackGround.LoadBKG, in that order.
    void Reset();
    // Hides the HUD, home, victory, lose and begin screens; the coin counter stays.
    void HideAllMenus();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    void SetState(States value);
    // A delayed transition, dropped if the state changes before it fires.
    void ScheduleTransition(float delay, States to);
    void EnterHome();
    void EnterWillPlaying();
    void EnterPickWeapon();
    void EnterPlaying();
    void EnterWillWinning();
    void EnterWinning();

    uint64_t _stateSerial = 0;  // bumped on every state change
};

}  // namespace Tavrin
