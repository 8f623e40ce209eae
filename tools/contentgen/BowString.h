#pragma once
// The bow's string: a thin cord between the limbs' tips, modelled drawn (its middle pulled back by
// the full draw) with one blend shape, "Rest", that straightens it. The bow sets the shape's
// weight from its charge: 100 at rest, 0 at full draw.
#include <string>

namespace contentgen {

// Weapons/Meshes/BowString.glb
bool GenerateBowString(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
