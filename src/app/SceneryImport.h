#pragma once
// `wreckyard --import-scenery FILE.glb [--name NAME]`: a scenery modelled as one glTF scene becomes a
// scenery template in the user content folder (Mods/Background/BackgroundN), played after the
// shipped ones. By name: "Ground" (walked and landed on: tagged and layered as ground, with a
// collider), "platform" (the turning stand the car is placed on; it gets a convex collider),
// "Characters" (a group whose children mark the spectators' places, 10 or more) and, optionally,
// "Fence" (kept only once spectators come). The scenery is moved so that the platform's top is at
// the origin, where the game stands the car; a file without a light gets the shipped sceneries' sun.
#include <string>
#include <vector>

#include "app/CarImport.h"

namespace Tavrin::App {

class SceneryImport {
public:
    static bool Run(const ImportRequest& request, std::vector<std::string>& report, std::string& error);
};

}  // namespace Tavrin::App
