#include "weapons/LoadingWeapon.h"

#include <cmath>

#include "core/Game.h"
#include "core/Utils.h"
#include "destruction/DestroyedPart.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Color.h"
#include "platform/math/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {
using platform::GameObject;
using platform::Vector3;

WY_REGISTER(LoadingWeapon)

void LoadingWeapon::Reflect(platform::TypeBuilder<LoadingWeapon>& t) {
    t.Field("projectilPowerMax", &LoadingWeapon::projectilPowerMax).Field("onLoadEffect", &LoadingWeapon::onLoadEffect);
}

std::vector<std::string> LoadingWeapon::TemplateProblems() const {
    std::vector<std::string> problems = ShootWeapon::TemplateProblems();
    for (std::string& p : TopForceProblems(projectilPowerMax)) problems.push_back(std::move(p));
    return problems;
}

void LoadingWeapon::Awake() {
    ShootWeapon::Awake();
    SetLaserColor(platform::Color(0.0f, 0.0f, 1.0f, 150.0f / 255.0f));
    if (GameObject* shown = projectil.get()) _shownScale = shown->transform()->localScale();
    if (GameObject* effect = onLoadEffect.get()) effect->SetActive(false);
}

bool LoadingWeapon::IsFullyCharged() const { return attackSpeed > 0.0f && _cooldown >= attackSpeed - FULL_CHARGE_TOLERANCE; }

float LoadingWeapon::GetForce() const { return ForceAtCharge(projectilPowerMax); }

void LoadingWeapon::Hit(platform::PanGesture& gesture) {
    if (!AimGesture(gesture)) return;
    if (IsFullyCharged() && ammunition > 0) Shoot();
    // Whatever the release did, the next shot charges from nothing.
    _cooldown = 0.0f;
}

void LoadingWeapon::Update() {
    if (AdOnScreen()) return;
    Game* controller = game();
    if (!controller || controller->state.get() != Game::States::Playing) {
        _isShooting = false;
    } else {
        UpdateLaserScale();
        bool charging = false;
        if (CanShoot()) {
            charging = _isShooting && GetLoadPercent() < 1.0f;
        } else {
            // Only the weapon that was steering lets go of the platform.
            if (_isShooting) SetCarRotate(false);
            _isShooting = false;
        }
        if (GameObject* effect = onLoadEffect.get(); effect && effect->activeSelf() != charging) effect->SetActive(charging);
        // No upper bound: the ratio stops at 1 and a long hold stays full.
        if (_isShooting)
            _cooldown += platform::Time::deltaTime();
        else
            _cooldown = 0.0f;
        // Sized after the charge moved, so the frame shows the charge a release now would have.
        if (GameObject* shown = projectil.get()) {
            if (DestroyedPart* debris = shown->GetComponent<DestroyedPart>()) platform::Object::DestroyImmediate(debris);
            shown->transform()->SetLocalScale(_shownScale * GetLoadPercent());
        }
    }
    // The gauge shows while this weapon's model is shown, that is while it is the selected one.
    GameObject* model = _weapon.get();
    displayGauge = model && model->activeSelf();
}

void LoadingWeapon::Shoot() {
    if (_broken) return;
    if (!Utils::INFINITE_AMO) --ammunition;
    ShakeCamera();
    _cooldown = attackSpeed;
    Fire(projectilModel.get(), GetForce());
    RecoilSkin(RECOIL_HALF_TIME);
    ReloadShownAfter(RELOAD_SHOW_TIME);
    PlayShotSound("LaserShot", 1.0f, platform::Random::Range(1.0f, 1.5f), "", SOUND_INTERVAL);
}

}  // namespace Tavrin
