/*
 * Supplies the steps that weapons share: limited aiming, rays that also find people with trigger
 * colliders, damage around a hit point, recoil and the laser sight. Awake enlarges and fills the
 * magazine, so a derived class must run it before using ammunition. Spending rounds and timing
 * shots are left to the derived weapon. Map, player and camera are looked up when needed, and
 * where one is absent the step is skipped or falls back to a default.
 */
#include "weapons/IWeapon.h"

#include <algorithm>
#include <cmath>

#include "core/Cam.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "crowd/Character.h"
#include "crowd/CrowdMember.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructibleElement.h"
#include "destruction/DestructibleGlass.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {

WY_REGISTER(IWeapon)

void IWeapon::Reflect(platform::TypeBuilder<IWeapon>& t) {
    // ammunition is not listed because Awake fills it from nbMaxMunition.
    t.Field("isDropWheel", &IWeapon::isDropWheel)
        .Field("unlockLevel", &IWeapon::unlockLevel)
        .Field("zoom", &IWeapon::zoom)
        .Field("reloadDelai", &IWeapon::reloadDelai)
        .Field("nbMaxMunition", &IWeapon::nbMaxMunition)
        .Field("fixID", &IWeapon::fixID)
        .Field("camShake", &IWeapon::camShake)
        .Field("unlockSprite", &IWeapon::unlockSprite)
        .Field("attackSpeed", &IWeapon::attackSpeed)
        .Field("deformationPower", &IWeapon::deformationPower)
        .Field("deformationRange", &IWeapon::deformationRange)
        .Field("zoneDestruction", &IWeapon::zoneDestruction)
        .Field("target", &IWeapon::target)
        .Field("highLightAPart", &IWeapon::highLightAPart)
        .Field("highLightTarget", &IWeapon::highLightTarget)
        .Field("damage", &IWeapon::damage)
        .Field("_fullyReloadedTime", &IWeapon::_fullyReloadedTime)
        .Field("_weapon", &IWeapon::_weapon);
}

// Despite the name this is a ratio, not a number out of 100: 5 of 10 rounds give 0.5. A weapon
// with no magazine size counts as full, which also avoids dividing by zero.
float IWeapon::GetMunitionsPercentage() const {
    if (nbMaxMunition == 0) return 1.0f;
    return static_cast<float>(ammunition) / static_cast<float>(nbMaxMunition);
}

bool IWeapon::ValidTarget(PartType type) const {
    return std::any_of(target.begin(), target.end(), [type](PartType t) { return t == PartType::All || t == type; });
}

