#pragma once
// Asset fields a template keeps as paths. An asset type that declares itself loaded when needed
// (meshes: a catalogue of cars names hundreds of them, a level shows one or two cars) is not loaded
// with the template that names it: the loader checks that the file is there and keeps the path,
// and each copy made into a live scene loads it then, through the resources cache. A copy into
// another inert scene (a template inside a template) keeps the path as well. Lives in the inert
// scene as one of its systems; the template loader fills it and the cloner reads it.
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Ref.h"
#include "platform/scene/SceneSystem.h"

namespace platform {

class Component;
struct FieldInfo;

class DeferredAssets final : public SceneSystem {
public:
    explicit DeferredAssets(Scene&) {}

    // `value` is the path as the file gives it; `where` names the file, object and component.
    void Defer(Component& component, const FieldInfo& field, const nlohmann::json& value, const std::string& where);
    // Gives `copy` what `source` left for later: loaded now when the copy is in a live scene, kept
    // as paths when it is in an inert one. A path that cannot be loaded leaves the field empty and
    // is logged once (file, object, component, field and reason), however many copies are made.
    void CarryTo(const Component& source, Component& copy);
    // Loads every field left for later into the template itself (what the content check does: it
    // wants every file read); one message per field that fails. Nothing is left for later then.
    std::vector<std::string> LoadAll();

    // The path a component's field was left with, or null when the field holds what it holds.
    const nlohmann::json* PathOf(const Component& component, const FieldInfo& field) const;
    // For a reader that found a field empty: when the field belongs to a template and holds only
    // its path, logs so once (the reader should have instantiated the template, or loaded its
    // assets first), naming the file, object, component, field and path.
    static void ReportReadBeforeLoad(const Component& component, const std::string& fieldName);
    size_t count() const;

    // The system of the scene `component` belongs to, or null when it has none (a live scene).
    static DeferredAssets* Of(const Component& component);

private:
    struct Entry {
        const FieldInfo* field;
        nlohmann::json value;
        std::string where;
        bool failed = false;  // reported once; later copies do not read the file again
        bool readEarly = false;
    };
    struct Record {
        Ref<Component> owner;
        std::vector<Entry> entries;
    };
    Record* Find(const Component& component);
    const Record* Find(const Component& component) const;
    static bool Load(Entry& entry, Component& into, std::string& error);

    std::vector<Record> _records;  // in the order the loader met them, so messages come in file order
    std::unordered_map<const Component*, size_t> _index;
};

}  // namespace platform
