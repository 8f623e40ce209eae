/*
 * Cuts the car where the finger touches it. Hit pays for the attempt, casts a ray from the touched
 * screen point and hands the hit to the car, which returns the element it cut. Only an element
 * whose type this weapon accepts goes on to Impact, Vibrate and Slice. Impact sets _cooldown and
 * Update counts it down, so a missed or refused cut costs ammunition but starts no wait. _id
 * numbers the accepted cuts and ties each slice to its trace event.
 */
#include "weapons/CutWeapon.h"

#include <set>

#include "crowd/CrowdMember.h"
#include "core/Cam.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "core/Utils.h"
#include "destruction/CarSlicer.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "kit/QXManager.h"
#include "kit/VibrationManager.h"
#include "platform/debug/Log.h"
#include "platform/debug/Trace.h"
#include "platform/input/PanGesture.h"
#include "platform/math/Plane.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"

namespace Tavrin {
using platform::GameObject;
using platform::Quaternion;
using platform::RaycastHit;
using platform::Ref;
using platform::Transform;
using platform::Vector3;

WY_REGISTER(CutWeapon)

void CutWeapon::Reflect(platform::TypeBuilder<CutWeapon>& t) {
    // _broken is not registered here, because Awake works it out afresh from the template.
    t.Field("weaponStrengthAnimation", &CutWeapon::weaponStrengthAnimation)
        .Field("weaponSkin", &CutWeapon::weaponSkin)
        .Field("_cooldown", &CutWeapon::_cooldown)
        .Field("_id", &CutWeapon::_id);
}

std::vector<std::string> CutWeapon::TemplateProblems() const {
    return WeaponSwing::Problems(transform(), "blade model", "a cut");
}

void CutWeapon::Awake() {
    IWeapon::Awake();
    // A failed set-up leaves _broken true, and Hit then returns before it spends any ammunition.
    _broken = !WeaponSwing::SetUp(*this, TemplateProblems(), "it will not cut", weaponSkin);
    _cooldown = 0.0f;
}

void CutWeapon::Update() {
    // The wait stands still while an ad is up, so it does not run out behind the ad.
    if (AdOnScreen()) return;
    // The value may end a little below zero: 0.01 left and a frame of 0.016 give -0.006, which
    // Hit's "> 0" test takes as ready.
    if (_cooldown > 0.0f) _cooldown -= platform::Time::deltaTime();
}

void CutWeapon::Hit(platform::PanGesture& gesture) {
    if (_broken || _cooldown > 0.0f || ammunition <= 0) return;
    // The attempt is paid before the ray: a cut that misses still costs one.
    if (!Utils::INFINITE_AMO) --ammunition;

    Cam* camera = cam();
    platform::Camera* lens = camera ? camera->qxCamera.get() : nullptr;
    RaycastHit hit;
    if (!lens || !RayToTargetFromScreen(*lens, gesture.position(), hit, RAY_LENGTH, HIT_LAYER)) return;
    // Held as a reference because the bystander and crowd steps run before the collider is tested
    // again for the car.
    Ref<platform::Collider> collider(hit.collider);
    if (Spectator* bystander = collider ? Spectator::Under(collider->gameObject()) : nullptr)
        bystander->Die(hit.point, collider->gameObject());
    CharacterCheck(collider.get(), game());
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    if (!car || !collider) return;

    Ref<DestructibleElement> element = car->CutCar(hit, this);
    const bool valid = element && ValidTarget(element->GetElementType());
    // Refused parts are reported too, with slice_id -1. For an accepted part the id is the one
    // Slice is about to use, which is why _id grows only at the end.
    platform::Trace::Event("slash",
        {{"weapon", fixID}, {"part", collider->gameObject()->name}, {"valid", valid}, {"slice_id", valid ? _id : -1},
            {"ammunition", ammunition}});
    if (!valid) return;

    Impact(hit.point);
    Vibrate();
    Slice(element.get(), hit.point);
    // Grows for each accepted cut, even when Slice finds no CarSlicer, so the ids that slicers
    // receive can have gaps.
    ++_id;
}

void CutWeapon::Slice(DestructibleElement* cut, const Vector3& point) {
    if (!cut) return;
    if (CarSlicer* slicer = cut->GetComponent<CarSlicer>()) {
        // The plane is given by its normal and one point on it: a touch at (2, 1, 0) splits the
        // part along x = 2, whatever way the part is turned.
        slicer->StartSlice(platform::Plane(Vector3::right(), point), _id);
        return;
    }
    // Content: every part a blade accepts should carry a slicer. Said once per part.
    static std::set<std::string> told;
    const std::string name = cut->gameObject()->name;
    // insert reports true only for a new name. The set is shared by all cut weapons, so two parts
    // with the same name give one warning between them.
    if (told.insert(name).second)
        platform::Debug::LogWarning("[CutWeapon] " + name + " has no CarSlicer: the cut takes its health but cannot slice it");
    // Unlike the warning, this is sent for every cut that finds no slicer.
    platform::Trace::Event("slice_ignored", {{"part", name}, {"why", "no_slicer"}, {"detail", ""}});
}

// Returns the pivot's place, then the start and end turns in degrees. On a top surface the pivot
// stands at the point and turns from 90 to 0 about x. Otherwise it stands one unit to the world
// right, so a point at (2, 1, 0) gives (3, 1, 0), and y goes from 0 to -40 while z stays at 90.
CutWeapon::Swing CutWeapon::SwingGeometry(bool topSurface, const Vector3& position) {
    if (topSurface) return {position, Vector3(90.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
    return {position + Vector3::right(), Vector3(0.0f, 0.0f, 90.0f), Vector3(0.0f, -40.0f, 90.0f)};
}

void CutWeapon::Impact(const Vector3& position) {
    SlashFX(position);
    // attackSpeed is used as a delay in seconds, not as a rate: 0.25 allows at most four cuts a
    // second.
    _cooldown = attackSpeed;

    GameObject* skin = weaponSkin.get();
    GameObject* copy = skin ? platform::Object::Instantiate(skin, transform()) : nullptr;
    ResourcesManager* catalogue = resourcesManager();
    Game* controller = game();
    GameObject* fxTemplate = catalogue ? catalogue->meleHitFX.get() : nullptr;
    GameObject* effect =
        fxTemplate ? platform::Object::Instantiate(fxTemplate, controller ? controller->transform() : nullptr) : nullptr;
    // The blade swings square to its pivot (the local turn is kept as the copy moves under it).
    if (copy) copy->transform()->SetLocalRotation(Quaternion::identity());
    GameObject* pivot = WeaponSwing::MakePivot(*this, copy);
    if (effect) {
        // Placed after it gets its parent, in world space, so the parent's own position does not
        // shift the effect.
        effect->transform()->SetPosition(position + Vector3::up() * HIT_FX_HEIGHT);
        platform::Object::Destroy(effect, HIT_FX_LIFETIME);
    }
    // The surface is probed with the blade already at the point, as it has always been.
    pivot->transform()->SetPosition(position);
    WeaponSwing::Play(pivot, SwingGeometry(WeaponSwing::TopSurfaceBelow(position), position), SPEED, false);
}

void CutWeapon::SlashFX(const Vector3& positoin) {
    ResourcesManager* catalogue = resourcesManager();
    GameObject* slash = catalogue ? catalogue->slashScreen.get() : nullptr;
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    if (!slash) {
        // Static, so the missing slash is reported at most once in a run, however many cuts and
        // weapons follow.
        static bool told = false;
        if (!told && catalogue) ReportMissing(catalogue->gameObject(), "slashScreen");
        told = true;
        return;
    }
    GameObject* copy = platform::Object::Instantiate(slash, car ? car->transform() : nullptr);
    if (!copy) return;
    // With a height of 6, a point at y = 1 sends the slash from y = 7 down to y = -5, 12 units in
    // 0.175 seconds.
    copy->transform()->SetPosition(positoin + Vector3::up() * SLASH_HEIGHT);
    // The slash hangs under the car and can go with it before the move ends. The callback then
    // finds an empty reference and does nothing.
    Ref<GameObject> copyRef = copy;
    platform::Tweens::Move(copy->transform(), positoin + Vector3::down() * SLASH_HEIGHT, SLASH_DURATION).OnComplete([copyRef] {
        if (GameObject* done = copyRef.get()) platform::Object::Destroy(done);
    });
}

void CutWeapon::Vibrate() {
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    if (Mosskit::VibrationManager* vibration = kit ? kit->vibrationManager.get() : nullptr)
        vibration->MediumImpact(VIBRATION_INTERVAL);
}

}  // namespace Tavrin
