/*
 * Turns finger gestures into shots along the muzzle's ray. Hit starts it all: it calls Shoot,
 * which sets the trigger state through UpdateIsShooting and fires when cooldown and ammunition
 * allow, and then moves the aim. Update counts the cooldown down and spins the barrel, while
 * LateUpdate matches the muzzle effect and the sight to the trigger. These steps meet in
 * _isShooting, _cooldown and ammunition, so Awake must have filled the last through the weapon
 * base before a gesture arrives.
 */
#include "weapons/Gun.h"

#include <algorithm>

#include "crowd/CrowdMember.h"
#include "core/Cam.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/Utils.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/DestructibleWheel.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(Gun)

void Gun::Reflect(platform::TypeBuilder<Gun>& t) {
    // hitPainter is not listed because Awake looks it up among the children.
    t.Field("fxImpactHit", &Gun::fxImpactHit)
        .Field("fxImpactGround", &Gun::fxImpactGround)
        .Field("fxBoost", &Gun::fxBoost)
        .Field("windowDamage", &Gun::windowDamage)
        .Field("deflateTire", &Gun::deflateTire)
        .Field("weaponStrengthAnimation", &Gun::weaponStrengthAnimation)
        .Field("weaponSkin", &Gun::weaponSkin)
        .Field("shootPoint", &Gun::shootPoint)
        .Field("_cooldown", &Gun::_cooldown)
        .Field("_nuseleFX", &Gun::_nuseleFX)
        .Field("_rotatingCanon", &Gun::_rotatingCanon)
        .Field("_laser", &Gun::_laser)
        .Field("_rotatingCannonSpeed", &Gun::_rotatingCannonSpeed)
        .Field("_isShooting", &Gun::_isShooting);
}

namespace {
bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
}  // namespace

void Gun::Awake() {
    IWeapon::Awake();
    // A child with this name replaces a reference that was already set. For _nuseleFX below it is
    // the other way round: the search runs only when nothing is set.
    if (Transform* point = transform()->FindDeepChild("ShootPoint"))
        shootPoint = point->gameObject();
    else if (!shootPoint)
        ReportMissing(gameObject(), "ShootPoint");
    hitPainter = GetComponentInChildren<platform::HitPainter>(true);
    if (!_nuseleFX) {
        if (Transform* fx = transform()->FindDeepChild("FX"))
            _nuseleFX = fx->gameObject();
        else
            ReportMissing(gameObject(), "FX");
    }
    if (Transform* barrel = transform()->FindDeepChild("RotatingCannon")) _rotatingCanon = barrel->gameObject();
    if (transform()->childCount() > 0) weaponSkin = transform()->GetChild(0)->gameObject();
    _cooldown = 0.0f;
    _rotatingCannonSpeed = 0.0f;
    // Comes last because the sight is placed from shootPoint, which must be resolved by now.
    InitLaser();
}

void Gun::InitLaser() {
    GameObject* laser = CreateLaser(shootPoint ? shootPoint->transform() : nullptr);
    if (!laser) return;
    _laser = laser;
    // Hidden until the trigger is held (the after-update step keeps it in step from then on).
    laser->SetActive(false);
}

void Gun::Update() {
    if (AdOnScreen()) return;
    TurnCarGun();

    ShowWhileBoosted(fxBoost.get());

    float dt = platform::Time::deltaTime();
    if (_cooldown > 0.0f) _cooldown -= dt;

    if (GameObject* barrel = _rotatingCanon.get()) {
        // Once released, a barrel at 360 degrees per second loses 180 each second and stands still
        // after two seconds; the clamp keeps it from turning backwards.
        _rotatingCannonSpeed += (_isShooting ? ROTATION_SPEED_CANNON : -ROTATION_DECELERATION_CANON) * dt;
        _rotatingCannonSpeed = std::clamp(_rotatingCannonSpeed, 0.0f, MAX_ROTATION_SPEED_CANNON);
        Transform* node = barrel->transform();
        node->SetLocalRotation(
            node->localRotation() * platform::Quaternion::AngleAxis(_rotatingCannonSpeed * dt, Vector3::forward()));
    }

    // Leaving play or switching weapons drops the trigger here, without waiting for an Ended
    // gesture.
    if (!CanShoot()) _isShooting = false;
}

