#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Boost.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleWheel.h"
#include "destruction/WindowPatch.h"
#include "platform/input/Input.h"
#include "platform/input/PointerEvent.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "core/DataManager.h"
#include "kit/AdsManager.h"
#include "kit/HouseAdScreen.h"
#include "kit/QXManager.h"
#include "platform/services/HouseAdNetwork.h"
#include "platform/time/Time.h"
#include "ui/MenuBegin.h"
#include "ui/MenuGame.h"
#include "ui/MenuHome.h"
#include "ui/MenuWin.h"
#include "ui/UIItemMenu.h"
#include "ui/UIItemMenuElement.h"
#include "ui/UiCars.h"
#include "ui/UiCarsItem.h"
#include "core/Cam.h"
#include "crowd/Spectator.h"
#include "weapons/Canon.h"
#include "weapons/CutWeapon.h"
#include "weapons/MeleWeapons.h"
#include "weapons/DeflateTireWeapon.h"
#include "weapons/Arc.h"
#include "weapons/FlameThrower.h"
#include "weapons/Gun.h"
#include "weapons/IWeapon.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/LoadingWeapon.h"
#include "weapons/ShootWeapon.h"
#include "weapons/ThrowWeapon.h"

namespace Tavrin::App {
using namespace platform;

namespace {
// Aim limits of the families that turn with the finger, less a margin for the muzzle's own tilt.
constexpr float AIM_CONE = 22.0f;

bool AimsByDrag(const IWeapon& weapon) {
    return dynamic_cast<const Gun*>(&weapon) || dynamic_cast<const FlameThrower*>(&weapon) ||
           dynamic_cast<const Canon*>(&weapon);
}

// The families the bot takes of its own choice: guns, the tyre deflater, cannons (the charged
// weapons among them) and thrown weapons. Strikers, blades and the flamethrower it plays when they
// are forced on it.
bool CanPlay(const IWeapon& weapon) {
    return dynamic_cast<const Gun*>(&weapon) || dynamic_cast<const DeflateTireWeapon*>(&weapon) ||
           dynamic_cast<const Canon*>(&weapon) || dynamic_cast<const ThrowWeapon*>(&weapon);
}

// The families whose touch costs a unit whatever it reaches.
bool TouchPays(const IWeapon& weapon) {
    return dynamic_cast<const MeleWeapons*>(&weapon) || dynamic_cast<const CutWeapon*>(&weapon);
}

// The part a collider belongs to: its own element, or the pane a piece of cracked glass is part of.
DestructibleElement* ElementOf(Collider* collider) {
    if (!collider) return nullptr;
    if (auto* element = collider->GetComponent<DestructibleElement>()) return element;
    if (collider->GetComponent<WindowPatch>()) return collider->GetComponentInParent<DestructibleElement>(true);
    return nullptr;
}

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
}  // namespace

void Bot::Queue(int type, const Vector2& position) {
    PointerEvent e;
    e.type = static_cast<PointerEvent::Type>(type);
    e.position = position;
    e.pointerId = 0;
    Input::QueueEvent(e);
}

void Bot::Lift() {
    if (!_down) return;
    Queue(static_cast<int>(PointerEvent::Type::Up), _finger);
    _down = false;
    _pressFrames = 0;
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

bool Bot::Tap(Button* button) {
    if (_down || _tapCooldown > 0 || !button || !button->IsInteractable() || !button->gameObject()->activeInHierarchy()) return false;
    auto* rect = button->GetComponent<RectTransform>();
    if (!rect) return false;
    _finger = RectTransformUtility::LocalPointToScreenPoint(rect, rect->rect().center());
    Queue(static_cast<int>(PointerEvent::Type::Down), _finger);
    _down = true;
    _tapping = true;  // the button clicks on the release, next frame
    return true;
}

void Bot::BeforeFrame() {
    Game* game = QXBehaviour::GAME.get();
    if (!game) return;
    if (_tapCooldown > 0) --_tapCooldown;
    if (_tapping) {
        Lift();
        _tapping = false;
        _tapCooldown = TAP_COOLDOWN;
        return;
    }
    // A full-screen ad covers the game: sit through it, and close it once it may be closed (a
    // video once it has paid).
    if (QXBehaviour::AdOnScreen()) {
        Lift();
        CloseHouseAd();
        return;
    }
    const int state = static_cast<int>(game->state.get());
    const bool homeShown = game->menuHome && game->menuHome->gameObject()->activeInHierarchy();
    if (state != _lastState || homeShown != _lastHomeShown) {
        _lastState = state;
        _lastHomeShown = homeShown;
        _screenSince = Time::unscaledTime();
        if (state != static_cast<int>(Game::States::Home)) _replay = false;
        if (state != static_cast<int>(Game::States::PickWeapon) && state != static_cast<int>(Game::States::Playing)) _forcedPicks = 0;
    }
    switch (game->state.get()) {
        case Game::States::Home:
            if (homeShown) OnHome();
            else OnBegin();
            break;
        case Game::States::PickWeapon: OnPicker(); break;
        case Game::States::Playing: OnPlaying(); break;
        case Game::States::Winning: OnVictory(); break;
        default: Lift(); break;
    }
}

void Bot::OnBegin() {
    Game* game = QXBehaviour::GAME.get();
    MenuBegin* begin = game->menuBegin.get();
    if (!Looked() || !begin || !begin->gameObject()->activeInHierarchy()) return;
    Tap(begin->bPlay.get());
}

void Bot::OnHome() {
    Game* game = QXBehaviour::GAME.get();
    MenuHome* home = game->menuHome.get();
    DataManager* data = QXBehaviour::DATAMANAGER.get();
    if (!Looked() || !home || !home->uiCars || !data) return;
    std::vector<UiCarsItem*> tiles = home->uiCars->GetItems();
    // The cheapest car never destroyed that it can pay for or that a video pays for.
    UiCarsItem* best = nullptr;
    for (UiCarsItem* tile : tiles) {
        if (!tile->car || tile->IsUnlocked()) continue;
        bool reachable = tile->CanBuy() || (_takeVideos && tile->IsUnlockByAds());
        if (reachable && (!best || tile->car->price < best->car->price)) best = tile;
    }
    if (!best && !_replay) {
        if (home->bRight && home->bRight->IsInteractable()) {
            if (Tap(home->bRight.get())) _screenSince = Time::unscaledTime();
            return;
        }
        _replay = true;  // no page has a new car within reach
    }
    if (!best)
        for (UiCarsItem* tile : tiles)
            if (tile->car && tile->CanBuy() && (!best || tile->car->price < best->car->price)) best = tile;
    if (best) {
        Tap(best->bBuy.get());
        return;
    }
    // Nothing on this page to replay: look on the earlier pages.
    if (home->bLeft && home->bLeft->IsInteractable() && Tap(home->bLeft.get())) _screenSince = Time::unscaledTime();
}

void Bot::OnPicker() {
    Lift();
    Game* game = QXBehaviour::GAME.get();
    UIItemMenu* picker = game->uIItemMenu.get();
    if (!Looked() || !picker || picker->isSelectWeapon) return;
    // The forced weapon; else the first owned offer it can play; else the first owned offer.
    UIItemMenuElement *choice = nullptr, *playable = nullptr, *owned = nullptr;
    for (UIItemMenuElement* entry : picker->GetUIItemMenuElement()) {
        if (!entry->gameObject()->activeInHierarchy() || !entry->weapon) continue;
        // The forced weapon; a striker or blade only while it can still damage the car (a glass
        // breaker is done once the glass is gone: the level goes on with another).
        if (!_weaponId.empty() && _forcedPicks < MAX_FORCED_PICKS && entry->weapon->fixID == _weaponId &&
            (!TouchPays(*entry->weapon) || HasWorkFor(*entry->weapon))) {
            choice = entry;
            break;
        }
        if (!entry->IsOwned()) continue;
        if (!owned) owned = entry;
        if (!playable && CanPlay(*entry->weapon)) playable = entry;
    }
    if (!choice) choice = playable ? playable : owned;
    if (!choice) return;
    // Only a video for the forced weapon can fail; once it is owned it is always taken.
    if (choice->weapon->fixID == _weaponId && !choice->IsOwned()) ++_forcedPicks;
    Tap(choice->GetComponent<Button>());
}

void Bot::OnPlaying() {
    Map* map = QXBehaviour::MAP.get();
    DestructibleCar* car = map ? map->car.get() : nullptr;
    Game* game = QXBehaviour::GAME.get();
    if (car && car->IsReady() && car->GetCompletion() >= 1.0f) {
        Lift();
        MenuGame* hud = game->menuGame.get();
        if (hud && hud->bNext) Tap(hud->bNext.get());
        return;
    }
    // A boost offered for a video is taken once it has slid fully in, when videos run to the end;
    // not while playing a forced weapon, which is played with its own numbers.
    Boost* boost = game->menuGame ? game->menuGame->boost.get() : nullptr;
    if (_takeVideos && _weaponId.empty() && boost && boost->bBoost && boost->bBoost->IsInteractable() &&
        boost->bBoost->gameObject()->activeInHierarchy() && boost->offerX() == Boost::SHOWN_X) {
        Lift();
        Tap(boost->bBoost.get());
        return;
    }
    if (ShootCrowd()) return;
    // Unlimited ammunition never empties a weapon that has nothing left to damage: switch it.
    Player* player = QXBehaviour::PLAYER.get();
    IWeapon* held = player ? player->weapon.get() : nullptr;
    if (boost && boost->bBoostSwitchWeapon && held && !HasWorkFor(*held) && boost->bBoostSwitchWeapon->IsInteractable() &&
        boost->bBoostSwitchWeapon->gameObject()->activeInHierarchy()) {
        Lift();
        Tap(boost->bBoostSwitchWeapon.get());
        return;
    }
    Play();
}

void Bot::OnVictory() {
    Lift();
    Game* game = QXBehaviour::GAME.get();
    MenuWin* win = game->menuWin.get();
    if (!Looked() || !win || win->takingMoney()) return;
    Mosskit::AdsManager* ads = QXBehaviour::Ads();
    if (_takeVideos && ads && ads->IsRewardBasedVideo() && win->bRewarded && win->bRewarded->IsInteractable()) {
        Tap(win->bRewarded.get());
        return;
    }
    Tap(win->bSell.get());
}

bool Bot::CanStillDamage(const DestructibleElement& element, const IWeapon& weapon) const {
    if (!element.gameObject()->activeInHierarchy() || !weapon.ValidTarget(element.GetElementType())) return false;
    // A wheel loses half of what it has left per hit: at 1 it cannot lose more.
    if (dynamic_cast<const DestructibleWheel*>(&element)) return element.GetRemainingHp() >= 2;
    return element.GetRemainingHp() > 0;
}

bool Bot::HasWorkFor(const IWeapon& weapon) const {
    Map* map = QXBehaviour::MAP.get();
    DestructibleCar* car = map ? map->car.get() : nullptr;
    if (!car || !car->IsReady() || car->GetElements().empty()) return true;
    for (DestructibleElement* element : car->GetElements())
        if (CanStillDamage(*element, weapon) && car->CheckIfPartIsDestructibleSoFar(element)) return true;
    return false;
}

bool Bot::TouchReaches(const Vector3& point, const DestructibleElement& element) const {
    Cam* cam = QXBehaviour::CAM.get();
    Camera* lens = cam ? cam->qxCamera.get() : nullptr;
    if (!lens) return false;
    const Vector3 screen = lens->WorldToScreenPoint(point);
    RaycastHit hit;
    if (!Physics::RaycastFromScreen(*lens, Vector2(screen.x, screen.y), hit, CutWeapon::RAY_LENGTH, IWeapon::HIT_LAYER)) return false;
    return hit.collider && ElementOf(hit.collider) == &element;
}

bool Bot::ChooseTarget(IWeapon& weapon, Transform& muzzle) {
    Map* map = QXBehaviour::MAP.get();
    DestructibleCar* car = map ? map->car.get() : nullptr;
    if (!car) return false;
    const Transform* aimSpace = weapon.transform()->parent();
    float yawNow = 0, pitchNow = 0;
    Angles(aimSpace, muzzle.forward(), yawNow, pitchNow);

    struct Candidate {
        DestructibleElement* element;
        float cost;
    };
    std::vector<Candidate> candidates;
    for (DestructibleElement* element : car->GetElements()) {
        if (!CanStillDamage(*element, weapon) || !car->CheckIfPartIsDestructibleSoFar(element)) continue;
        float yaw = 0, pitch = 0;
        Angles(aimSpace, element->GetCenter() - muzzle.position(), yaw, pitch);
        // The parts the weapon is meant for (its outline) first, as a player goes for what lights
        // up; among those, the closest to the current aim: the finger travels least.
        float cost = std::fabs(Mathf::DeltaAngle(yawNow, yaw)) + std::fabs(pitch - pitchNow);
        if (MeantFor(weapon, element->GetElementType())) cost -= 1000.0f;
        candidates.push_back({element, cost});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });

    const bool dragAim = AimsByDrag(weapon);
    const bool touchPays = TouchPays(weapon);
    for (const Candidate& c : candidates) {
        auto* renderer = c.element->GetComponent<MeshRenderer>();
        Bounds bounds = renderer ? renderer->bounds() : Bounds(c.element->GetCenter(), Vector3::zero());
        const Vector3 e = bounds.extents * 0.6f;
        const Vector3 samples[] = {bounds.center,
                                   bounds.center + Vector3(e.x, 0, 0),
                                   bounds.center - Vector3(e.x, 0, 0),
                                   bounds.center + Vector3(0, e.y, 0),
                                   bounds.center - Vector3(0, e.y, 0),
                                   bounds.center + Vector3(0, 0, e.z),
                                   bounds.center - Vector3(0, 0, e.z)};
        for (const Vector3& point : samples) {
            Vector3 toPoint = point - muzzle.position();
            if (dragAim) {
                float yaw = 0, pitch = 0;
                Angles(aimSpace, toPoint, yaw, pitch);
                if (std::fabs(yaw) > AIM_CONE || std::fabs(pitch) > AIM_CONE) continue;
            }
            RaycastHit hit;
            if (!Physics::Raycast(muzzle.position(), toPoint.normalized(), hit, toPoint.magnitude() + 1.0f, IWeapon::HIT_LAYER))
                continue;
            if (!hit.collider || (touchPays ? ElementOf(hit.collider) : hit.collider->GetComponent<DestructibleElement>()) != c.element)
                continue;
            if (touchPays && !TouchReaches(hit.point, *c.element)) continue;
            _target = c.element;
            _targetLocal = c.element->transform()->InverseTransformPoint(hit.point);
            _blockedFrames = 0;
            return true;
        }
    }
    return false;
}

void Bot::Play() {
    Map* map = QXBehaviour::MAP.get();
    Player* player = QXBehaviour::PLAYER.get();
    DestructibleCar* car = map ? map->car.get() : nullptr;
    IWeapon* weapon = player ? player->weapon.get() : nullptr;
    if (!car || !car->IsReady() || !weapon || !weapon->gameObject()->activeInHierarchy()) {
        Lift();
        return;
    }
    Transform* muzzle = MuzzleOf(*weapon);
    // Nothing left that this weapon can damage (a glass breaker once the glass is gone): strike
    // the car until the magazine is empty, so that the picker offers another weapon.
    if (TouchPays(*weapon) && weapon->nbMaxMunition > 0 && !HasWorkFor(*weapon)) {
        Cam* cam = QXBehaviour::CAM.get();
        if (!cam || !cam->qxCamera) return;
        const Vector3 screen = cam->qxCamera->WorldToScreenPoint(car->transform()->position() + Vector3::up() * 0.8f);
        _finger = Vector2(screen.x, screen.y);
        Queue(static_cast<int>(_down ? PointerEvent::Type::Move : PointerEvent::Type::Down), _finger);
        _down = true;
        return;
    }
    if (!_target || !CanStillDamage(*_target, *weapon) || _blockedFrames > MAX_BLOCKED_FRAMES) {
        // A blade lifts after each cut and touches the next part afresh: dragged across the car, a
        // held blade would pay for every touch on what is not a part.
        const bool cutDone = _target && dynamic_cast<CutWeapon*>(weapon);
        _target = nullptr;
        if (cutDone && _down) {
            Lift();
            return;
        }
        if (!ChooseTarget(*weapon, *muzzle)) {
            // Nothing in reach this frame (the platform turns): wait with the finger up.
            Lift();
            return;
        }
    }
    const Vector3 point = _target->transform()->TransformPoint(_targetLocal);
    const Vector3 toPoint = point - muzzle->position();
    // Strikes and cuts are paid for whatever they touch: the finger goes only where the camera
    // sees the part.
    if (TouchPays(*weapon) && !TouchReaches(point, *_target)) {
        _blockedFrames = MAX_BLOCKED_FRAMES + 1;
        Lift();
        return;
    }

    // Still in sight? Another part in the way (or the platform) means the target is blocked.
    RaycastHit hit;
    bool seen = Physics::Raycast(muzzle->position(), toPoint.normalized(), hit, toPoint.magnitude() + 1.0f, IWeapon::HIT_LAYER) &&
                hit.collider &&
                (TouchPays(*weapon) ? ElementOf(hit.collider) : hit.collider->GetComponent<DestructibleElement>()) == _target.get();
    _blockedFrames = seen ? 0 : _blockedFrames + 1;

    Vector2 move;
    if (AimsByDrag(*weapon)) {
        const Transform* aimSpace = weapon->transform()->parent();
        float yawNow = 0, pitchNow = 0, yawWanted = 0, pitchWanted = 0;
        Angles(aimSpace, muzzle->forward(), yawNow, pitchNow);
        Angles(aimSpace, LeadFor(*weapon, muzzle->position(), point) - muzzle->position(), yawWanted, pitchWanted);
        // The weapon turns by a tenth of a degree per pixel: dx turns it right, dy tilts it up.
        move = Vector2(Mathf::DeltaAngle(yawNow, yawWanted) * 10.0f, (pitchNow - pitchWanted) * 10.0f);
        float length = move.magnitude();
        if (length > MAX_DRAG_PER_FRAME) move = move * (MAX_DRAG_PER_FRAME / length);
    }
    // The bow shoots when the finger lifts: at full draw and on target, as a person watching the
    // arrow. (The energy gun is held the usual while: its shots then land better.)
    if (auto* bow = dynamic_cast<Arc*>(weapon);
        bow && _down && _pressFrames > 2 && bow->GetLoadPercent() >= 1.0f && seen && move.magnitude() < 5.0f) {
        Lift();
        return;
    }
    if (!_down || _pressFrames >= FRAMES_PER_PRESS) {
        if (_down) {
            Lift();
            return;  // the finger comes back next frame
        }
        if (AimsByDrag(*weapon)) {
            _finger = Vector2(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.35f);
        } else if (Cam* cam = QXBehaviour::CAM.get(); cam && cam->qxCamera) {
            Vector3 screen = cam->qxCamera->WorldToScreenPoint(point);
            _finger = Vector2(screen.x, screen.y);
        }
        Queue(static_cast<int>(PointerEvent::Type::Down), _finger);
        _down = true;
        _pressFrames = 0;
        return;
    }
    if (AimsByDrag(*weapon)) {
        _finger = _finger + move;
    } else if (Cam* cam = QXBehaviour::CAM.get(); cam && cam->qxCamera) {
        Vector3 screen = cam->qxCamera->WorldToScreenPoint(point);
        Vector2 wanted(screen.x, screen.y);
        Vector2 step = wanted - _finger;
        if (step.magnitude() > MAX_DRAG_PER_FRAME) step = step * (MAX_DRAG_PER_FRAME / step.magnitude());
        _finger = _finger + step;
    }
    // A finger cannot leave the glass: near the edge it lifts and grips again.
    const float margin = 4.0f;
    if (_finger.x < margin || _finger.y < margin || _finger.x > static_cast<float>(Screen::width()) - margin ||
        _finger.y > static_cast<float>(Screen::height()) - margin) {
        Lift();
        return;
    }
    Queue(static_cast<int>(PointerEvent::Type::Move), _finger);
    ++_pressFrames;
}

Spectator* Bot::ChooseSpectator(IWeapon& weapon, Transform& muzzle, Vector3& point) const {
    Map* map = QXBehaviour::MAP.get();
    Cam* cam = QXBehaviour::CAM.get();
    Camera* lens = cam ? cam->qxCamera.get() : nullptr;
    if (!map || !lens) return nullptr;
    const Transform* aimSpace = weapon.transform()->parent();
    Spectator* best = nullptr;
    float bestCost = 0.0f;
    for (Spectator* s : map->GetSpectators()) {
        Transform* chest = s->transform()->FindDeepChild("Rig:Chest");
        const Vector3 at = chest ? chest->position() + Vector3::up() * 0.1f : s->transform()->position() + Vector3::up() * 1.2f;
        RaycastHit hit;
        float cost = 0.0f;
        if (AimsByDrag(weapon)) {
            float yaw = 0, pitch = 0;
            Angles(aimSpace, at - muzzle.position(), yaw, pitch);
            if (std::fabs(yaw) > AIM_CONE || std::fabs(pitch) > AIM_CONE) continue;
            const Vector3 to = at - muzzle.position();
            if (!IWeapon::RayToTarget(muzzle.position(), to.normalized(), hit, to.magnitude() + 1.0f, IWeapon::HIT_LAYER)) continue;
            cost = std::fabs(yaw) + std::fabs(pitch);
        } else {
            const Vector3 screen = lens->WorldToScreenPoint(at);
            if (screen.z <= 0.0f || screen.x < 0 || screen.y < 0 || screen.x > static_cast<float>(Screen::width()) ||
                screen.y > static_cast<float>(Screen::height()))
                continue;
            if (!IWeapon::RayToTargetFromScreen(*lens, Vector2(screen.x, screen.y), hit, CutWeapon::RAY_LENGTH, IWeapon::HIT_LAYER))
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

bool Bot::ShootCrowd() {
    DataManager* data = QXBehaviour::DATAMANAGER.get();
    Player* player = QXBehaviour::PLAYER.get();
    Map* map = QXBehaviour::MAP.get();
    IWeapon* weapon = player ? player->weapon.get() : nullptr;
    const int level = data ? data->GetLevel() : 0;
    if (!_shootCrowd || !weapon || !map || level == _crowdLevel) return false;
    auto done = [&] {
        _crowdLevel = level;
        _crowdFrames = 0;
        _crowdTarget = nullptr;
        Lift();
        return false;
    };
    // The spectator aimed at went down (or was taken away): the shot is done for this level.
    if (_crowdFrames > 0 && (!_crowdTarget || _crowdTarget->isDead())) return done();
    if (map->GetSpectators().empty() || (weapon->nbMaxMunition > 0 && weapon->ammunition <= 0)) return false;
    if (++_crowdFrames > CROWD_SHOT_FRAMES) return done();
    Transform* muzzle = MuzzleOf(*weapon);
    Vector3 point;
    Spectator* target = ChooseSpectator(*weapon, *muzzle, point);
    // Nobody within the weapon's reach: the level is played without the shot.
    if (!target) return done();
    _crowdTarget = target;
    Cam* cam = QXBehaviour::CAM.get();
    if (!AimsByDrag(*weapon)) {
        // Touching weapons: a tap on the spectator.
        if (_down) {
            Lift();
            return true;
        }
        const Vector3 screen = cam->qxCamera->WorldToScreenPoint(point);
        _finger = Vector2(screen.x, screen.y);
        Queue(static_cast<int>(PointerEvent::Type::Down), _finger);
        _down = true;
        return true;
    }
    // Turning weapons: the finger drags the aim onto the spectator (leading a shot that falls).
    const Transform* aimSpace = weapon->transform()->parent();
    float yawNow = 0, pitchNow = 0, yawWanted = 0, pitchWanted = 0;
    Angles(aimSpace, muzzle->forward(), yawNow, pitchNow);
    Angles(aimSpace, LeadFor(*weapon, muzzle->position(), point) - muzzle->position(), yawWanted, pitchWanted);
    Vector2 move(Mathf::DeltaAngle(yawNow, yawWanted) * 10.0f, (pitchNow - pitchWanted) * 10.0f);
    const float length = move.magnitude();
    if (length > MAX_DRAG_PER_FRAME) move = move * (MAX_DRAG_PER_FRAME / length);
    if (!_down) {
        _finger = Vector2(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.35f);
        Queue(static_cast<int>(PointerEvent::Type::Down), _finger);
        _down = true;
        _pressFrames = 0;
        return true;
    }
    // Charged weapons fire on the release: once full and on target.
    auto* charged = dynamic_cast<ShootWeapon*>(weapon);
    if (charged && _pressFrames > 2 && charged->GetLoadPercent() >= 1.0f && length < 5.0f) {
        Lift();
        return true;
    }
    _finger = _finger + move;
    // A finger cannot leave the glass: near the edge it lifts and grips again.
    const float margin = 4.0f;
    if (_finger.x < margin || _finger.y < margin || _finger.x > static_cast<float>(Screen::width()) - margin ||
        _finger.y > static_cast<float>(Screen::height()) - margin) {
        Lift();
        return true;
    }
    Queue(static_cast<int>(PointerEvent::Type::Move), _finger);
    ++_pressFrames;
    return true;
}

}  // namespace Tavrin::App
