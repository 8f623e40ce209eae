#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/BotTargets.h"
#include "core/Boost.h"
#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "crowd/CrowdMember.h"
#include "destruction/DestructibleElement.h"
#include "kit/AdsManager.h"
#include "kit/HouseAdScreen.h"
#include "kit/QXManager.h"
#include "platform/input/Input.h"
#include "platform/input/PointerEvent.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/services/HouseAdNetwork.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "ui/MenuBegin.h"
#include "ui/MenuGame.h"
#include "ui/MenuHome.h"
#include "ui/MenuWin.h"
#include "ui/UIItemMenu.h"
#include "ui/UIItemMenuElement.h"
#include "ui/UiCars.h"
#include "ui/UiCarsItem.h"
#include "weapons/Arc.h"
#include "weapons/Canon.h"
#include "weapons/CutWeapon.h"
#include "weapons/IWeapon.h"
#include "weapons/LoadingWeapon.h"
#include "weapons/ShootWeapon.h"

namespace Tavrin::App {
using namespace platform;

namespace {
// Aim limits of the families that turn with the finger, less a margin for the muzzle's own tilt.
constexpr float AIM_CONE = 22.0f;
// The weapon turns by a tenth of a degree per pixel of drag.
constexpr float PIXELS_PER_DEGREE = 10.0f;
// A finger cannot leave the glass: this near the edge it lifts and grips again.
constexpr float EDGE_MARGIN = 4.0f;
// The parts the held weapon lights up come first, as a player goes for what lights up.
constexpr float MEANT_FOR_BONUS = 1000.0f;
// Where a weapon the bot is done with is spent: this far above the car's origin.
constexpr float EMPTYING_HEIGHT = 0.8f;
// A spectator is aimed at this far above the chest joint (above its feet without one).
constexpr float CHEST_AIM_HEIGHT = 0.1f;
constexpr float STANDING_AIM_HEIGHT = 1.2f;

DestructibleCar* CurrentCar() {
    Map* map = QXBehaviour::MAP.get();
    return map ? map->car.get() : nullptr;
}

IWeapon* HeldWeapon() {
    Player* player = QXBehaviour::PLAYER.get();
    return player ? player->weapon.get() : nullptr;
}

Camera* Lens() {
    Cam* cam = QXBehaviour::CAM.get();
    return cam ? cam->qxCamera.get() : nullptr;
}

bool Shown(const Button* button) { return button && button->IsInteractable() && button->gameObject()->activeInHierarchy(); }

bool MeantFor(const IWeapon& weapon, DestructiblePartData::Type type) {
    using T = DestructiblePartData::Type;
    if (!weapon.highLightAPart) return false;
    return type == weapon.highLightTarget || (weapon.highLightTarget == T::Glass && DestructiblePartData::IsAGlass(type));
}

Transform* MuzzleOf(IWeapon& weapon) {
    if (Transform* shoot = weapon.transform()->FindDeepChild("ShootPoint")) return shoot;
    return weapon.transform();
}

// Where to aim so that a shot that flies as a body lands on `point`: above it by the distance it
// falls on the way. Its launch speed is the weapon's force over one physics step on the shot's
// mass (charged weapons at full charge, where the bot releases them). Other families aim straight.
Vector3 LeadFor(IWeapon& weapon, const Vector3& from, const Vector3& point) {
    auto* launcher = dynamic_cast<Canon*>(&weapon);
    if (!launcher || !launcher->projectilModel) return point;
    float force = launcher->GetForce();
    if (auto* bow = dynamic_cast<Arc*>(launcher)) force = std::max(force, bow->projectilPowerMax);
    if (auto* charged = dynamic_cast<LoadingWeapon*>(launcher)) force = std::max(force, charged->projectilPowerMax);
    const Rigidbody* body = launcher->projectilModel->GetComponent<Rigidbody>();
    const float mass = body && body->mass > 0.0f ? body->mass : 1.0f;
    const float speed = force * Time::fixedDeltaTime() / mass;
    if (!(speed > 1.0f)) return point;
    const float seconds = Vector3::Distance(from, point) / speed;
    return point + Vector3::up() * (0.5f * -Physics::gravity().y * seconds * seconds);
}

// Yaw and pitch (degrees, pitch positive downwards) of a direction in `space`.
void Angles(const Transform* space, const Vector3& worldDirection, float& yaw, float& pitch) {
    Vector3 d = space ? space->InverseTransformDirection(worldDirection) : worldDirection;
    d = d.normalized();
    yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    pitch = std::asin(Mathf::Clamp(-d.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

bool InAimCone(IWeapon& weapon, Transform& muzzle, const Vector3& point) {
    float yaw = 0, pitch = 0;
    Angles(weapon.transform()->parent(), point - muzzle.position(), yaw, pitch);
    return std::fabs(yaw) <= AIM_CONE && std::fabs(pitch) <= AIM_CONE;
}

Vector2 ScreenOf(const Vector3& point) {
    Camera* lens = Lens();
    if (!lens) return Vector2(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
    const Vector3 screen = lens->WorldToScreenPoint(point);
    return Vector2(screen.x, screen.y);
}

// Where the finger comes down to turn a weapon: low in the middle, room to drag every way.
Vector2 DragGrip() { return Vector2(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.35f); }

Vector2 Limited(const Vector2& step) {
    const float length = step.magnitude();
    return length > Bot::MAX_DRAG_PER_FRAME ? step * (Bot::MAX_DRAG_PER_FRAME / length) : step;
}
}  // namespace

// --- Touches -------------------------------------------------------------------------------------

void Bot::Queue(int type, const Vector2& position) {
    PointerEvent e;
    e.type = static_cast<PointerEvent::Type>(type);
    e.position = position;
    e.pointerId = 0;
    Input::QueueEvent(e);
}

void Bot::Press(const Vector2& at) {
    _finger = at;
    Queue(static_cast<int>(PointerEvent::Type::Down), _finger);
    _down = true;
    _pressFrames = 0;
}

void Bot::Move(const Vector2& to) {
    _finger = to;
    Queue(static_cast<int>(PointerEvent::Type::Move), _finger);
    ++_pressFrames;
}

void Bot::Lift() {
    if (!_down) return;
    Queue(static_cast<int>(PointerEvent::Type::Up), _finger);
    _down = false;
    _pressFrames = 0;
}

bool Bot::NearEdge(const Vector2& at) const {
    return at.x < EDGE_MARGIN || at.y < EDGE_MARGIN || at.x > static_cast<float>(Screen::width()) - EDGE_MARGIN ||
        at.y > static_cast<float>(Screen::height()) - EDGE_MARGIN;
}

bool Bot::Tap(Button* button) {
    if (_down || _tapCooldown > 0 || !button || !button->IsInteractable() || !button->gameObject()->activeInHierarchy())
        return false;
    auto* rect = button->GetComponent<RectTransform>();
    if (!rect) return false;
    Press(RectTransformUtility::LocalPointToScreenPoint(rect, rect->rect().center()));
    _tapping = true;  // the button clicks on the release, next frame
    return true;
}

void Bot::CloseHouseAd() {
    platform::HouseAdNetwork* network = Mosskit::HouseAdScreen::Network();
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::HouseAdScreen* screen = kit ? kit->GetComponentInChildren<Mosskit::HouseAdScreen>(true) : nullptr;
    if (!network || !screen || !network->IsShowing() || !network->CanClose()) return;
    if (network->format() == platform::AdNetwork::Format::Rewarded && !network->Granted()) return;
    Tap(screen->bClose.get());
}

bool Bot::Looked() const { return Time::unscaledTime() - _screenSince >= LOOK_SECONDS; }

// --- Screens -------------------------------------------------------------------------------------

bool Bot::Settle() {
    if (_tapCooldown > 0) --_tapCooldown;
    if (_tapping) {
        Lift();
        _tapping = false;
        _tapCooldown = TAP_COOLDOWN;
        return false;
    }
    // A full-screen ad covers the game: sit through it, and close it once it may be closed (a
    // video once it has paid).
    if (QXBehaviour::AdOnScreen()) {
        Lift();
        CloseHouseAd();
        return false;
    }
    return true;
}

void Bot::NoteScreen(int state, bool homeShown) {
    if (state == _lastState && homeShown == _lastHomeShown) return;
    _lastState = state;
    _lastHomeShown = homeShown;
    _screenSince = Time::unscaledTime();
    if (state != static_cast<int>(Game::States::Home)) _replay = false;
    if (state != static_cast<int>(Game::States::PickWeapon) && state != static_cast<int>(Game::States::Playing)) _forcedPicks = 0;
}

void Bot::BeforeFrame() {
    Game* game = QXBehaviour::GAME.get();
    if (!game || !Settle()) return;
    const bool homeShown = game->menuHome && game->menuHome->gameObject()->activeInHierarchy();
    NoteScreen(static_cast<int>(game->state.get()), homeShown);
    switch (game->state.get()) {
        case Game::States::Home:
            if (homeShown)
                OnHome();
            else
                OnBegin();
            break;
        case Game::States::PickWeapon: OnPicker(); break;
        case Game::States::Playing: OnPlaying(); break;
        case Game::States::Winning: OnVictory(); break;
        default: Lift(); break;
    }
}

void Bot::OnBegin() {
    MenuBegin* begin = QXBehaviour::GAME->menuBegin.get();
    if (!Looked() || !begin || !begin->gameObject()->activeInHierarchy()) return;
    Tap(begin->bPlay.get());
}

UiCarsItem* Bot::NewCarWithinReach(const std::vector<UiCarsItem*>& tiles) const {
    UiCarsItem* best = nullptr;
    for (UiCarsItem* tile : tiles) {
        if (!tile->car || tile->IsUnlocked()) continue;
        const bool reachable = tile->CanBuy() || (_takeVideos && tile->IsUnlockByAds());
        if (reachable && (!best || tile->car->price < best->car->price)) best = tile;
    }
    return best;
}

UiCarsItem* Bot::CheapestAffordable(const std::vector<UiCarsItem*>& tiles) {
    UiCarsItem* best = nullptr;
    for (UiCarsItem* tile : tiles)
        if (tile->car && tile->CanBuy() && (!best || tile->car->price < best->car->price)) best = tile;
    return best;
}

void Bot::OnHome() {
    MenuHome* home = QXBehaviour::GAME->menuHome.get();
    if (!Looked() || !home || !home->uiCars || !QXBehaviour::DATAMANAGER) return;
    const std::vector<UiCarsItem*> tiles = home->uiCars->GetItems();
    UiCarsItem* best = NewCarWithinReach(tiles);
    if (!best && !_replay) {
        if (home->bRight && home->bRight->IsInteractable()) {
            if (Tap(home->bRight.get())) _screenSince = Time::unscaledTime();
            return;
        }
        _replay = true;  // no page has a new car within reach
    }
    if (!best) best = CheapestAffordable(tiles);
    if (best) {
        Tap(best->bBuy.get());
        return;
    }
    // Nothing on this page to replay: look on the earlier pages.
    if (home->bLeft && home->bLeft->IsInteractable() && Tap(home->bLeft.get())) _screenSince = Time::unscaledTime();
}

UIItemMenuElement* Bot::ChooseOffer(UIItemMenu& picker) const {
    UIItemMenuElement *playable = nullptr, *fresh = nullptr, *owned = nullptr;
    for (UIItemMenuElement* entry : picker.GetUIItemMenuElement()) {
        if (!entry->gameObject()->activeInHierarchy() || !entry->weapon) continue;
        const IWeapon& weapon = *entry->weapon;
        const bool done = Done(weapon.fixID) || !HasWorkFor(weapon);
        if (!_weaponId.empty() && _forcedPicks < MAX_FORCED_PICKS && weapon.fixID == _weaponId && !done) return entry;
        if (!entry->IsOwned()) continue;
        if (!owned) owned = entry;
        if (done) continue;
        if (!fresh) fresh = entry;
        if (!playable && BotTargets::CanPlay(weapon)) playable = entry;
    }
    if (playable) return playable;
    return fresh ? fresh : owned;
}

void Bot::OnPicker() {
    Lift();
    UIItemMenu* picker = QXBehaviour::GAME->uIItemMenu.get();
    if (!Looked() || !picker || picker->isSelectWeapon) return;
    UIItemMenuElement* choice = ChooseOffer(*picker);
    if (!choice) return;
    // Only a video for the forced weapon can fail; once it is owned it is always taken.
    if (choice->weapon->fixID == _weaponId && !choice->IsOwned()) ++_forcedPicks;
    if (!Tap(choice->GetComponent<Button>())) return;
    // A weapon taken again after it was done gets a fresh try: the car may have opened up since.
    _done.erase(std::remove(_done.begin(), _done.end(), choice->weapon->fixID), _done.end());
    _held = nullptr;
}

bool Bot::PressNext(DestructibleCar* car) {
    if (!car || !car->IsReady() || car->GetCompletion() < 1.0f) return false;
    Lift();
    MenuGame* hud = QXBehaviour::GAME->menuGame.get();
    if (hud && hud->bNext) Tap(hud->bNext.get());
    return true;
}

bool Bot::TakeBoost() {
    // A boost offered for a video is taken once it has slid fully in, when videos run to the end;
    // not while playing a forced weapon, which is played with its own numbers.
    MenuGame* hud = QXBehaviour::GAME->menuGame.get();
    Boost* boost = hud ? hud->boost.get() : nullptr;
    if (!_takeVideos || !_weaponId.empty() || !boost || !Shown(boost->bBoost.get()) || boost->offerX() != Boost::SHOWN_X)
        return false;
    Lift();
    Tap(boost->bBoost.get());
    return true;
}

void Bot::OnPlaying() {
    if (PressNext(CurrentCar()) || TakeBoost() || ShootCrowd()) return;
    Play();
}

void Bot::OnVictory() {
    Lift();
    MenuWin* win = QXBehaviour::GAME->menuWin.get();
    if (!Looked() || !win || win->takingMoney()) return;
    Mosskit::AdsManager* ads = QXBehaviour::Ads();
    if (_takeVideos && ads && ads->IsRewardBasedVideo() && win->bRewarded && win->bRewarded->IsInteractable()) {
        Tap(win->bRewarded.get());
        return;
    }
    Tap(win->bSell.get());
}

// --- What it knows of the car ----------------------------------------------------------------------

bool Bot::Left(const IWeapon& weapon, const DestructibleElement& element) const {
    return std::any_of(_left.begin(), _left.end(),
        [&](const auto& left) { return left.first == weapon.fixID && left.second.get() == &element; });
}

bool Bot::Done(const std::string& fixID) const { return std::find(_done.begin(), _done.end(), fixID) != _done.end(); }

bool Bot::Targetable(const DestructibleCar& car, const DestructibleElement& element, const IWeapon& weapon) const {
    return BotTargets::WorthAHit(car, element, weapon) && !Left(weapon, element);
}

bool Bot::HasWorkFor(const IWeapon& weapon) const {
    DestructibleCar* car = CurrentCar();
    if (!car || !car->IsReady() || car->GetElements().empty()) return true;
    for (DestructibleElement* element : car->GetElements())
        if (Targetable(*car, *element, weapon)) return true;
    return false;
}

void Bot::Follow(DestructibleCar& car, IWeapon& weapon) {
    if (_car.get() != &car) {
        _car = &car;
        _left.clear();
        _done.clear();
        _target = nullptr;
    }
    if (_held.get() != &weapon) {
        _held = &weapon;
        _reachAt = Time::time();
        _target = nullptr;
    }
}

void Bot::CheckGivingUp(IWeapon& weapon) {
    if (Done(weapon.fixID)) return;
    if (HasWorkFor(weapon) && Time::time() - _reachAt <= GIVE_UP_SECONDS) return;
    _done.push_back(weapon.fixID);
    _target = nullptr;
}

// --- Play ----------------------------------------------------------------------------------------

void Bot::Play() {
    DestructibleCar* car = CurrentCar();
    IWeapon* weapon = HeldWeapon();
    if (!car || !car->IsReady() || !weapon || !weapon->gameObject()->activeInHierarchy()) {
        Lift();
        return;
    }
    Follow(*car, *weapon);
    CheckGivingUp(*weapon);
    if (Done(weapon->fixID)) {
        PutDown(*weapon, *car);
        return;
    }
    Transform* muzzle = MuzzleOf(*weapon);
    if (!KeepTarget(*weapon) && !NextTarget(*weapon, *muzzle)) return;
    Aim(*weapon, *muzzle);
}

void Bot::PutDown(IWeapon& weapon, DestructibleCar& car) {
    _target = nullptr;
    // Unlimited ammunition never empties a weapon: its boost's switch button puts it down.
    MenuGame* hud = QXBehaviour::GAME->menuGame.get();
    Boost* boost = hud ? hud->boost.get() : nullptr;
    if (boost && Shown(boost->bBoostSwitchWeapon.get())) {
        Lift();
        Tap(boost->bBoostSwitchWeapon.get());
        return;
    }
    // Until it shows (and for a weapon without a magazine, which nothing empties) the finger rests.
    if (Utils::INFINITE_AMO || weapon.nbMaxMunition <= 0) {
        Lift();
        return;
    }
    // Spent on the car in short presses: the weapons that fire on release fire at every lift.
    if (_down && _pressFrames >= FRAMES_PER_EMPTYING_PRESS) {
        Lift();
        return;
    }
    const Vector2 at = ScreenOf(car.transform()->position() + Vector3::up() * EMPTYING_HEIGHT);
    if (!_down)
        Press(at);
    else
        Move(at);
}

bool Bot::KeepTarget(IWeapon& weapon) {
    DestructibleElement* target = _target.get();
    if (!target || !_aimSurface || _blockedFrames > MAX_BLOCKED_FRAMES || !Targetable(*_car, *target, weapon)) return false;
    const float now = Time::time();
    if (target->GetRemainingHp() < _targetHp) {
        _targetHp = target->GetRemainingHp();
        _progressAt = now;
        _reachAt = now;
    }
    if (now - _progressAt <= NO_PROGRESS_SECONDS) return true;
    // Hit after hit and it does not give way: left to other weapons for the rest of this car.
    _left.emplace_back(weapon.fixID, target);
    return false;
}

bool Bot::NextTarget(IWeapon& weapon, Transform& muzzle) {
    const bool hadTarget = static_cast<bool>(_target);
    _target = nullptr;
    // A touch weapon lifts after each part and touches the next afresh: dragged across the car, it
    // would pay for every touch on the way.
    if (hadTarget && _down && BotTargets::AimsByTouch(weapon)) {
        Lift();
        return false;
    }
    if (ChooseTarget(weapon, muzzle)) return true;
    // Nothing in reach this frame (the platform turns): wait with the finger up.
    Lift();
    return false;
}

bool Bot::ChooseTarget(IWeapon& weapon, Transform& muzzle) {
    DestructibleCar* car = _car.get();
    if (!car) return false;
    float yawNow = 0, pitchNow = 0;
    const Transform* aimSpace = weapon.transform()->parent();
    Angles(aimSpace, muzzle.forward(), yawNow, pitchNow);

    struct Candidate {
        DestructibleElement* element;
        float cost;
    };
    std::vector<Candidate> candidates;
    for (DestructibleElement* element : car->GetElements()) {
        if (!Targetable(*car, *element, weapon)) continue;
        float yaw = 0, pitch = 0;
        Angles(aimSpace, element->GetCenter() - muzzle.position(), yaw, pitch);
        // The parts the weapon is meant for first; among those, the closest to the current aim:
        // the finger travels least.
        float cost = std::fabs(Mathf::DeltaAngle(yawNow, yaw)) + std::fabs(pitch - pitchNow);
        if (MeantFor(weapon, element->GetElementType())) cost -= MEANT_FOR_BONUS;
        candidates.push_back({element, cost});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    for (const Candidate& c : candidates)
        if (ReachPart(weapon, muzzle, *c.element)) return true;
    return false;
}

bool Bot::ReachPart(IWeapon& weapon, Transform& muzzle, DestructibleElement& element) {
    const bool byTouch = BotTargets::AimsByTouch(weapon);
    const bool byDrag = BotTargets::AimsByDrag(weapon);
    for (Collider* surface : BotTargets::Surfaces(element, weapon))
        for (const Vector3& point : BotTargets::SamplePoints(*surface)) {
            if (byDrag && !InAimCone(weapon, muzzle, point)) continue;
            Collider* struck = nullptr;
            Vector3 at;
            const bool reached = byTouch ? BotTargets::TouchReaches(point, element, weapon, &struck, &at)
                                         : BotTargets::ShotReaches(muzzle, point, element, weapon, &struck, &at);
            if (!reached) continue;
            _target = &element;
            _aimSurface = struck;
            _aimLocal = struck->transform()->InverseTransformPoint(at);
            _blockedFrames = 0;
            _targetHp = element.GetRemainingHp();
            _progressAt = Time::time();
            _reachAt = _progressAt;
            return true;
        }
    return false;
}

Vector3 Bot::AimedPoint() const { return _aimSurface->transform()->TransformPoint(_aimLocal); }

bool Bot::Reaches(IWeapon& weapon, Transform& muzzle, const Vector3& point) const {
    if (BotTargets::AimsByTouch(weapon)) return BotTargets::TouchReaches(point, *_target, weapon);
    return BotTargets::ShotReaches(muzzle, point, *_target, weapon);
}

Vector2 Bot::AimDrag(IWeapon& weapon, Transform& muzzle, const Vector3& point) const {
    const Transform* aimSpace = weapon.transform()->parent();
    float yawNow = 0, pitchNow = 0, yawWanted = 0, pitchWanted = 0;
    Angles(aimSpace, muzzle.forward(), yawNow, pitchNow);
    Angles(aimSpace, LeadFor(weapon, muzzle.position(), point) - muzzle.position(), yawWanted, pitchWanted);
    // dx turns it right, dy tilts it up.
    return Limited(
        Vector2(Mathf::DeltaAngle(yawNow, yawWanted) * PIXELS_PER_DEGREE, (pitchNow - pitchWanted) * PIXELS_PER_DEGREE));
}

Vector2 Bot::TouchTowards(const Vector3& point) const { return _finger + Limited(ScreenOf(point) - _finger); }

void Bot::Aim(IWeapon& weapon, Transform& muzzle) {
    const Vector3 point = AimedPoint();
    const bool seen = Reaches(weapon, muzzle, point);
    // A touch is paid for whatever it reaches: the finger goes only where the touch reaches the part.
    if (BotTargets::AimsByTouch(weapon) && !seen) {
        _blockedFrames = MAX_BLOCKED_FRAMES + 1;
        Lift();
        return;
    }
    // Another part in the way (or the platform) means the target is blocked.
    _blockedFrames = seen ? 0 : _blockedFrames + 1;

    const bool byDrag = BotTargets::AimsByDrag(weapon);
    const Vector2 drag = byDrag ? AimDrag(weapon, muzzle, point) : Vector2();
    // The bow shoots when the finger lifts: at full draw and on target, as a person watching the
    // arrow. (The energy gun is held the usual while: its shots then land better.)
    if (auto* bow = dynamic_cast<Arc*>(&weapon);
        bow && _down && _pressFrames > 2 && bow->GetLoadPercent() >= 1.0f && seen && drag.magnitude() < 5.0f) {
        Lift();
        return;
    }
    if (_down && _pressFrames >= FRAMES_PER_PRESS) {
        Lift();  // the finger comes back next frame
        return;
    }
    if (!_down) {
        Press(byDrag ? DragGrip() : ScreenOf(point));
        return;
    }
    const Vector2 next = byDrag ? _finger + drag : TouchTowards(point);
    if (NearEdge(next)) {
        Lift();
        return;
    }
    Move(next);
}

// --- The shot at the crowd ---------------------------------------------------------------------

Spectator* Bot::ChooseSpectator(IWeapon& weapon, Transform& muzzle, Vector3& point) const {
    Map* map = QXBehaviour::MAP.get();
    Camera* lens = Lens();
    if (!map || !lens) return nullptr;
    const Transform* aimSpace = weapon.transform()->parent();
    const bool byDrag = BotTargets::AimsByDrag(weapon);
    Spectator* best = nullptr;
    float bestCost = 0.0f;
    for (Spectator* s : map->GetSpectators()) {
        Transform* chest = s->transform()->FindDeepChild("Rig:Chest");
        const Vector3 at = chest ? chest->position() + Vector3::up() * CHEST_AIM_HEIGHT
                                 : s->transform()->position() + Vector3::up() * STANDING_AIM_HEIGHT;
        RaycastHit hit;
        float cost = 0.0f;
        if (byDrag) {
            float yaw = 0, pitch = 0;
            Angles(aimSpace, at - muzzle.position(), yaw, pitch);
            if (std::fabs(yaw) > AIM_CONE || std::fabs(pitch) > AIM_CONE) continue;
            const Vector3 to = at - muzzle.position();
            if (!IWeapon::RayToTarget(muzzle.position(), to.normalized(), hit, to.magnitude() + 1.0f, IWeapon::HIT_LAYER))
                continue;
            cost = std::fabs(yaw) + std::fabs(pitch);
        } else {
            const Vector3 screen = lens->WorldToScreenPoint(at);
            if (screen.z <= 0.0f || screen.x < 0 || screen.y < 0 || screen.x > static_cast<float>(Screen::width()) ||
                screen.y > static_cast<float>(Screen::height()))
                continue;
            if (!IWeapon::RayToTargetFromScreen(
                    *lens, Vector2(screen.x, screen.y), hit, CutWeapon::RAY_LENGTH, IWeapon::HIT_LAYER))
                continue;
        }
        if (!hit.collider || Spectator::Under(hit.collider->gameObject()) != s) continue;  // someone or something in the way
        if (!best || cost < bestCost) {
            best = s;
            bestCost = cost;
            point = at;
        }
    }
    return best;
}

bool Bot::EndCrowdShot(int level) {
    _crowdLevel = level;
    _crowdFrames = 0;
    _crowdTarget = nullptr;
    Lift();
    return false;
}

bool Bot::ShootCrowd() {
    DataManager* data = QXBehaviour::DATAMANAGER.get();
    Map* map = QXBehaviour::MAP.get();
    IWeapon* weapon = HeldWeapon();
    const int level = data ? data->GetLevel() : 0;
    if (!_shootCrowd || !weapon || !map || level == _crowdLevel) return false;
    // The spectator aimed at went down (or was taken away): the shot is done for this level.
    if (_crowdFrames > 0 && (!_crowdTarget || _crowdTarget->isDead())) return EndCrowdShot(level);
    if (map->GetSpectators().empty() || (weapon->nbMaxMunition > 0 && weapon->ammunition <= 0)) return false;
    if (++_crowdFrames > CROWD_SHOT_FRAMES) return EndCrowdShot(level);
    Transform* muzzle = MuzzleOf(*weapon);
    Vector3 point;
    Spectator* target = ChooseSpectator(*weapon, *muzzle, point);
    // Nobody within the weapon's reach: the level is played without the shot.
    if (!target) return EndCrowdShot(level);
    _crowdTarget = target;
    if (BotTargets::AimsByDrag(*weapon))
        DragOnto(*weapon, *muzzle, point);
    else
        TapAt(point);
    return true;
}

void Bot::TapAt(const Vector3& point) {
    if (_down)
        Lift();
    else
        Press(ScreenOf(point));
}

void Bot::DragOnto(IWeapon& weapon, Transform& muzzle, const Vector3& point) {
    if (!_down) {
        Press(DragGrip());
        return;
    }
    const Vector2 drag = AimDrag(weapon, muzzle, point);
    // Charged weapons fire on the release: once full and on target.
    auto* charged = dynamic_cast<ShootWeapon*>(&weapon);
    if (charged && _pressFrames > 2 && charged->GetLoadPercent() >= 1.0f && drag.magnitude() < 5.0f) {
        Lift();
        return;
    }
    const Vector2 next = _finger + drag;
    if (NearEdge(next)) {
        Lift();
        return;
    }
    Move(next);
}

}  // namespace Tavrin::App
