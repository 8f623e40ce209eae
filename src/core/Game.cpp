/*
 * Runs the game as a state machine: SetState performs the entry action of the new state, then
 * records it and advances a serial number. A round goes from Home through WillPlaying to Playing,
 * visits PickWeapon, and ends through WillWinning in Winning. Timed steps go through
 * ScheduleTransition, which uses the serial to drop those overtaken by another change. The entry
 * actions drive the menus, map, player and stored progress, and skip most of those that are
 * absent.
 */
#include "core/Game.h"

#include "core/BackGround.h"
#include "core/DataManager.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "destruction/DestructibleCar.h"
#include "kit/AdsManager.h"
#include "kit/NoInternetManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Trace.h"
#include "platform/physics/Physics.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "ui/MenuBegin.h"
#include "ui/MenuCoin.h"
#include "ui/MenuGame.h"
#include "ui/MenuHome.h"
#include "ui/MenuLose.h"
#include "ui/MenuWin.h"
#include "ui/UIItemMenu.h"
#include "ui/UnlockPopUp.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Game)

void Game::Reflect(TypeBuilder<Game>& t) {
    t.Field("trash", &Game::trash)
        .Field("menuHome", &Game::menuHome)
        .Field("menuBegin", &Game::menuBegin)
        .Field("menuGame", &Game::menuGame)
        .Field("menuWin", &Game::menuWin)
        .Field("menuLose", &Game::menuLose)
        .Field("menuCoin", &Game::menuCoin)
        .Field("carContainer", &Game::carContainer)
        .Field("uIItemMenu", &Game::uIItemMenu)
        .Field("unlockPopUp", &Game::unlockPopUp)
        .Field("backGround", &Game::backGround)
        .Field("noWeapon", &Game::noWeapon)
        .Field("isPlaying", &Game::isPlaying);
}

