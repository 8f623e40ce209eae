/*
 * Aims a held weapon and fires physical copies of its projectile at a fixed interval. Awake checks
 * the template, resolves the child objects and splits the projectile in two: a picture left on the
 * weapon and an inactive model that Fire copies. Gestures only turn the weapon and set
 * _isShooting; Update reads that flag with the ammunition and _cooldown to decide when to call
 * Shoot. Fire, RecoilSkin, ShakeCamera and ReloadShownAfter are separate steps so that derived
 * weapons can combine them in their own Shoot.
 */
#include "weapons/Canon.h"

#include <algorithm>

#include "core/Cam.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/Utils.h"
#include "destruction/DestroyedPart.h"
#include "destruction/DestructibleCar.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "weapons/Projectile.h"

namespace Tavrin {
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(Canon)

void Canon::Reflect(platform::TypeBuilder<Canon>& t) {
    t.Field("projectilPower", &Canon::projectilPower)
        .Field("_cooldown", &Canon::_cooldown)
        .Field("projectil", &Canon::projectil)
        .Field("projectilModel", &Canon::projectilModel)
        .Field("_skin", &Canon::_skin)
        .Field("_laser", &Canon::_laser)
        .Field("_shootPoint", &Canon::_shootPoint)
        .Field("stayOnCar", &Canon::stayOnCar)
        .Field("destroy", &Canon::destroy)
        .Field("dropAmmo", &Canon::dropAmmo)
        .Field("_isShooting", &Canon::_isShooting);
}

namespace {
bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
}  // namespace

// Only looks and changes nothing. An authored reference or a descendant of the right name is
// enough for each part.
std::vector<std::string> Canon::TemplateProblems() const {
    std::vector<std::string> problems;
    Transform* self = transform();
    if (!_shootPoint && !(self && self->FindDeepChild("ShootPoint"))) problems.push_back("has no muzzle \"ShootPoint\"");
    if (!projectil && !(self && self->FindDeepChild("Projectile")))
        problems.push_back("has no projectile template \"Projectile\"");
    if (!_skin && !(self && self->FindDeepChild("Skin"))) problems.push_back("has no \"Skin\"");
    // Written as a negated comparison so that NaN is reported as well as zero and negative values.
    if (!(attackSpeed > 0.0f)) problems.push_back("attackSpeed " + std::to_string(attackSpeed) + " is not above 0");
    if (!(projectilPower > 0.0f)) problems.push_back("projectilPower " + std::to_string(projectilPower) + " is not above 0");
    return problems;
}

void Canon::Awake() {
    IWeapon::Awake();
    // A broken template is said once, here; the weapon then aims but never fires.
    std::vector<std::string> problems = TemplateProblems();
    // Shoot tests this flag before it spends ammunition.
    _broken = !problems.empty();
    for (const std::string& p : problems)
        platform::Debug::LogError(gameObject()->name + " (weapon " + fixID + "): " + p + ", it will not fire");

    // A descendant named ShootPoint wins over an authored reference, which is only the fallback.
    // This comes before InitLaser, which attaches the laser to the muzzle.
    if (Transform* point = transform()->FindDeepChild("ShootPoint"))
        _shootPoint = point->gameObject();
    else if (!_shootPoint)
        ReportMissing(gameObject(), "ShootPoint");
    // The authored effect stays off as a source; DropAmmo activates a copy of it for each shot.
    if (GameObject* effect = dropAmmo.get()) effect->SetActive(false);
    InitLaser();
    Init();
}

void Canon::Init() {
    if (!projectil) {
        if (Transform* shown = transform()->FindDeepChild("Projectile"))
            projectil = shown->gameObject();
        else
            ReportMissing(gameObject(), "Projectile");
    }
    // The firing copy is made here whenever none was authored (templates name only the shown one).
    if (!projectilModel) {
        if (GameObject* shown = projectil.get()) {
            // The copy has to be taken before the shown projectile is stripped below, or fired
            // shots would lack its colliders and Projectile settings.
            GameObject* model = platform::Object::Instantiate(shown, transform());
            if (model) {
                model->name = MODEL_NAME;
                // Kept inactive on the weapon; Fire activates each copy it makes.
                model->SetActive(false);
                projectilModel = model;
            }
            // The one on the weapon is only a picture: nothing of it may collide or act.
            for (platform::Collider* c : shown->GetComponents<platform::Collider>()) platform::Object::DestroyImmediate(c);
            if (Projectile* p = shown->GetComponent<Projectile>()) platform::Object::DestroyImmediate(p);
        }
    }
    if (!_skin) {
        if (Transform* skin = transform()->FindDeepChild("Skin"))
            _skin = skin->gameObject();
        else
            ReportMissing(gameObject(), "Skin");
    }
    _isShooting = false;
    _cooldown = 0.0f;
}

void Canon::InitLaser() {
    GameObject* laser = CreateLaser(_shootPoint ? _shootPoint->transform() : nullptr);
    if (!laser) return;
    _laser = laser;
    // Starts dark; LateUpdate switches it from then on.
    laser->SetActive(false);
}

void Canon::SetLaserColor(const platform::Color& color) {
    GameObject* laser = _laser.get();
    if (!laser) return;
    for (platform::MeshRenderer* r : laser->GetComponentsInChildren<platform::MeshRenderer>(true))
        if (platform::Material* m = r->material()) m->color = color;
}

void Canon::DropAmmo() {
    GameObject* effect = dropAmmo.get();
    if (!effect) return;
    if (GameObject* copy = platform::Object::Instantiate(effect, transform())) copy->SetActive(true);
}

void Canon::UpdateLaserScale() { SetLaserLength(_laser.get(), LaserLength(_shootPoint ? _shootPoint->transform() : nullptr)); }

void Canon::Hit(platform::PanGesture& gesture) { AimGesture(gesture); }

// Returns true only on the lift, which Canon::Hit ignores and a charged weapon uses as its moment
// to fire.
bool Canon::AimGesture(platform::PanGesture& gesture) {
    using State = platform::PanGesture::State;
    switch (gesture.state) {
        case State::Began:
        case State::Executing:
            _isShooting = true;
            SetCarRotate(true);
            // The axes cross over: vertical movement turns about x and horizontal about y. With
            // deltaX 50 and deltaY 20, Move gets (-20, 50, 0) and turns the weapon by (-2, 5, 0)
            // degrees.
            Move(Vector3(-gesture.deltaY(), gesture.deltaX(), 0.0f));
            return false;
        case State::Ended:
            SetCarRotate(false);
            _isShooting = false;
            return true;
        default: return false;
    }
}

void Canon::Move(const Vector3& delta) {
    transform()->SetLocalEulerAngles(transform()->localEulerAngles() + delta / 10.0f);
    TurnCarGun();
    // Comes last, so whatever angle the steps above leave is brought within the limits.
    ClampAngle();
}

void Canon::ClampAngle() {
    Vector3 euler = transform()->localEulerAngles();
    euler.x = ClampAngle(euler.x, MAX_X_ANGLE);
    euler.y = ClampAngle(euler.y, MAX_Y_ANGLE);
    transform()->SetLocalEulerAngles(euler);
}

void Canon::Update() {
    // The cooldown stands still too while an ad is up.
    if (AdOnScreen()) return;
    Game* controller = game();
    if (!controller || controller->state.get() != Game::States::Playing) {
        _isShooting = false;
        return;
    }
    UpdateLaserScale();
    // Shoot sets _cooldown to attackSpeed outright, so however far it fell below zero while idle,
    // only one shot is immediate and the next waits the full interval.
    if (CanShoot()) {
        // The counter keeps falling while idle, so the first shot after a pause fires at once.
        if (_cooldown <= 0.0f && _isShooting && ammunition > 0)
            Shoot();
        else
            _cooldown -= platform::Time::deltaTime();
    } else {
        // Only the weapon that was steering lets go: a weapon that is not held must not undo what
        // the held one set this frame.
        if (_isShooting) SetCarRotate(false);
        _isShooting = false;
    }
    if (GameObject* shown = projectil.get()) {
        if (DestroyedPart* debris = shown->GetComponent<DestroyedPart>()) platform::Object::DestroyImmediate(debris);
        // With an attackSpeed of 0.5 the picture is hidden after a shot and returns once the
        // counter is down to 0.1, about 0.4 s later.
        bool loaded = _cooldown <= RELOAD_SHOW_TIME;
        if (shown->activeSelf() != loaded) shown->SetActive(loaded);
    }
}

void Canon::LateUpdate() {
    if (AdOnScreen()) return;
    bool on = IsShooting();
    // Ammunition counts as well, so the laser goes out after the last round even if the trigger is
    // still held.
    if (GameObject* laser = _laser.get(); laser && laser->activeSelf() != on) laser->SetActive(on);
}

void Canon::Shoot() {
    if (_broken) return;
    // Taken before Fire, so the traced ammunition is what remains after this shot. Even with
    // INFINITE_AMO, Update needs a count above zero to fire.
    if (!Utils::INFINITE_AMO) --ammunition;
    ShakeCamera();
    DropAmmo();
    _cooldown = attackSpeed;
    Fire(projectilModel.get(), GetForce());
    // Out and back together take 90% of the interval, so the skin is at rest before the next shot:
    // at 0.4 s, two halves of 0.18 s.
    RecoilSkin(attackSpeed * 0.9f * 0.5f);
    PlayFiringSound();
}

// Returns null, with nothing fired or counted, if the model, the muzzle or the copy is missing. It
// does not look at _broken; that is left to the calling Shoot.
Projectile* Canon::Fire(GameObject* model, float force) {
    Transform* muzzle = _shootPoint ? _shootPoint->transform() : nullptr;
    if (!model || !muzzle) return nullptr;
    GameObject* shot = platform::Object::Instantiate(model, nullptr);
    if (!shot) return nullptr;
    // Gives copies of the hidden model the plain name; other models keep their own.
    shot->name = model->name == MODEL_NAME ? std::string("Projectile") : model->name;
    shot->transform()->SetPosition(muzzle->position());
    // Must precede AddForce, which pushes along the shot's own forward axis.
    shot->transform()->SetRotation(muzzle->rotation());
    shot->SetActive(true);
    if (platform::Collider* collider = shot->GetComponent<platform::Collider>()) collider->isTrigger = false;
    Projectile* projectile = shot->GetComponent<Projectile>();
    // Added when the model has none, so every shot carries damage and a link to its weapon.
    if (!projectile) projectile = shot->AddComponent<Projectile>();
    projectile->SetEnabled(true);
    projectile->damage = damage;
    projectile->Init(this);
    platform::Rigidbody* body = shot->GetComponent<platform::Rigidbody>();
    if (!body) body = shot->AddComponent<platform::Rigidbody>();
    // Fast and small: swept every step so a thin panel cannot be jumped over.
    body->collisionDetectionMode = platform::CollisionDetectionMode::Continuous;
    body->isKinematic = false;
    body->useGravity = true;
    body->AddForce(shot->transform()->forward() * force, platform::ForceMode::Force);
    _lastProjectile = projectile;
    ++_shots;
    platform::Trace::Event(
        "projectile_fired", {{"weapon", fixID}, {"force", force}, {"damage", damage}, {"ammunition", ammunition}});
    return projectile;
}

Projectile* Canon::lastProjectile() const { return _lastProjectile.get(); }

void Canon::RecoilSkin(float halfDuration) {
    GameObject* skin = _skin.get();
    if (!skin) return;
    Transform* node = skin->transform();
    // Ends a recoil still running before the position is read; otherwise the new one would start
    // from a displaced skin, which would creep backwards shot by shot.
    platform::TweenManager::Kill(node, true);
    Vector3 back = node->localPosition() - node->localRotation() * Vector3::forward() * RECOIL_DISTANCE;
    // Two yoyo loops: one moves the skin back by 0.05, the other returns it.
    platform::Tweens::LocalMove(node, back, halfDuration).SetLoops(2, platform::LoopType::Yoyo);
}

void Canon::ShakeCamera() {
    Cam* camera = cam();
    if (!camera) return;
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    // The strength comes from the weapon the player holds, and from this one only if none is held.
    // Boost doubles it, so 0.2 becomes 0.4.
    float strength = held ? held->camShake : camShake;
    if (holder && holder->isBoost) strength *= 2.0f;
    camera->CheckCam(strength, 1);
}

void Canon::SetCarRotate(bool value) {
    Map* level = map();
    if (DestructibleCar* car = level ? level->car.get() : nullptr) car->rotate = value;
}

void Canon::ReloadShownAfter(float delay) {
    GameObject* shown = projectil.get();
    if (!shown) return;
    shown->SetActive(false);
    // The callback holds a Ref because the projectile may be gone when the delay ends.
    platform::Ref<GameObject> ref = shown;
    InvokeCallback(delay, [ref] {
        if (GameObject* o = ref.get()) o->SetActive(true);
    });
}

void Canon::PlayFiringSound() {
    const std::string icon = unlockSpriteName();
    // The match is case-sensitive and the first hit wins; a sprite name with none of the three
    // words plays nothing.
    if (Contains(icon, "crossBow"))
        PlayShotSound("BowShot", platform::Random::Range(0.5f, 0.7f), platform::Random::Range(0.8f, 1.2f), "", SOUND_INTERVAL);
    else if (Contains(icon, "pistol"))
        PlayShotSound("PistolShot", platform::Random::Range(0.7f, 0.9f), platform::Random::Range(0.7f, 0.9f), "", SOUND_INTERVAL);
    else if (Contains(icon, "canon"))
        PlayShotSound("CanonShot", platform::Random::Range(0.8f, 1.0f), platform::Random::Range(0.8f, 1.2f), "", SOUND_INTERVAL);
}

void Canon::PlayShotSound(const std::string& song, float volume, float pitch, const std::string& key, float interval) {
    Mosskit::QXManager* kit = qxManager();
    // Without a kit or sound manager the shot is simply silent.
    if (Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr)
        sound->PlayEffect(song, volume, pitch, key, interval);
}

}  // namespace Tavrin
