#include "platform/resources/Prefab.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"
#include "platform/scene/DeferredAssets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"

namespace platform {
namespace {

// The templates being read right now, outermost first. A template that names one of these (itself,
// or one that leads back to it) would be read forever; the chain of names says how it got there.
std::vector<std::string>& Loading() {
    static std::vector<std::string> files;
    return files;
}

class LoadingScope {
public:
    explicit LoadingScope(const std::string& file) { Loading().push_back(file); }
    ~LoadingScope() { Loading().pop_back(); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
};

std::string Chain(const std::string& last) {
    std::string chain;
    for (const std::string& f : Loading()) chain += f + " -> ";
    return chain + last;
}

}  // namespace

// A template's holder scene is named after its source, so an object of it can tell where it came from.
constexpr const char* HOLDER_PREFIX = "template ";

Prefab::~Prefab() = default;

std::string Prefab::FileOf(const GameObject* templateObject) {
    const Scene* holder = templateObject ? templateObject->scene() : nullptr;
    if (!holder || holder->isLive()) return "";
    const std::string& name = holder->name();
    return name.starts_with(HOLDER_PREFIX) ? name.substr(std::char_traits<char>::length(HOLDER_PREFIX)) : "";
}

std::vector<std::string> Prefab::LoadDeferredAssets() {
    DeferredAssets* deferred = _holder ? _holder->FindSystem<DeferredAssets>() : nullptr;
    return deferred ? deferred->LoadAll() : std::vector<std::string>{};
}

std::shared_ptr<Prefab> Prefab::FromText(const std::string& text, const std::string& source, std::string& error) {
    nlohmann::json description;
    if (!JsonText::Parse(text, source, description, error)) return nullptr;
    auto prefab = std::make_shared<Prefab>();
    prefab->_holder = std::make_unique<Scene>(HOLDER_PREFIX + source, /*live=*/false);
    prefab->_root = SceneBuilder::BuildObject(*prefab->_holder, description, nullptr, source, error);
    if (!prefab->_root) return nullptr;
    return prefab;
}

std::shared_ptr<Prefab> Prefab::LoadFile(const std::string& file, const std::string&, std::string& error) {
    const auto& loading = Loading();
    if (std::find(loading.begin(), loading.end(), file) != loading.end()) {
        error = file + ": the template contains itself (" + Chain(file) + ")";
        return nullptr;
    }
    if (loading.size() >= MAX_NESTING) {
        error = file + ": templates nested more than " + std::to_string(MAX_NESTING) + " deep (" + Chain(file) + ")";
        return nullptr;
    }
    std::string text;
    if (!Resources::ReadFile(file, text, error)) return nullptr;
    LoadingScope scope(file);
    return FromText(text, file, error);
}

}  // namespace platform