// Keeps what follows the last slash: "ui/guns/pistol" gives "pistol", a path without a slash is
// returned whole, and no sprite gives an empty name.
std::string IWeapon::unlockSpriteName() const {
    if (!unlockSprite) return "";
    const std::string& path = unlockSprite->resourcePath;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void IWeapon::Awake() {
    QXBehaviour::Awake();
    // The magazine grows by half, rounded down: 7 becomes 10. ammunition must be set after this,
    // and a second call would enlarge the magazine again.
    nbMaxMunition = static_cast<int32_t>(std::floor(static_cast<double>(nbMaxMunition) * 1.5));
    if (!_weapon) {
        if (platform::Transform* model = transform()->Find("Weapon"))
            _weapon = model->gameObject();
        else
            ReportMissing(gameObject(), "Weapon");
    }
    ammunition = nbMaxMunition;
    // Every weapon sits `zoom` along the camera's view axis, where the camera will stand for it.
    platform::Vector3 forward = platform::Vector3::forward();
    if (Cam* camera = cam())
        forward = camera->qxCamera ? camera->qxCamera->transform()->forward() : camera->transform()->forward();
    transform()->SetPosition(transform()->position() + forward * zoom);
}

void IWeapon::Hit(platform::PanGesture&) {}

void IWeapon::Show() {
    if (_weapon) _weapon->SetActive(true);
}

void IWeapon::Hide() {
    if (_weapon) _weapon->SetActive(false);
}

// Compares the object itself, so another weapon of the same kind does not pass; ShowWhileBoosted
// goes by fixID instead.
bool IWeapon::CanShoot() const {
    Game* controller = game();
    Player* holder = player();
    return controller && holder && controller->state.get() == Game::States::Playing && holder->weapon.get() == this;
}

void IWeapon::Release() {
    Map* level = map();
    if (DestructibleCar* car = level ? level->car.get() : nullptr) car->rotate = false;
}

void IWeapon::TurnCarGun() {
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    Player* holder = player();
    if (!car || !holder || holder->weapon.get() != this) return;
    float yaw = transform()->eulerAngles().y;
    // Brings the yaw into -180 to 180, so that 350 counts as a small turn to the other side: it
    // gives -10 here and -3 on the next line, before the limit.
    float s = yaw > 180.0f ? yaw - 360.0f : yaw;
    float c = platform::Mathf::Clamp(s * 0.3f, -MAX_ROTATION_SPEED, MAX_ROTATION_SPEED);
    // The absolute value keeps t between 0.5 and 1, which eases the turn: near zero only about a
    // quarter of c gets through, at the limit all of it. The sign of c survives because t is
    // squared separately.
    float t = platform::Mathf::InverseLerp(-MAX_ROTATION_SPEED, MAX_ROTATION_SPEED, std::fabs(c));
    car->rotateDirection = c * t * t;
}

void IWeapon::CheckHighLight() {
    Map* level = map();
    DestructibleCar* car = level ? level->car.get() : nullptr;
    if (!car) return;
    if (!highLightAPart) {
        car->RemoveHighLight();
        return;
    }
    const PartType wanted = highLightTarget;
    // Glass as the wanted type stands for every kind of pane; other types must match exactly.
    car->HighLight([wanted](PartType type) {
        return type == wanted || (wanted == PartType::Glass && DestructiblePartData::IsAGlass(type));
    });
}

void IWeapon::CharacterCheck(platform::Collider* collider, Game* controller) {
    if (collider) CharacterCheck(collider->gameObject(), controller);
}

// The marker shows for each object tagged "Character", even one without the component that falls.
void IWeapon::CharacterCheck(platform::GameObject* object, Game* controller) {
    (void)controller;
    if (!object || !object->CompareTag("Character")) return;
    if (Character* walker = object->GetComponent<Character>()) walker->Fall();
    if (Cam* camera = CAM.get()) camera->HitMarker();
}

// Casts twice: the first ray finds what stops the shot, the second gathers what it passes on the
// way. With a solid hit at 8 the second search ends at 8, so a walker at 5 replaces the hit and
// one at 10 is shielded. hit is meaningful only when this returns true.
bool IWeapon::RayToTarget(const platform::Ray& ray, platform::RaycastHit& hit, float length, int layerMask) {
    const bool solid = platform::Physics::Raycast(ray, hit, length, layerMask);
    // Spectators and walkers have trigger colliders (nothing bumps into them), yet a shot sees them.
    const float reach = solid ? hit.distance : length;
    const platform::RaycastHit* nearest = nullptr;
    std::vector<platform::RaycastHit> passed =
        platform::Physics::RaycastAll(ray, reach, layerMask, platform::QueryTriggers::Collide);
    for (const platform::RaycastHit& h : passed) {
        if (!h.collider || !h.collider->isTrigger) continue;
        platform::GameObject* touched = h.collider->gameObject();
        if (!Spectator::Under(touched) && !touched->CompareTag("Character")) continue;
        if (!nearest || h.distance < nearest->distance) nearest = &h;
    }
    if (nearest) hit = *nearest;
    return solid || nearest;
}

bool IWeapon::RayToTarget(
    const platform::Vector3& origin, const platform::Vector3& direction, platform::RaycastHit& hit, float length, int layerMask) {
    return RayToTarget(platform::Ray(origin, direction), hit, length, layerMask);
}

bool IWeapon::RayToTargetFromScreen(const platform::Camera& camera, const platform::Vector2& screenPoint,
    platform::RaycastHit& hit, float length, int layerMask) {
    return RayToTarget(camera.ScreenPointToRay(screenPoint), hit, length, layerMask);
}

void IWeapon::HitSmallGlass(const platform::Vector3& hitPosition, int32_t damage) {
    for (platform::Collider* collider : platform::Physics::OverlapSphere(hitPosition, SMALL_GLASS_RADIUS)) {
        if (!collider) continue;
        DestructibleGlass* glass = collider->GetComponent<DestructibleGlass>();
        if (glass && glass->GetElementType() == PartType::SmallGlass) glass->ImpactPoint(damage);
    }
}

// Gives nearby elements the full damage whatever their distance within size. firstElement, wheels
// and parts with no hit points left are passed over.
void IWeapon::HitZone(const platform::Vector3& hitPosition, int32_t damage, float size, DestructibleElement* firstElement) {
    // Colliders are gathered first: a hit may destroy or move what the query returned.
    std::vector<platform::Ref<platform::Collider>> found;
    for (platform::Collider* c : platform::Physics::OverlapSphere(hitPosition, size)) found.emplace_back(c);
    for (const auto& ref : found) {
        platform::Collider* collider = ref.get();
        if (!collider) continue;
        DestructibleElement* element = collider->GetComponent<DestructibleElement>();
        if (!element || element == firstElement || element->GetRemainingHp() <= 0) continue;
        if (element->GetElementType() == PartType::Wheel) continue;
        // The hit is placed at the collider's nearest point, and the direction passed on runs from
        // there back to the centre.
        platform::Vector3 impact = platform::Physics::ClosestPoint(hitPosition, collider);
        element->ImpactPoint(damage, impact, hitPosition - impact, false);
    }
}

void IWeapon::HitGlasses(const platform::Vector3& hitPosition, int32_t damage, float size, DestructibleElement* firstElement) {
    std::vector<platform::Ref<platform::Collider>> found;
    for (platform::Collider* c : platform::Physics::OverlapSphere(hitPosition, size)) found.emplace_back(c);
    // A pane is looked up through its colliders' parents and may own several of them, so it is
    // remembered at the first one and damaged at most once per call.
    std::vector<DestructibleGlass*> handled;
    for (const auto& ref : found) {
        platform::Collider* collider = ref.get();
        if (!collider) continue;
        DestructibleGlass* pane = collider->GetComponentInParent<DestructibleGlass>();
        if (!pane || std::find(handled.begin(), handled.end(), pane) != handled.end()) continue;
        handled.push_back(pane);
        if (pane == firstElement || pane->GetRemainingHp() <= 0) continue;
        platform::Vector3 impact = platform::Physics::ClosestPoint(hitPosition, collider);
        pane->ImpactPoint(damage, impact, hitPosition - impact, false);
    }
}

// Angles run from 0 to 360, so the allowed range is two arcs: with max 25, 0 to 25 and 335 to 360.
// 340 stays, 30 becomes 25 and 330 becomes 335, the nearer limit each time.
float IWeapon::ClampAngle(float angle, float max) {
    float a = platform::Mathf::Repeat(angle, 360.0f);
    if (a > max && a < 360.0f - max) a = platform::Mathf::DeltaAngle(a, 0.0f) > 0.0f ? 360.0f - max : max;
    return a;
}

void IWeapon::MoveAim(const platform::Vector3& delta, float maxX, float maxY) {
    // A tenth of the movement becomes degrees: a drag of 50 turns the weapon by 5.
    platform::Vector3 euler = transform()->localEulerAngles() + delta / 10.0f;
    euler.x = ClampAngle(euler.x, maxX);
    euler.y = ClampAngle(euler.y, maxY);
    transform()->SetLocalEulerAngles(euler);
}

void IWeapon::Recoil() {
    // Earlier tweens on this transform are ended first, so that quick shots do not run several
    // shakes over one another.
    platform::TweenManager::Kill(transform(), true);
    platform::Tweens::ShakePosition(transform(), 0.15f, 0.025f, 1, 90.0f, false, true);
}

platform::GameObject* IWeapon::CreateLaser(platform::Transform* shootPoint) {
    ResourcesManager* catalogue = resourcesManager();
    platform::GameObject* laserTemplate = catalogue ? catalogue->pfLaser.get() : nullptr;
    if (catalogue && !laserTemplate) platform::MissingReference::Report(*catalogue, "pfLaser", "weapons aim without a laser");
    if (!shootPoint || !laserTemplate) return nullptr;
    // Shares the muzzle's parent, so the muzzle's local rotation can be used directly below.
    platform::GameObject* laser = platform::Object::Instantiate(laserTemplate, shootPoint->parent());
    if (!laser) return nullptr;
    laser->transform()->SetPosition(shootPoint->position());
    // The beam runs along the sight's local up axis; turned a quarter about x from the muzzle's
    // own turn, it lies exactly along the shot.
    laser->transform()->SetLocalRotation(shootPoint->localRotation() * platform::Quaternion::Euler(90.0f, 0.0f, 0.0f));
    return laser;
}

// Measures to the struck object's pivot, as Gun::Shoot does, and not to the point the ray met.
// Unlike RayToTarget, it makes no separate search for spectators.
float IWeapon::LaserLength(platform::Transform* shootPoint) {
    if (!shootPoint) return LASER_MISS_LENGTH;
    platform::RaycastHit hit;
    if (!platform::Physics::Raycast(shootPoint->position(), shootPoint->forward(), hit, LASER_RANGE, HIT_LAYER))
        return LASER_MISS_LENGTH;
    platform::Transform* struck = hit.collider ? hit.collider->transform() : hit.transform;
    return struck ? platform::Vector3::Distance(shootPoint->position(), struck->position()) : LASER_MISS_LENGTH;
}

void IWeapon::SetLaserLength(platform::GameObject* laser, float length) {
    if (!laser) return;
    platform::Vector3 scale = laser->transform()->localScale();
    // Only y changes because the beam runs along local up; its thickness stays.
    scale.y = length;
    laser->transform()->SetLocalScale(scale);
}

void IWeapon::ShowWhileBoosted(platform::GameObject* effect) {
    if (!effect) return;
    Player* holder = player();
    IWeapon* held = holder ? holder->weapon.get() : nullptr;
    // The match is by fixID, so any instance sharing the held weapon's id shows its effect too.
    const bool show = holder && holder->isBoost && held && held->fixID == fixID;
    if (effect->activeSelf() != show) effect->SetActive(show);
}

}  // namespace Tavrin
