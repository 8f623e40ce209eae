#pragma once
// The crowd's person: a skinned humanoid (rig, body mesh with five material slots), its clips
// (idles, dances, the gestures and a fall) and, run by hand, the character template built on the
// same rig.
#include <string>

namespace contentgen {

// The rig's bone names carry this prefix and a colon: the right hand is "Rig:RightHand".
constexpr const char* RIG_PREFIX = "Rig";

// Crowd/Meshes/Person.glb and the clips under Animations/ and Crowd/Animations/.
bool GenerateHumanoid(const std::string& resourcesDir, std::string& error);
// Crowd/Person.prefab.json: the rig's bones with their bodies, colliders and joints, the animator
// and five skins under "DeformationSystem"; and Crowd/Walker.prefab.json, the same person walking
// (the rig without bodies, one capsule tagged "Character").
bool GenerateCrowdTemplate(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
