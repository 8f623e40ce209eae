#pragma once
// The boost pictures of the HUD, white for the interface to tint like its other icons: the damage
// boost's burst, the speed boost's stopwatch, the ammunition boost's infinity sign, and the
// switch-weapon button's pair of turning arrows.
#include <string>

namespace contentgen {

// Writes RESOURCES/UI/icon_boost_damage.png, icon_boost_speed.png, icon_boost_ammo.png and
// icon_switch.png. Same bytes at every run; false with the reason.
bool GenerateBoostIcons(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
