#pragma once
// Meshes of the sceneries that the engine's unit primitives cannot give at the right size.
#include <string>

namespace contentgen {

// Background/Meshes/Platform.glb: the turning platform's disc, radius 3.5 m and 0.3 m thick,
// centred on its origin. The platform object keeps a unit scale, so whatever lands on it and is
// parented under it (debris, glass pieces) turns with it without being stretched.
bool GenerateSceneryMeshes(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