// Has the last word on the muzzle effect: DropTheFX may light it for a shot fired on release, and
// this turns it off again because the trigger is already up.
void Gun::LateUpdate() {
    if (AdOnScreen()) return;
    bool on = IsShooting();
    if (GameObject* fx = _nuseleFX.get(); fx && fx->activeSelf() != on) fx->SetActive(on);
    if (GameObject* laser = _laser.get(); laser && laser->activeSelf() != on) laser->SetActive(on);
}

void Gun::Hit(platform::PanGesture& gesture) {
    using State = platform::PanGesture::State;
    switch (gesture.state) {
        case State::Began:
        case State::Executing:
            Shoot(gesture);
            SetCarRotate(true);
            // Vertical movement turns the gun about x and horizontal movement about y. It follows
            // the shot, so a ray uses the aim from before this movement.
            Move(Vector3(-gesture.deltaY(), gesture.deltaX(), 0.0f));
            break;
        case State::Ended:
            SetCarRotate(false);
            // May still fire a last shot when the cooldown is over.
            Shoot(gesture);
            break;
        default: break;
    }
}

// States other than these leave the trigger as it was, but the car's rotate flag is still brought
// in line with it. Each held update resets the spin to 360, so a barrel that Update has sped up
// starts again from there.
void Gun::UpdateIsShooting(platform::PanGesture& gesture) {
    using State = platform::PanGesture::State;
    if (gesture.state == State::Began || gesture.state == State::Executing) {
        _isShooting = true;
        _rotatingCannonSpeed = ROTATION_SPEED_ON_TRIGGER;
    } else if (gesture.state == State::Ended) {
        _isShooting = false;
    }
    SetCarRotate(_isShooting);
}

// Runs on each gesture update that Hit handles, but the block that fires is entered at most once
// per attackSpeed seconds: at 0.1, a held trigger gives at most about ten shots a second.
void Gun::Shoot(platform::PanGesture& gesture) {
    UpdateIsShooting(gesture);
    // Between shots the sight keeps the length the last ray gave it.
    float length = _laser ? _laser->transform()->localScale().y : LASER_MISS_LENGTH;

    if (_cooldown <= 0.0f && ammunition >= 1) {
        _cooldown = attackSpeed;
        if (!Utils::INFINITE_AMO) --ammunition;
        Recoil();

        Transform* muzzle = shootPoint ? shootPoint->transform() : nullptr;
        platform::RaycastHit hit;
        // A gun without a muzzle has already spent its round by now and is treated as a miss.
        if (muzzle && RayToTarget(muzzle->position(), muzzle->forward(), hit, LASER_RANGE, HIT_LAYER)) {
            // The struck object is the collider's own (its pivot measures the sight, its name and tag decide the effects).
            Transform* struck = hit.collider ? hit.collider->transform() : hit.transform;
            if (struck) length = Vector3::Distance(muzzle->position(), struck->position());
            // Held as a Ref because the damage steps below may destroy the struck object, so later
            // uses test it again.
            platform::Ref<platform::Collider> collider(hit.collider);
            HitSmallGlass(hit.point, damage);
            CharacterCheck(collider.get(), game());

            Map* level = map();
            DestructibleCar* car = level ? level->car.get() : nullptr;
            if (car) {
                // HitCar receives the weapon itself, so glass damage is passed by changing the
                // field for the call and restoring it afterwards: with damage 10 and windowDamage
                // 25, a pane meets 25 and the next shot starts from 10. A return added in between
                // would leave the glass value in place.
                const int32_t authoredDamage = damage;
                if (Spectator* bystander = Spectator::Under(collider ? collider->gameObject() : nullptr))
                    bystander->Die(hit.point, collider->gameObject());
                DestructibleElement* element = collider ? collider->GetComponent<DestructibleElement>() : nullptr;
                if (struck && collider && struck->gameObject()->name == DestructibleWheel::WHEEL_METAL) ShakeRim(struck);
                bool dontAplyAction = false;
                if (element && DestructiblePartData::IsAGlass(element->GetElementType())) {
                    damage = windowDamage;
                } else {
                    dontAplyAction = element && DestructiblePartData::IsAWheel(element->GetElementType()) && deflateTire;
                }
                bool counted = car->HitCar(hit, weaponStrengthAnimation, this, dontAplyAction);
                DropTheFX(hit);
                Vibrate(counted);
                damage = authoredDamage;
            } else {
                DropTheFX(hit);  // no car to carry an impact effect: DropTheFX makes none
                Vibrate(false);
                length = LASER_MISS_LENGTH;
            }
        } else {
            Vibrate(false);
            length = LASER_MISS_LENGTH;
        }
    }

    SetLaserLength(_laser.get(), length);
    PlayFiringSound();
}

