#pragma once
// The authored record every weapon carries (identifier, unlock level, damage, rate, magazine,
// targets, deformation and camera values) and its plain operations, readable from a template
// before any weapon behaviour runs. The families (guns, cannons, blades...) derive from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Layers.h"
#include "core/QXBehaviour.h"
#include "destruction/DestructiblePartData.h"
#include "platform/render/Texture.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Camera;
class Collider;
struct Ray;
struct RaycastHit;
class PanGesture;
}  // namespace platform

namespace Tavrin {

class DestructibleElement;
class Game;

class IWeapon : public QXBehaviour {
    WY_COMPONENT(IWeapon, QXBehaviour)
public:
    using PartType = DestructiblePartData::Type;
    // Layers every weapon ray and probe tests: Default, Ground, HighLight, 14 and 15 (0xCC01).
    static constexpr int32_t HIT_LAYER = Layers::Bit(Layers::Default) | Layers::Bit(Layers::Ground) |
        Layers::Bit(Layers::HighLight) | Layers::Bit(14) | Layers::Bit(15);
    static constexpr float MAX_ROTATION_SPEED = 5.0f;

    static void Reflect(platform::TypeBuilder<IWeapon>& t);

    int32_t ammunition = 0;
    bool isDropWheel = false;
    int32_t unlockLevel = 0;
    float zoom = 0.0f;
    float reloadDelai = 0.0f;
    int32_t nbMaxMunition = 0;
    std::string fixID;
    float camShake = 0.05f;
    std::shared_ptr<platform::Texture> unlockSprite;
    float attackSpeed = 0.0f;
    float deformationPower = 0.0f;
    float deformationRange = 0.0f;
    bool zoneDestruction = false;
    std::vector<PartType> target{PartType::All};
    bool highLightAPart = false;
    PartType highLightTarget = PartType::None;
    int32_t damage = 0;
    float _fullyReloadedTime = 0.0f;
    platform::Ref<platform::GameObject> _weapon;  // the child "Weapon": the visible model

    // ammunition / nbMaxMunition; 1 for a weapon without a magazine.
    float GetMunitionsPercentage() const;
    void ReloadAmminitions() { ammunition = nbMaxMunition; }
    // True when `target` holds All or holds `type`.
    bool ValidTarget(PartType type) const;
    // The icon's resource name (its path's last part): the families pick their sounds by it.
    std::string unlockSpriteName() const;

    // Creation of an instance: the registry step, then the magazine grows by half and starts full,
    // the "Weapon" child is found and the weapon is put `zoom` along the camera's forward axis.
    // Templates are never created, so readers of a template see the authored numbers.
    void Awake() override;

    // Shows / hides the "Weapon" child (the model); the weapon's own steps keep running.
    void Show();
    void Hide();
    // Playing, and this is the player's held weapon.
    bool CanShoot() const;
    // Every state update of the player's pan gesture while the game is playing. Each family
    // turns it into aiming and firing; a family whose behaviour is not built yet ignores it.
    virtual void Hit(platform::PanGesture& gesture);
    // The finger lifted outside play: the platform is no longer held or steered by the finger.
    virtual void Release();
    // Steers the platform from this weapon's world yaw (when it is the held one and a car exists).
    virtual void TurnCarGun();
    // Outlines the parts this weapon is meant for, or removes the outline.
    void CheckHighLight();

    // A walker tagged "Character" falls and the camera flashes its hit marker.
    static void CharacterCheck(platform::Collider* collider, Game* game);
    static void CharacterCheck(platform::GameObject* object, Game* game);
    // A weapon's ray: the first solid collider on the layers, unless a spectator's or a walker's
    // (trigger) collider comes before it.
    static bool RayToTarget(const platform::Ray& ray, platform::RaycastHit& hit, float length, int layerMask);
    static bool RayToTarget(const platform::Vector3& origin, const platform::Vector3& direction, platform::RaycastHit& hit,
        float length, int layerMask);
    static bool RayToTargetFromScreen(const platform::Camera& camera, const platform::Vector2& screenPoint,
        platform::RaycastHit& hit, float length, int layerMask);
    // Every small-glass part within 0.3 of the point takes the damage (short form).
    static void HitSmallGlass(const platform::Vector3& hitPosition, int32_t damage);
    // The parts around a hit (not wheels, not firstElement, not already at 0) take it too.
    static void HitZone(const platform::Vector3& hitPosition, int32_t damage, float size, DestructibleElement* firstElement);
    // The panes around a hit take it, each pane once.
    static void HitGlasses(const platform::Vector3& hitPosition, int32_t damage, float size, DestructibleElement* firstElement);

    static constexpr float SMALL_GLASS_RADIUS = 0.3f;
    static constexpr float LASER_RANGE = 120.0f;
    static constexpr float LASER_MISS_LENGTH = 100.0f;

protected:
    // Shows `effect` while a boost runs and this is the held weapon, hides it otherwise.
    void ShowWhileBoosted(platform::GameObject* effect);
    // The shared aim step: Euler angles += (-dy/10, dx/10, 0), then x and y clamped to ±max.
    void MoveAim(const platform::Vector3& delta, float maxX, float maxY);
    static float ClampAngle(float angle, float max);
    // Completes the running tweens on the weapon, then a short recoil shake of its position.
    void Recoil();
    // The laser sight: an instance of the catalogue's laser under shootPoint's parent, at the
    // shoot point, turned (100, 0, 0). Null when the catalogue has no laser.
    platform::GameObject* CreateLaser(platform::Transform* shootPoint);
    // Length of the sight from the shoot point along its forward axis: distance to the struck
    // object's origin, LASER_MISS_LENGTH when nothing is in the way.
    static float LaserLength(platform::Transform* shootPoint);
    static void SetLaserLength(platform::GameObject* laser, float length);
};

}  // namespace Tavrin
