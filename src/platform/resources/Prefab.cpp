#include "platform/resources/Prefab.h"

#include <nlohmann/json.hpp>

#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"

namespace platform {

Prefab::~Prefab() = default;

std::shared_ptr<Prefab> Prefab::FromText(const std::string& text, const std::string& source, std::string& error) {
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = source + ": not valid JSON (" + e.what() + ")";
        return nullptr;
    }
    auto prefab = std::make_shared<Prefab>();
    prefab->_holder = std::make_unique<Scene>("template " + source, /*live=*/false);
    prefab->_root = SceneBuilder::BuildObject(*prefab->_holder, description, nullptr, source, error);
    if (!prefab->_root) return nullptr;
    return prefab;
}

std::shared_ptr<Prefab> Prefab::LoadFile(const std::string& file, const std::string&, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(file, text, error)) return nullptr;
    return FromText(text, file, error);
}

}  // namespace platform