void Gun::Move(const Vector3& delta) { MoveAim(delta, MAX_X_ANGLE, MAX_Y_ANGLE); }

// Brings the present aim back within the limits without moving it first; z stays as it is.
void Gun::ClampAngle() {
    Vector3 euler = transform()->localEulerAngles();
    euler.x = ClampAngle(euler.x, MAX_X_ANGLE);
    euler.y = ClampAngle(euler.y, MAX_Y_ANGLE);
    transform()->SetLocalEulerAngles(euler);
}

void Gun::DropTheFX(const platform::RaycastHit& hit) {
    // The mark goes where the player sees the shot land.
    if (platform::HitPainter* painter = hitPainter.get()) {
        Cam* camera = cam();
        painter->PaintFromCamera(camera ? camera->qxCamera.get() : nullptr, hit);
    }
    if (GameObject* fx = _nuseleFX.get()) fx->SetActive(true);

    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    if (!car) return;
    Transform* struck = hit.collider ? hit.collider->transform() : hit.transform;
    bool ground = struck && struck->gameObject()->CompareTag("Ground");
    GameObject* effect = ground ? fxImpactGround.get() : fxImpactHit.get();
    if (!effect) return;
    // Made a child of the car so that it follows the car's rotation, then placed in world space at
    // the hit point.
    GameObject* impact = platform::Object::Instantiate(effect, car->transform());
    if (!impact) return;
    impact->transform()->SetPosition(hit.point);
    if (weaponSkin) impact->transform()->LookAt(weaponSkin->transform());
    platform::Object::Destroy(impact, IMPACT_FX_LIFETIME);
}

void Gun::SetCarRotate(bool value) {
    Map* level = map();
    if (DestructibleCar* car = level ? level->car.get() : nullptr) car->rotate = value;
}

void Gun::PlayFiringSound() {
    // The icon's file name picks the sound, and a gun whose name matches neither word stays
    // silent. Both branches play the same effect with different ranges of volume and pitch.
    const std::string icon = unlockSpriteName();
    // "rotary_machinegun" is a machine gun too; "sniperriffle" a rifle.
    if (Contains(icon, "machinegun")) {
        float volume = platform::Random::Range(0.4f, 0.6f);
        float pitch = platform::Random::Range(0.8f, 1.2f);
        PlayShotSound("MachineGun", volume, pitch, std::string(), 0.05f);
    } else if (Contains(icon, "riffle")) {
        float volume = platform::Random::Range(0.4f, 0.5f);
        float pitch = platform::Random::Range(1.0f, 1.4f);
        PlayShotSound("MachineGun", volume, pitch, std::string(), 0.08f);
    }
}

void Gun::PlayShotSound(const std::string& song, float volume, float pitch, const std::string& key, float delta) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    if (Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr)
        sound->PlayEffect(song, volume, pitch, key, delta);
}

void Gun::Vibrate(bool heavy) {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::VibrationManager* vibration = kit ? kit->vibrationManager.get() : nullptr;
    if (!vibration) return;
    if (heavy)
        vibration->HeavyImpact(VIBRATION_INTERVAL);
    else
        vibration->LightImpact(VIBRATION_INTERVAL);
}

// The wheel component is searched from the rim's parent down, inactive objects included, because
// it need not sit on the struck rim itself.
void Gun::ShakeRim(Transform* rim) {
    Transform* mount = rim ? rim->parent() : nullptr;
    if (!mount) return;
    if (DestructibleWheel* wheel = mount->gameObject()->GetComponentInChildren<DestructibleWheel>(true)) wheel->CheckCheck();
}

}  // namespace Tavrin
