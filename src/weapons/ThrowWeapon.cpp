/*
 * Turns a held touch into timed throws. Awake checks the template and sets _broken, which then
 * blocks Shoot for as long as the instance lives. Hit passes the start and the continuation of a
 * pan to Shoot, which sets _cooldown, picks a target with a ray through the camera and sends off a
 * copy made by CreateProjectil. Update runs the cooldown down and uses the same value to show or
 * hide the model in the hand.
 */
#include "weapons/ThrowWeapon.h"

#include "crowd/CrowdMember.h"
#include "core/Cam.h"
#include "core/Game.h"
#include "core/Player.h"
#include "core/Utils.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(ThrowWeapon)

void ThrowWeapon::Reflect(platform::TypeBuilder<ThrowWeapon>& t) {
    t.Field("pfProjectile", &ThrowWeapon::pfProjectile)
        .Field("weaponSkin", &ThrowWeapon::weaponSkin)
        .Field("_cooldown", &ThrowWeapon::_cooldown);
}

std::vector<std::string> ThrowWeapon::TemplateProblems() const {
    std::vector<std::string> problems;
    ThrowProjectile* thrown = pfProjectile.get();
    if (!thrown)
        problems.push_back("has no projectile template (pfProjectile)");
    else if (!thrown->transform()->FindDeepChild("Skin"))
        problems.push_back("projectile template \"" + thrown->gameObject()->name + "\" has no \"Skin\"");
    // The negated comparison also catches NaN, which "<= 0" would let through. attackSpeed becomes
    // the cooldown in Shoot, so at 0 each pan event could throw.
    if (!(attackSpeed > 0.0f)) problems.push_back("attackSpeed " + std::to_string(attackSpeed) + " is not above 0");
    return problems;
}

void ThrowWeapon::Awake() {
    IWeapon::Awake();
    std::vector<std::string> problems = TemplateProblems();
    _broken = !problems.empty();
    for (const std::string& p : problems)
        platform::Debug::LogError(gameObject()->name + " (weapon " + fixID + "): " + p + ", it will not throw");
    // A weaponSkin that is already set is kept; the first child is only the fallback.
    if (!weaponSkin && transform()->childCount() > 0) weaponSkin = transform()->GetChild(0)->gameObject();
    if (GameObject* skin = weaponSkin.get()) skin->SetActive(false);
    _cooldown = 0.0f;
    // The one made on creation waits in the trash container until a car is loaded.
    if (!_broken) CreateProjectil();
}

void ThrowWeapon::Update() {
    // Returning here also stops the countdown, so 0.3 s left to wait is still 0.3 s once the ad is
    // gone.
    if (AdOnScreen()) return;
    Player* holder = player();
    // A weapon that is not the one held hides its skin and keeps its remaining cooldown, since the
    // countdown below is not reached.
    if (!holder || holder->weapon.get() != this) {
        if (GameObject* skin = weaponSkin.get(); skin && skin->activeSelf()) skin->SetActive(false);
        return;
    }
    TurnCarGun();
    if (GameObject* skin = weaponSkin.get()) {
        // With attackSpeed 0.5 the hand is empty for about 0.45 s and fills again for the last
        // 0.05 s before the next throw is allowed.
        bool inHand = _cooldown <= SKIN_SHOW_TIME;
        if (skin->activeSelf() != inHand) skin->SetActive(inHand);
    }
    if (_cooldown > 0.0f) _cooldown -= platform::Time::deltaTime();
}

void ThrowWeapon::Hit(platform::PanGesture& gesture) {
    using State = platform::PanGesture::State;
    if (gesture.state == State::Began || gesture.state == State::Executing) Shoot(gesture);
}

ThrowProjectile* ThrowWeapon::CreateProjectil() {
    ThrowProjectile* prototype = pfProjectile.get();
    if (!prototype) return nullptr;
    Game* controller = game();
    GameObject* copy = platform::Object::Instantiate(prototype->gameObject(), controller ? controller->trash.get() : nullptr);
    if (!copy) return nullptr;
    // Makes sure the copy is live even when the template itself is kept inactive.
    copy->SetActive(true);
    Transform* hand = _weapon ? _weapon->transform() : transform();
    copy->transform()->SetPosition(hand->position());
    return copy->GetComponent<ThrowProjectile>();
}

void ThrowWeapon::Shoot(platform::PanGesture& gesture) {
    if (_broken || _cooldown > 0.0f || ammunition <= 0) return;
    // The wait and the ammunition are charged up front, whether or not the ray finds a target.
    _cooldown = attackSpeed;
    if (!Utils::INFINITE_AMO) --ammunition;

    Cam* camera = cam();
    platform::Camera* lens = camera ? camera->qxCamera.get() : nullptr;
    // Without a camera lens this forward ray stays and the raycast is skipped, so the throw goes
    // 100 units forward.
    platform::Ray ray(Vector3::zero(), Vector3::forward());
    if (lens) ray = lens->ScreenPointToRay(gesture.position());
    platform::RaycastHit hit;
    const bool touched = lens && RayToTarget(ray, hit, RAY_LENGTH, HIT_LAYER);
    ThrowProjectile* thrown = CreateProjectil();
    // A throw that misses everything still flies, to a point far along the touch ray.
    Vector3 targetPoint = touched ? hit.point : ray.direction * RAY_LENGTH;
    if (thrown) {
        // Set before Throw, so the projectile can already reach its weapon while Throw runs.
        thrown->_weapon = this;
        thrown->Throw(targetPoint);
        _lastThrown = thrown;
    }
    ++_throws;
    platform::Trace::Event("projectile_fired",
        {{"weapon", fixID}, {"thrown", true}, {"target", {targetPoint.x, targetPoint.y, targetPoint.z}},
            {"ammunition", ammunition}});
    // The kit and both of its managers are optional; a missing one only drops its own effect.
    Mosskit::QXManager* kit = qxManager();
    if (Mosskit::VibrationManager* v = kit ? kit->vibrationManager.get() : nullptr) v->LightImpact(VIBRATION_INTERVAL);
    if (Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr)
        sound->PlayEffect(
            "Woosh", 1.0f, platform::Random::Range(1.0f, 1.4f), std::to_string(GetInstanceID()), VIBRATION_INTERVAL);
}

}  // namespace Tavrin
