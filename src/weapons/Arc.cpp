#include "weapons/Arc.h"

#include <algorithm>

#include "core/Game.h"
#include "core/Utils.h"
#include "destruction/DestroyedPart.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Color.h"
#include "platform/math/Random.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using platform::GameObject;
using platform::Vector3;

WY_REGISTER(Arc)

void Arc::Reflect(platform::TypeBuilder<Arc>& t) {
    t.Field("projectilPowerMax", &Arc::projectilPowerMax).Field("skinnedMeshRenderer", &Arc::skinnedMeshRenderer);
}

std::vector<std::string> Arc::TemplateProblems() const {
    std::vector<std::string> problems = ShootWeapon::TemplateProblems();
    if (!FindString()) problems.push_back("has no string \"String\" (skinnedMeshRenderer)");
    for (std::string& p : TopForceProblems(projectilPowerMax)) problems.push_back(std::move(p));
    return problems;
}

platform::MeshRenderer* Arc::FindString() const {
    if (platform::MeshRenderer* string = skinnedMeshRenderer.get()) return string;
    platform::Transform* found = transform() ? transform()->FindDeepChild("String") : nullptr;
    return found ? found->gameObject()->GetComponent<platform::MeshRenderer>() : nullptr;
}

void Arc::Awake() {
    ShootWeapon::Awake();
    if (!skinnedMeshRenderer) skinnedMeshRenderer = FindString();
    SetLaserColor(platform::Color(1.0f, 50.0f / 255.0f, 0.0f, 150.0f / 255.0f));
    if (GameObject* arrow = projectil.get()) _arrowRest = arrow->transform()->localPosition();
    if (platform::MeshRenderer* string = skinnedMeshRenderer.get()) _stringRest = string->transform()->localPosition();
}

float Arc::GetForce() const { return ForceAtCharge(projectilPowerMax); }

void Arc::Hit(platform::PanGesture& gesture) {
    if (!AimGesture(gesture)) return;
    // Every release looses the arrow at the charge reached; the next draw starts from nothing.
    if (ammunition > 0) Shoot();
    _cooldown = 0.0f;
}

void Arc::Update() {
    if (AdOnScreen()) return;
    Game* controller = game();
    if (!controller || controller->state.get() != Game::States::Playing) {
        _isShooting = false;
        return;
    }
    UpdateLaserScale();
    if (!CanShoot()) {
        // Only the weapon that was steering lets go of the platform.
        if (_isShooting) SetCarRotate(false);
        _isShooting = false;
    }
    if (GameObject* shown = projectil.get())
        if (DestroyedPart* debris = shown->GetComponent<DestroyedPart>()) platform::Object::DestroyImmediate(debris);
    float dt = platform::Time::deltaTime();
    if (_isShooting)
        _cooldown = std::min(_cooldown + dt, attackSpeed);
    else
        _cooldown = std::max(_cooldown - 2.0f * dt, 0.0f);
    // Drawn after the charge moved, so the frame shows the charge a release now would fire.
    Draw(GetLoadPercent());
}

void Arc::Draw(float ratio) {
    _stringWeight = 100.0f - 100.0f * ratio;
    Vector3 back(0.0f, 0.0f, -DRAW_DISTANCE * ratio);
    if (GameObject* arrow = projectil.get()) arrow->transform()->SetLocalPosition(_arrowRest + back);
    platform::MeshRenderer* string = skinnedMeshRenderer.get();
    if (!string) return platform::MissingReference::Report(*this, "skinnedMeshRenderer", "the string is not drawn back");
    // A string with a blend shape bends with its first one; a plain one moves back whole.
    auto* bent = dynamic_cast<platform::SkinnedMeshRenderer*>(string);
    if (bent && bent->blendShapeCount() > 0)
        bent->SetBlendShapeWeight(0, _stringWeight);
    else
        string->transform()->SetLocalPosition(_stringRest + back);
}

void Arc::Shoot() {
    if (_broken) return;
    if (!Utils::INFINITE_AMO) --ammunition;
    ShakeCamera();
    // The force of the charge reached, read before anything resets it.
    Fire(projectilModel.get(), GetForce());
    RecoilSkin(RECOIL_HALF_TIME);
    ReloadShownAfter(RELOAD_SHOW_TIME);
    PlayShotSound("BowShot", platform::Random::Range(0.9f, 1.1f), platform::Random::Range(0.8f, 1.2f), "", SOUND_INTERVAL);
    // The string snaps forward with the arrow gone.
    Draw(0.0f);
}

}  // namespace Tavrin
