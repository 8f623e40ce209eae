#pragma once
// The folder of content a player adds beside the progress (<data-dir>/mods), seen by the game as
// resource paths under "Mods/" (Resources::Mount), laid out like the shipped folder: templates in
// numbered series (Mods/Vehicules/Cars/Car0, ...) and each import's meshes, materials and pictures
// in a folder of its own. Names that come from a model file or the command line become file names
// here only through SafeName, and every file is written only where Inside says it may be: an
// import can neither climb out of the folder nor touch what ships.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ContentCheck.h"

namespace Tavrin::App {

class ModelTemplate;

class ModFolder {
public:
    // What an import replaces, moved aside until the new files pass (then dropped), or put back.
    class Backup {
    public:
        explicit Backup(std::vector<std::filesystem::path> paths);
        void Restore();
        void Drop();

    private:
        std::vector<std::filesystem::path> _moved;
    };

    static constexpr size_t MAX_NAME = 48;

    // Mounts <dataDir>/mods as "Mods" for the resources; false with the reason when the folder
    // would lie inside the shipped resources.
    static bool Use(const std::string& dataDir, std::string& error);
    static std::filesystem::path Root(const std::string& dataDir);

    // A name from outside as one file name: ASCII letters, digits, '_' and '-' kept, every other
    // character '_', at most MAX_NAME characters; `fallback` when nothing is left.
    static std::string SafeName(const std::string& name, const std::string& fallback);
    // True when `file` (existing or not, links followed) lies inside `folder`.
    static bool Inside(const std::filesystem::path& file, const std::filesystem::path& folder);
    // The number of the template of the series `stem` (a resource path under Mods/) whose root is
    // named `name`, else the first number no template of the series has.
    static int NumberFor(const std::string& stem, const std::string& name, bool& replacing);
    // Writes the template, then loads it through the resources and checks it as shipped content of
    // its kind is checked; on any problem every file written goes and `previous` comes back.
    static bool Save(const nlohmann::json& root, const std::filesystem::path& file, const std::string& resourcePath,
        ModelTemplate& writer, ContentCheck::Kind kind, Backup& previous, std::string& error);
};

}  // namespace Tavrin::App
