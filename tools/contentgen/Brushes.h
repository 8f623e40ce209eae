#pragma once
// The weapons' paint-mark brushes, drawn in code: a bullet hole and a flame scorch. The colour
// darkens towards the middle and the alpha carries the shape (the brush colour on the weapon
// template tints them). Same input, same bytes.
#include <string>

namespace contentgen {

// Writes RESOURCES/Weapons/Brushes/BulletHole.png and Scorch.png. False with the reason (naming
// the file) when a folder or file cannot be written.
bool GenerateBrushes(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