const char* Game::StateName(States value) {
    switch (value) {
        case States::None: return "None";
        case States::Home: return "Home";
        case States::WillPlaying: return "WillPlaying";
        case States::PickWeapon: return "PickWeapon";
        case States::Playing: return "Playing";
        case States::WillWinning: return "WillWinning";
        case States::Winning: return "Winning";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "?";
}

namespace {
int CurrentLevel(const DataManager* data) { return data ? data->GetLevel() : DataManager::DEFAULT_LEVEL; }
}  // namespace

// The result is the parent of the car container, and null when there is no container or it has no
// parent, so callers must test it.
Transform* Game::GetRotationContainer() const {
    GameObject* container = carContainer.get();
    return container ? container->transform()->parent() : nullptr;
}

void Game::Reset() {
    if (menuGame) menuGame->ResetContent();
    if (map()) map()->EndStep();
    if (backGround) backGround->LoadBKG();
}

// The coin menu and the weapon picker are not hidden here; the coin menu stays as Awake activated
// it.
void Game::HideAllMenus() {
    if (menuGame) menuGame->Hide();
    if (menuHome) menuHome->Hide();
    if (menuWin) menuWin->Hide();
    if (menuLose) menuLose->Hide();
    if (menuBegin) menuBegin->Hide();
}

void Game::Awake() {
    QXBehaviour::Awake();
    Time::SetTargetFrameRate(30);
    if (menuHome) menuHome->gameObject()->SetActive(false);
    if (menuGame) menuGame->gameObject()->SetActive(false);
    if (menuWin) menuWin->gameObject()->SetActive(false);
    if (menuLose) menuLose->gameObject()->SetActive(false);
    if (menuBegin) menuBegin->gameObject()->SetActive(false);
    if (menuCoin) menuCoin->gameObject()->SetActive(true);
    // Replaces any stored garage count on every wake, before Start has Sanitize look at it.
    if (dataManager()) dataManager()->SetGarage(7);
}

void Game::Start() {
    // Every component has woken: the catalogue knows its cars, so the stored progress can be checked.
    if (DataManager* data = dataManager()) {
        std::vector<std::string> carIds;
        if (ResourcesManager* catalogue = resourcesManager())
            for (const Ref<GameObject>& carTemplate : catalogue->cars)
                if (auto* car = carTemplate ? carTemplate->GetComponentInChildren<DestructibleCar>(true) : nullptr)
                    carIds.push_back(car->fixId);
        // Must come before the switch to Home, because EnterHome chooses its screen by level: a
        // stored level of 0 becomes 1 here and so gets the opening menu.
        data->Sanitize(carIds);
    }
    if (menuGame) menuGame->ResetContent();
    state = States::Home;
}

// The connection is checked only on the home screens, and not while an interstitial or rewarded ad
// is visible. A missing ads manager does not prevent the check.
void Game::LateUpdate() {
    if (state.get() != States::Home) return;
    Mosskit::QXManager* kit = qxManager();
    if (!kit) return;
    Mosskit::AdsManager* ads = kit->adsManager.get();
    if (ads && ads->IsInterstitialOrRewardedVisible()) return;
    if (kit->noInternetManager) kit->noInternetManager->CheckInternet();
}

// Setting the current state again does nothing, so entry actions do not repeat. While an entry
// action runs, state still reads as the old one; code called from there must not expect the new
// value.
void Game::SetState(States value) {
    if (value == state._value) return;
    switch (value) {
        case States::Home: EnterHome(); break;
        case States::WillPlaying: EnterWillPlaying(); break;
        case States::PickWeapon: EnterPickWeapon(); break;
        case States::Playing: EnterPlaying(); break;
        case States::WillWinning: EnterWillWinning(); break;
        case States::Winning: EnterWinning(); break;
        case States::None: break;
    }
    state._value = value;
    // Advances on every accepted change, so leaving a state and coming back to it still gives a
    // different serial.
    ++_stateSerial;
    Trace::Event("state", {{"state", StateName(value)}, {"level", CurrentLevel(dataManager())}});
}

void Game::ScheduleTransition(float delay, States to) {
    // The entry actions run before the new state is set, so the serial to wait on is the next one.
    // A state written by someone else in between (the HUD's back button during the 0.3 s after
    // WillPlaying, say) makes the pending transition obsolete: it is dropped, not replayed.
    uint64_t expected = _stateSerial + 1;
    InvokeCallback(delay, [this, expected, to] {
        if (_stateSerial == expected) state = to;
    });
}

void Game::EnterHome() {
    isPlaying = false;
    Physics::SetAutoSimulation(false);
    if (map()) map()->DestroyCar();
    HideAllMenus();
    if (CurrentLevel(dataManager()) == 1) {
        if (map()) {
            // Level 1 always uses the first car of the catalogue. It is cleared first so that a
            // car left from an earlier round cannot hide a missing template from the test below.
            map()->tmpCar = nullptr;
            ResourcesManager* catalogue = resourcesManager();
            if (catalogue && !catalogue->cars.empty() && catalogue->cars[0])
                map()->tmpCar = catalogue->cars[0]->GetComponentInChildren<DestructibleCar>(true);
            if (!map()->tmpCar)
                ReportMissing(resourcesManager() ? resourcesManager()->gameObject() : gameObject(), "Vehicules/Cars/Car0");
        }
        // Level 1 prepares its map here, behind the opening menu; higher levels do so in
        // EnterWillPlaying.
        Reset();
        if (menuBegin) menuBegin->Display();
    } else if (menuHome) {
        menuHome->Display();
    }
    // Makes the next entry into Playing open the weapon picker.
    noWeapon = true;
    if (player()) player()->HideWeapons();
}

void Game::EnterWillPlaying() {
    Resources::UnloadUnusedAssets();
    Physics::SetAutoSimulation(true);
    // Level 1 is left out because EnterHome has already run Reset for it.
    if (CurrentLevel(dataManager()) > 1) Reset();
    HideAllMenus();
    ScheduleTransition(0.3f, States::Playing);
}

void Game::EnterPickWeapon() {
    if (uIItemMenu) uIItemMenu->Display();
    if (player()) player()->HideWeapons();
}

void Game::EnterPlaying() {
    if (Mosskit::QXManager* kit = qxManager()) kit->OnGameStarted(CurrentLevel(dataManager()));
    // True only on the first entry after Home. That pass shows the HUD and moves on to PickWeapon
    // after 0.3 s; clearing the flag lets the return from the picker stay in Playing instead of
    // opening it again.
    if (noWeapon) {
        noWeapon = false;
        isPlaying = true;
        if (menuGame) menuGame->Display();
        ScheduleTransition(0.3f, States::PickWeapon);
    }
    if (uIItemMenu) uIItemMenu->ReloadItems();
}

void Game::EnterWillWinning() {
    if (map()) map()->TakeCoins();
    // Cleared at once, while the change to Winning waits 2 s.
    isPlaying = false;
    ScheduleTransition(2.0f, States::Winning);
}

void Game::EnterWinning() {
    // Stores the next level before anything is shown: finishing level 3 stores 4, and the trace
    // event SetState writes for Winning then carries 4 as well. Without a data manager the number
    // is 2.
    int level = dataManager() ? dataManager()->NextLevel() : DataManager::DEFAULT_LEVEL + 1;
    if (Mosskit::QXManager* kit = qxManager()) kit->OnGameFinished(true, static_cast<float>(level));
    HideAllMenus();
    // The weapon has done its work: the sale is shown without it in the picture.
    if (player()) player()->HideWeapons();
    if (menuWin) menuWin->Display();
    if (map()) map()->ValidateMoney();
}

}  // namespace Tavrin
