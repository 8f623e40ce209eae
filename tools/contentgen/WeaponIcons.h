#pragma once
// The weapon picker's icons: one 128 x 128 PNG per weapon, a flat outlined silhouette on a
// transparent background, drawn from signed-distance shapes. Same input, same bytes.
#include <cstdint>
#include <string>
#include <vector>

// Writes resourcesDir/Weapons/Icons/<name>.png for every weapon icon. False and `error` set
// (naming the file) when a folder or file cannot be written.
bool GenerateWeaponIcons(const std::string& resourcesDir, std::string& error);

// The icon names GenerateWeaponIcons writes, in order.
std::vector<std::string> WeaponIconNames();

// A PNG file of `width` x `height` straight-alpha RGBA pixels, rows top to bottom, using stored
// (uncompressed) deflate blocks.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);
