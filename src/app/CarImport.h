#pragma once
// `wreckyard --import-car FILE.glb --price N [--name NAME]`: a car modelled in any tool and exported
// as one glTF scene becomes a car template in the user content folder, numbered after the cars
// already there (Mods/Vehicules/Cars/CarN), which the catalogue offers after the shipped cars.
// Node names say what each part is, by the same words the car's part discovery reads in play:
// body panels by their first word (Body, Door, Hood, Roof, Trunk, BumperFront, BumperBack,
// SidePanel, Mirror, Wing), glass by "Window_" or "_Glass_", wheels as a node named "Wheel..."
// holding a tyre ("Tire"/"Tyre") and a rim ("Metal"/"Rim"); "_Break_", "_Interior" and
// "_Tesselated_" keep their meaning in play. A file without a body or four whole wheels is refused.
// The car is stood on the ground under its middle, its front (hood or front bumper) towards +Z, and
// brought to a car's size when it was exported far too large or small.
#include <string>
#include <vector>

namespace Tavrin::App {

struct ImportRequest {
    std::string file;  // the model file
    std::string name;  // "" = the file's name
    int price = 0;
    std::string dataDir;  // the user content folder is <dataDir>/mods
};

class CarImport {
public:
    static constexpr int MIN_WHEELS = 4;
    // Prices below this would make the car's coins worth nothing.
    static constexpr int MIN_PRICE = 60;
    static constexpr int MAX_PRICE = 100000000;

    // Writes the template; `report` gets what was recognised and what not, `error` why a file
    // was refused (nothing is left written then).
    static bool Run(const ImportRequest& request, std::vector<std::string>& report, std::string& error);
};

}  // namespace Tavrin::App
