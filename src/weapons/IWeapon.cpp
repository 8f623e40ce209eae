#include "weapons/IWeapon.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(IWeapon)

void IWeapon::Reflect(platform::TypeBuilder<IWeapon>& t) {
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

float IWeapon::GetMunitionsPercentage() const {
    if (nbMaxMunition == 0) return 1.0f;
    return static_cast<float>(ammunition) / static_cast<float>(nbMaxMunition);
}

bool IWeapon::ValidTarget(PartType type) const {
    return std::any_of(target.begin(), target.end(), [type](PartType t) { return t == PartType::All || t == type; });
}

std::string IWeapon::unlockSpriteName() const {
    if (!unlockSprite) return "";
    const std::string& path = unlockSprite->resourcePath;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void IWeapon::Awake() {
    QXBehaviour::Awake();
    nbMaxMunition = static_cast<int32_t>(std::floor(static_cast<double>(nbMaxMunition) * 1.5));
    ammunition = nbMaxMunition;
    if (!_weapon)
        if (platform::Transform* model = transform()->Find("Weapon")) _weapon = model->gameObject();
}

}  // namespace Tavrin
