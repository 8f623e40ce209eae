#pragma once
// Builds object hierarchies from template and scene files, clones hierarchies (Instantiate) and
// dumps them, all through the component types' one field table.
//
// An object in a file:
//   { "name": "Car0", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "DestructibleCar", "enabled": true, "price": 120, "body": "Body" } ],
//     "children": [ ... ] }
// or an instance of a template: { "prefab": "Weapons/Weapon0", "name": ..., "position": ..., ... }.
// A scene file is { "roots": [ object, ... ] }.
// References are paths of names: from the template's root in a template ("." is the root), from a
// root object in a scene file ("Game/Menus/Home"), or "@Folder/Template" for another template.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/TypeInfo.h"

namespace platform {

class GameObject;
class Scene;
class Transform;

class SceneBuilder {
public:
    // Builds one object tree under `parent` (or at the scene's root). Null and `error` set (file,
    // object path, component, field and reason) when the description is wrong; nothing is left
    // behind then. In a live scene Awake / OnEnable run once the whole tree is built.
    static GameObject* BuildObject(
        Scene& scene, const nlohmann::json& description, Transform* parent, const std::string& file, std::string& error);
    // Adds every root of a scene file to `scene`, in order.
    static bool BuildScene(Scene& scene, const nlohmann::json& description, const std::string& file, std::string& error);
    static bool LoadSceneFile(Scene& scene, const std::string& path, std::string& error);

    // Deep copy of `original` under `parent` in `scene`; references between objects of the copied
    // hierarchy point at the copies, references outside stay.
    static GameObject* Clone(const GameObject* original, Scene& scene, Transform* parent);

    // The hierarchy as a file would describe it (the debug dump).
    static nlohmann::json Dump(const GameObject* root);
};

}  // namespace platform
