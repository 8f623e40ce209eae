/*
 * Turns the player's pan gesture into repeated strikes on the car. Hit does the work on each
 * gesture update: it steers the platform, casts a ray from the finger, points the weapon, and
 * strikes when the checks on target, cooldown and magazine pass. A strike spends ammunition,
 * damages through the car, then hands the surviving hit data to Impact, which swings a copy of the
 * model and starts the cooldown. Update counts that cooldown down, so Hit and Update share the
 * rate through _cooldown.
 */
#include "weapons/MeleWeapons.h"

#include "crowd/CrowdMember.h"
#include "core/Boost.h"
#include "core/Cam.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleWheel.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using platform::GameObject;
using platform::Quaternion;
using platform::RaycastHit;
using platform::Ref;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(MeleWeapons)

void MeleWeapons::Reflect(platform::TypeBuilder<MeleWeapons>& t) {
    t.Field("weaponStrengthAnimation", &MeleWeapons::weaponStrengthAnimation)
        .Field("weaponHeight", &MeleWeapons::weaponHeight)
        .Field("weaponY", &MeleWeapons::weaponY)
        .Field("special", &MeleWeapons::special)
        .Field("weaponSkin", &MeleWeapons::weaponSkin)
        .Field("_cooldown", &MeleWeapons::_cooldown)
        .Field("_tapTime", &MeleWeapons::_tapTime);
}

std::vector<std::string> MeleWeapons::TemplateProblems() const { return WeaponSwing::Problems(transform(), "model", "a strike"); }

void MeleWeapons::Awake() {
    // The base step must come first: it places the weapon ahead of the camera by zoom, and the
    // position set at the end of this method replaces that.
    IWeapon::Awake();
    hitPainter = GetComponentInChildren<platform::HitPainter>(true);
    // A failed set-up only blocks the strikes in Hit; steering and looking at the touched point
    // still work.
    _broken = !WeaponSwing::SetUp(*this, TemplateProblems(), "it will not strike", weaponSkin);
    // _cooldown is a reflected field, so an authored value could otherwise delay the first strike.
    _cooldown = 0.0f;
    // The strikes come from where the player looks.
    Cam* camera = cam();
    // The lens is preferred; without one the camera object's own position serves, and without a
    // camera the base placement stays.
    platform::Camera* lens = camera ? camera->qxCamera.get() : nullptr;
    if (lens)
        transform()->SetPosition(lens->transform()->position());
    else if (camera)
        transform()->SetPosition(camera->transform()->position());
}

void MeleWeapons::Update() {
    if (AdOnScreen()) return;
    TurnCarGun();
    // The last step may leave a value slightly below zero; Hit only tests for above zero, so that
    // reads as ready.
    if (_cooldown > 0.0f) _cooldown -= platform::Time::deltaTime();
}

// Tells a tap from a hold, so short taps strike without turning the platform. A touch begun at
// 12.00 changes nothing at 12.08, but at 12.12 the 0.12 s held exceeds TAP_TIME (0.1) and rotation
// starts.
void MeleWeapons::TurnPlatform(platform::PanGesture& gesture) {
    if (Game::AbTurnMeleeOff()) return;
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    using State = platform::PanGesture::State;
    const float now = platform::Time::time();
    switch (gesture.state) {
        case State::Began: _tapTime = now; break;
        case State::Executing:
            if (car && now - _tapTime > TAP_TIME) car->rotate = true;
            break;
        case State::Ended:
            // Lifting the finger also puts the direction back to 1, so the next hold starts from
            // the same state whatever steered the car before.
            if (car) {
                car->rotateDirection = 1.0f;
                car->rotate = false;
            }
            break;
        default: break;
    }
}

// Steering, aiming and the bystander check run on every update, even while the cooldown or an
// empty magazine refuses the strike.
void MeleWeapons::Hit(platform::PanGesture& gesture) {
    TurnPlatform(gesture);
    Cam* camera = cam();
    platform::Camera* lens = camera ? camera->qxCamera.get() : nullptr;
    RaycastHit hit;
    const bool touched = lens && RayToTargetFromScreen(*lens, gesture.position(), hit, RAY_LENGTH, HIT_LAYER);
    // With nothing under the finger the weapon turns to the world origin.
    Move(touched ? hit.point : Vector3::zero());
    if (Spectator* bystander = touched && hit.collider ? Spectator::Under(hit.collider->gameObject()) : nullptr)
        bystander->Die(hit.point, hit.collider->gameObject());

    // A zero nbMaxMunition means no magazine, which counts as loaded even after SpendStrike has
    // taken ammunition below zero.
    const bool loaded = ammunition > 0 || nbMaxMunition == 0;
    if (_broken || !touched || !CanShoot() || _cooldown > 0.0f || !loaded) return;

    // The hit's pointers are held as references from here: the car's hit may destroy what they point at.
    Ref<platform::Collider> collider(hit.collider);
    HitSmallGlass(hit.point, damage);
    CharacterCheck(collider.get(), game());

    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    // Without a car the strike ends here: no ammunition is spent and no cooldown starts.
    if (!car) return;
    // Done before the car takes the hit, since that may destroy the struck collider and with it
    // the way to the wheel.
    WakeRim(collider.get());
    SpendStrike();
    StrikeCar(*car, hit);
    // What the hit destroyed reads as absent from here.
    RaycastHit live = hit;
    // Impact gets a copy of the hit with the collider re-read through the reference. The rigidbody
    // has no such reference, so it is cleared rather than passed on possibly dangling. With a null
    // collider Impact skips the paint mark but still swings.
    live.collider = collider.get();
    live.rigidbody = nullptr;
    live.transform = live.collider ? live.collider->transform() : nullptr;
    Impact(hit.point, live, false);
    Vibrate(true);
}

