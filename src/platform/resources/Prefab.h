#pragma once
// A template loaded from a `.prefab.json` file: a hierarchy of objects kept in an inert scene
// (no lifecycle ever runs there). Instantiate copies it into the live scene.
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/Asset.h"

namespace platform {

class GameObject;
class Scene;

class Prefab : public Asset {
public:
    // Templates within templates within ... this many, at most.
    static constexpr size_t MAX_NESTING = 32;

    static std::vector<std::string> Extensions() { return {".prefab.json"}; }
    // A template that contains itself, directly or through others, is refused naming the chain.
    static std::shared_ptr<Prefab> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // Builds a template from JSON text (tests and tools); `source` names it in messages.
    static std::shared_ptr<Prefab> FromText(const std::string& text, const std::string& source, std::string& error);
    ~Prefab() override;

    GameObject* root() const { return _root; }
    // Loads into the template itself every asset it keeps only as a path (DeferredAssets), for a
    // reader that wants them all read (the content check); one message per field that fails.
    // Copies made afterwards share what the template then holds.
    std::vector<std::string> LoadDeferredAssets();
    // The file a template object was loaded from (any object of its hierarchy), or "" when the
    // object is not part of a loaded template (a live object, one made in code).
    static std::string FileOf(const GameObject* templateObject);

private:
    std::unique_ptr<Scene> _holder;
    GameObject* _root = nullptr;
};

}  // namespace platform
