#pragma once
// The authored record every weapon carries (identifier, unlock level, damage, rate, magazine,
// targets, deformation and camera values) and its plain operations, readable from a template
// before any weapon behaviour runs. The families (guns, cannons, blades...) derive from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QXBehaviour.h"
#include "destruction/DestructiblePartData.h"
#include "platform/render/Texture.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class IWeapon : public QXBehaviour {
    WY_COMPONENT(IWeapon, QXBehaviour)
public:
    using PartType = DestructiblePartData::Type;
    // Layers every weapon ray and probe tests: Default, Ground, HighLight, 14 and 15.
    static constexpr int32_t HIT_LAYER = 0xCC01;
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

    // Creation of an instance: the registry step, then the magazine grows by half and starts full.
    // Templates are never created, so readers of a template see the authored numbers.
    void Awake() override;
};

}  // namespace Tavrin
