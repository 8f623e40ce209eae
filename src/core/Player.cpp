#include "core/Player.h"

#include "core/Boost.h"
#include "core/Cam.h"
#include "core/Game.h"
#include "core/ResourcesManager.h"
#include "platform/debug/Trace.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "weapons/IWeapon.h"
#include "weapons/TntBehaviour.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(Player)

void Player::Awake() {
    QXBehaviour::Awake();
    // One instance of every weapon, for the whole run: the first list, then the second.
    weapons.clear();
    if (ResourcesManager* catalogue = resourcesManager()) {
        weapons.reserve(catalogue->weapons.size() + catalogue->weaponsV2.size());
        for (const auto* list : {&catalogue->weapons, &catalogue->weaponsV2})
            for (const Ref<IWeapon>& weaponTemplate : *list) {
                if (!weaponTemplate) continue;
                GameObject* instance = Object::Instantiate(weaponTemplate->gameObject(), transform());
                if (IWeapon* created = instance ? instance->GetComponent<IWeapon>() : nullptr) weapons.emplace_back(created);
            }
    }
    SelectWeapon("0");

    _gesture = std::make_shared<PanGesture>(0.0f);
    Ref<Player> self = this;
    _gesture->onStateUpdated = [self](PanGesture& g) {
        if (Player* p = self.get()) p->OnGesture(g);
    };
    Input::AddGesture(_gesture);
}

void Player::SelectWeapon(const std::string& fixId) {
    // The weapon held so far gets its template values back, and the new one the running boost.
    Boost* boost = Boost::HudBoost();
    if (boost) boost->UnboostWeapon();
    for (const Ref<IWeapon>& instance : weapons) {
        if (!instance) continue;
        instance->Hide();
        if (instance->fixID == fixId) weapon = instance;
    }
    if (boost) boost->BoostWeapon();
    IWeapon* held = weapon.get();
    if (!held) return;
    held->Show();
    held->CheckHighLight();
    Trace::Event("weapon", {{"fix_id", held->fixID}, {"asked", fixId}});

    Cam* camera = cam();
    if (!camera) return;
    // The camera stands zoom along its lens's forward axis: compare with where the move would end.
    Vector3 forward = camera->qxCamera ? camera->qxCamera->transform()->forward() : camera->transform()->forward();
    if (camera->transform()->position() == forward * held->zoom) return;
    held->gameObject()->SetActive(false);
    Ref<IWeapon> moving = held;
    camera->MoveTo(forward * held->zoom).OnComplete([moving] {
        if (moving) moving->gameObject()->SetActive(true);
    });
}

void Player::HideWeapons() {
    for (const Ref<IWeapon>& instance : weapons)
        if (instance) instance->Hide();
}

void Player::OnDestroy() {
    if (_gesture) Input::RemoveGesture(_gesture);
    _gesture.reset();
    QXBehaviour::OnDestroy();
}

void Player::OnGesture(PanGesture& g) {
    Game* controller = game();
    if (!controller) return;
    if (controller->state.get() != Game::States::Playing) {
        // A finger lifted while the picker or a screen is up still ends the weapon's steering,
        // or the platform would stay held when play resumes.
        if (g.state == PanGesture::State::Ended || g.state == PanGesture::State::Failed)
            if (IWeapon* held = weapon.get()) held->Release();
        return;
    }
    if (g.state == PanGesture::State::Began) SearchTnt(g.position());
    ++forwardedUpdates;
    if (IWeapon* held = weapon.get()) held->Hit(g);
}

bool Player::SearchTnt(const Vector2& screenPosition) {
    Cam* cam = CAM.get();
    Camera* eye = cam ? cam->qxCamera.get() : nullptr;
    if (!eye) return false;
    // Crates are triggers (they fall through the car); the first thing the ray meets must be one.
    RaycastHit hit;
    if (!Physics::RaycastFromScreen(*eye, screenPosition, hit, Mathf::Infinity, Physics::ALL_LAYERS, QueryTriggers::Collide))
        return false;
    TntBehaviour* crate = hit.collider ? hit.collider->GetComponentInParent<TntBehaviour>() : nullptr;
    if (!crate || !crate->canHit) return false;
    crate->Explode();
    return true;
}

}  // namespace Tavrin
