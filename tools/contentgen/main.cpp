// Writes the generated content (meshes, pictures, sounds, the promotion clip) into a resources folder:
//   contentgen OUTPUT_DIR
// and, run by hand, the authored car templates and materials that go with the generated meshes:
//   contentgen --templates RESOURCES_DIR        (e.g. the repository's resources/)
//   contentgen --crowd-template RESOURCES_DIR   (the character template's starting point)
// Deterministic: the same sources always give byte-identical files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "BoostIcons.h"
#include "BowString.h"
#include "Brushes.h"
#include "Cars.h"
#include "Humanoid.h"
#include "Pictures.h"
#include "PromoClip.h"
#include "SceneryMeshes.h"
#include "Sounds.h"
#include "WeaponIcons.h"

int main(int argc, char** argv) {
    bool templates = argc == 3 && std::strcmp(argv[1], "--templates") == 0;
    bool crowd = argc == 3 && std::strcmp(argv[1], "--crowd-template") == 0;
    if (argc != 2 && !templates && !crowd) {
        std::fprintf(stderr,
            "usage: contentgen OUTPUT_DIR\n       contentgen --templates RESOURCES_DIR\n"
            "       contentgen --crowd-template RESOURCES_DIR\n");
        return 2;
    }
    const char* dir = argv[argc - 1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "contentgen: cannot create %s: %s\n", dir, ec.message().c_str());
        return 1;
    }
    std::string error;
    bool ok = crowd ? contentgen::GenerateCrowdTemplate(dir, error)
        : templates ? contentgen::GenerateCarTemplates(dir, error)
                    : contentgen::GenerateCarMeshes(dir, error) && GenerateWeaponIcons(dir, error) &&
            contentgen::GenerateSounds(dir, error) && contentgen::GeneratePictures(dir, error) &&
            contentgen::GenerateBoostIcons(dir, error) && contentgen::GenerateBrushes(dir, error) &&
            contentgen::GenerateSceneryMeshes(dir, error) && contentgen::GeneratePromoClip(dir, error) &&
            contentgen::GenerateHumanoid(dir, error) && contentgen::GenerateBowString(dir, error);
    if (!ok) {
        std::fprintf(stderr, "contentgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
