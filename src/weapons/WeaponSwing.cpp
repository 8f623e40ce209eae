/*
 * Carries the shared steps of a swing, with no state of its own. A weapon calls SetUp once to find
 * and hide its model, then for each strike passes a copy of that model to MakePivot and the
 * resulting pivot to Play, which removes it at the end. Swinging reads the state back from the
 * scene by looking for that pivot, so the pivot's name and its place directly under the weapon
 * both matter.
 */
#include "weapons/WeaponSwing.h"

#include "platform/debug/Log.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using platform::GameObject;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;

Transform* WeaponSwing::ModelOf(const Transform* weaponRoot) {
    Transform* holder = weaponRoot ? weaponRoot->Find("Weapon") : nullptr;
    return holder && holder->childCount() > 0 ? holder->GetChild(0) : nullptr;
}

std::vector<std::string> WeaponSwing::Problems(const Transform* weaponRoot, const std::string& what, const std::string& action) {
    std::vector<std::string> problems;
    if (!ModelOf(weaponRoot))
        problems.push_back("has no " + what + " inside \"Weapon\" (its first child is what " + action + " swings)");
    return problems;
}

bool WeaponSwing::SetUp(IWeapon& weapon, const std::vector<std::string>& problems, const std::string& consequence,
    platform::Ref<GameObject>& weaponSkin) {
    for (const std::string& p : problems)
        platform::Debug::LogError(weapon.gameObject()->name + " (weapon " + weapon.fixID + "): " + p + ", " + consequence);
    // With no model found, weaponSkin keeps the value it came with, and that object is hidden
    // instead.
    if (Transform* model = ModelOf(weapon.transform())) weaponSkin = model->gameObject();
    if (GameObject* skin = weaponSkin.get()) skin->SetActive(false);
    return problems.empty();
}

bool WeaponSwing::TopSurfaceBelow(const Vector3& position) {
    platform::RaycastHit below;
    // For a point at height 1 the ray covers heights 1 down to 0.7, and only HIT_LAYER counts.
    // Beside an upright panel it normally meets nothing, which gives false.
    return platform::Physics::Raycast(
        position + Vector3::back() * PROBE_BACK, Vector3::down(), below, PROBE_LENGTH, IWeapon::HIT_LAYER);
}

GameObject* WeaponSwing::MakePivot(IWeapon& weapon, GameObject* copy) {
    GameObject* pivot = weapon.AddSceneObject(PIVOT_NAME, weapon.transform());
    if (copy) {
        copy->transform()->SetParent(pivot->transform(), false);
        // Only the position is reset; the copy keeps its local rotation and scale, so the model's
        // own tilt survives.
        copy->transform()->SetLocalPosition(Vector3::zero());
        // The model was hidden in SetUp, so a copy of it starts hidden too.
        copy->SetActive(true);
    }
    return pivot;
}

void WeaponSwing::Play(GameObject* pivot, const Path& path, float seconds, bool localTurns) {
    Transform* node = pivot->transform();
    node->SetPosition(path.pivot);
    // Held as a Ref because the pivot may be gone, for example along with its weapon, before the
    // tween completes.
    platform::Ref<GameObject> pivotRef = pivot;
    auto done = [pivotRef] {
        if (GameObject* ended = pivotRef.get()) platform::Object::Destroy(ended);
    };
    if (localTurns) {
        node->SetLocalRotation(Quaternion::Euler(path.from));
        platform::Tweens::LocalRotate(node, Quaternion::Euler(path.to), seconds).OnComplete(done);
    } else {
        node->SetRotation(Quaternion::Euler(path.from));
        platform::Tweens::Rotate(node, Quaternion::Euler(path.to), seconds).OnComplete(done);
    }
}

bool WeaponSwing::Swinging(const Transform* weaponRoot) {
    if (!weaponRoot) return false;
    for (int i = 0; i < weaponRoot->childCount(); ++i) {
        const GameObject* child = weaponRoot->GetChild(i)->gameObject();
        // Only direct children are looked at, and an inactive pivot does not count as a swing.
        if (child->name == PIVOT_NAME && child->activeSelf()) return true;
    }
    return false;
}

}  // namespace Tavrin