void MeleWeapons::WakeRim(platform::Collider* struck) {
    if (!struck || struck->gameObject()->name != DestructibleWheel::WHEEL_METAL) return;
    // The rim is recognised by name only; its wheel component is looked for from the rim's parent
    // downwards, and a rim without a parent is ignored.
    Transform* mount = struck->transform()->parent();
    if (DestructibleWheel* wheel = mount ? mount->gameObject()->GetComponentInChildren<DestructibleWheel>(true) : nullptr)
        wheel->CheckCheck();
}

bool MeleWeapons::StrikeCar(DestructibleCar& car, const RaycastHit& hit) {
    // The name is copied before HitCar, which may destroy the part it belongs to.
    const std::string part = hit.collider ? hit.collider->gameObject()->name : std::string();
    const bool counted = hit.collider && car.HitCar(hit, weaponStrengthAnimation, this, false);
    // Traced after SpendStrike, so the ammunition shown is what remains: a strike begun with 5
    // reports 4.
    platform::Trace::Event("strike",
        {{"weapon", fixID}, {"part", part}, {"counted", counted}, {"at", {hit.point.x, hit.point.y, hit.point.z}},
            {"ammunition", ammunition}});
    return counted;
}

void MeleWeapons::SpendStrike() {
    // The hammer always spends; a weapon without a magazine counts below zero.
    if (!Utils::INFINITE_AMO || fixID == ALWAYS_SPENDS) --ammunition;
}

void MeleWeapons::Move(const Vector3& point) {
    transform()->LookAt(point);
    platform::TweenManager::Kill(transform(), true);
}

bool MeleWeapons::ProbeTopSurface(const Vector3& position) { return WeaponSwing::TopSurfaceBelow(position); }

// Top surfaces get a pivot on the point itself and a turn between 90 and 0 degrees about x.
// Upright ones keep 90 about z, turn 40 about y, and shift the pivot along world axes: with
// weaponHeight 0.5 and weaponY 0.2 it stands 0.5 along right, 1 along forward and 0.2 below the
// point.
MeleWeapons::Swing MeleWeapons::SwingGeometry(bool topSurface, const Vector3& position) const {
    if (topSurface) return {position, Vector3(90.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
    Vector3 pivot = position + Vector3::right() * weaponHeight + Vector3::forward() + Vector3::down() * weaponY;
    return {pivot, Vector3(0.0f, 0.0f, 90.0f), Vector3(0.0f, -40.0f, 90.0f)};
}

void MeleWeapons::Impact(const Vector3& position, const RaycastHit& hitRay, bool /*goodHit*/) {
    if (platform::HitPainter* painter = hitPainter.get(); painter && hitRay.collider) {
        Cam* camera = cam();
        painter->PaintFromCamera(camera ? camera->qxCamera.get() : nullptr, hitRay);
    }
    // Set whether or not a model or effect can be shown. With attackSpeed 0.5, Hit refuses strikes
    // until Update has taken off half a second.
    _cooldown = attackSpeed;

    GameObject* skin = weaponSkin.get();
    GameObject* copy = skin ? platform::Object::Instantiate(skin, transform()) : nullptr;
    if (Boost* boost = Boost::HudBoost()) boost->BoostSkin(copy, BOOST_SKIN_FACTOR);  // larger under the damage boost
    GameObject* pivot = WeaponSwing::MakePivot(*this, copy);

    ResourcesManager* catalogue = resourcesManager();
    Player* holder = player();
    GameObject* fxTemplate = nullptr;
    // The boosted effect needs both a boosted holder and a catalogue entry for it; otherwise the
    // ordinary hit effect is used, and without a catalogue there is none.
    if (catalogue)
        fxTemplate =
            holder && holder->isBoost && catalogue->meleeBoostFX ? catalogue->meleeBoostFX.get() : catalogue->meleHitFX.get();
    Game* controller = game();
    GameObject* effect =
        fxTemplate ? platform::Object::Instantiate(fxTemplate, controller ? controller->transform() : nullptr) : nullptr;
    if (effect) platform::Object::Destroy(effect, HIT_FX_LIFETIME);

    WeaponSwing::Play(pivot, SwingGeometry(ProbeTopSurface(position), position), SPEED, true);
    if (effect) effect->transform()->SetPosition(position + Vector3::up() * HIT_FX_HEIGHT);

    // Only weapons whose icon name contains this text play a sound here, quiet and at about double
    // pitch, keyed by instance.
    if (unlockSpriteName().find("glassbreaker") != std::string::npos)
        PlayHitSound(platform::Random::Range(0.2f, 0.4f), platform::Random::Range(2.0f, 2.2f), std::to_string(GetInstanceID()),
            VIBRATION_INTERVAL);
}

void MeleWeapons::PlayHitSound(float volume, float pitch, const std::string& key, float delta) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    if (Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr)
        sound->PlayEffect("HitCar", volume, pitch, key, delta);
}

void MeleWeapons::Vibrate(bool heavy) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::VibrationManager* vibration = kit ? kit->vibrationManager.get() : nullptr;
    if (!vibration) return;
    if (heavy)
        vibration->HeavyImpact(VIBRATION_INTERVAL);
    else
        vibration->LightImpact(VIBRATION_INTERVAL);
}

}  // namespace Tavrin
