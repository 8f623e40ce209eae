// Fuzz target: template (.prefab.json), scene (.scene.json) and material (.mat.json) files, through
// the same loaders the resources folder uses. Each input is tried as all three.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/render/Material.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Prefab.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    platform::Prefab::FromText(text, "fuzz.prefab.json", error);

    nlohmann::json description;
    if (platform::JsonText::Parse(text, "fuzz.scene.json", description, error)) {
        platform::Scene scene("fuzz", /*live=*/false);
        platform::SceneBuilder::BuildScene(scene, description, "fuzz.scene.json", error);
    }

    platform::Material::LoadFile(fuzz::AsFile(data, size, "fuzz.mat.json"), "fuzz", error);
    platform::Resources::ClearCache();
    return 0;
}
