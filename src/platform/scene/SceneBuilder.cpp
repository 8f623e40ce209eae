/*
 * Turns json descriptions into object hierarchies, copies existing hierarchies and writes
 * hierarchies back out as json. A build takes two passes in one Builder: Build creates objects and
 * components recursively and notes each component's description, then ReadFields fills the fields,
 * when every object a reference may name exists. Cloning has the same shape: CloneTree makes the
 * copies and a source-to-copy map, then the fields are copied through that map. Both work with the
 * scene's lifecycle suspended and call ActivateHierarchy after resuming. A failed build keeps its
 * first error, destroys what it created and only then resumes.
 */
#include "platform/scene/SceneBuilder.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/debug/Log.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/DeferredAssets.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace platform {
using nlohmann::json;

namespace {

// The keys an object description may hold. Build rejects any other key, so a key newly read there
// must be added here too.
const std::set<std::string> OBJECT_KEYS = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "prefab"};

// Walks up from the object and puts each ancestor's name in front, stopping once top's name is
// included. For "Wheel" under "Body" under top "Car" the result is "Car/Body/Wheel"; for top
// itself it is just "Car".
std::string PathOf(const GameObject* o, const GameObject* top) {
    std::string path = o->name;
    for (const Transform* t = o->transform()->parent(); t && o != top; t = t->parent()) {
        path = t->gameObject()->name + "/" + path;
        if (t->gameObject() == top) break;
    }
    return path;
}

// A component whose fields still have to be read. The description points into the caller's json,
// which must therefore stay alive and unchanged until ReadFields has finished.
struct PendingFields {
    Component* component;
    const json* description;
    std::string where;  // "object \"A/B\": component X"
};

// Holds the state of one build: the objects made so far, the fields still to read and the first
// error. Build comes first, then ReadFields; Undo is for when either fails.
class Builder {
public:
    Builder(Scene& scene, std::string file) : _scene(scene), _file(std::move(file)) {}

    // Pass 1: objects and components. Pass 2 (fields) waits until every object exists.
    GameObject* Build(const json& d, Transform* parent, const std::string& parentPath) {
        if (!d.is_object())
            return Fail(parentPath.empty() ? "the root" : "a child of \"" + parentPath + "\"", "expected an object");
        // The name's type is checked before it is read: reading a number as a string throws.
        if (d.contains("name") && !d["name"].is_string())
            return Fail(parentPath.empty() ? "the root" : "a child of \"" + parentPath + "\"",
                "\"name\" must be a string, not " + JsonText::Describe(d["name"]));
        std::string objectName = d.value("name", std::string());
        std::string path = parentPath.empty() ? objectName : parentPath + "/" + objectName;
        std::string where = "object \"" + path + "\"";
        // Unknown keys are refused before anything is created, so a misspelt key is reported
        // instead of being silently ignored.
        for (auto it = d.begin(); it != d.end(); ++it)
            if (!OBJECT_KEYS.count(it.key())) return Fail(where, "unknown key \"" + it.key() + "\"");

        GameObject* o = nullptr;
        if (d.contains("prefab")) {
            if (!d["prefab"].is_string()) return Fail(where, "\"prefab\" must be a resource path");
            std::string why;
            auto prefab = Resources::Load<Prefab>(d["prefab"].get<std::string>(), &why);
            if (!prefab) return Fail(where, "template \"" + d["prefab"].get<std::string>() + "\": " + why);
            Resources::Pin(prefab);
            // The clone suspends and resumes the lifecycle itself. Because suspension is a
            // counter, the count goes from 1 to 2 and back to 1 here, and the outer build stays
            // suspended.
            o = SceneBuilder::Clone(prefab->root(), _scene, parent);
            if (!o) return Fail(where, "template could not be copied");
            // The template root's own name is kept unless the instance gives one.
            o->name = d.contains("name") ? objectName : prefab->root()->name;
        } else {
            if (!d.contains("name")) return Fail(where, "every object needs a \"name\"");
            o = _scene.CreateGameObject(objectName, parent);
        }
        // Recorded as soon as it exists, so that a failure in any later step can be undone. From
        // here on a template instance and a plain object are treated alike: tag, layer and
        // transform values replace those of the copy, while components and children are added to
        // what it already has.
        _created.push_back(o);

        if (d.contains("tag")) {
            if (!d["tag"].is_string()) return Fail(where, "\"tag\" must be a string");
            o->tag = d["tag"].get<std::string>();
        }
        if (d.contains("layer")) {
            // Read wide: a huge layer must not wrap into the range.
            const json& layer = d["layer"];
            // The unsigned test comes first because a value above the int64_t range would change
            // when converted. Read straight into a 32-bit int, 4294967297 would typically turn
            // into layer 1; here it is refused.
            if (!layer.is_number_integer() || (layer.is_number_unsigned() && layer.get<uint64_t>() > 31) ||
                layer.get<int64_t>() < 0 || layer.get<int64_t>() > 31)
                return Fail(where, "\"layer\" must be an integer from 0 to 31, not " + JsonText::Describe(layer));
            o->layer = static_cast<int>(layer.get<int64_t>());
        }
        // Vectors and quaternions name no other objects, so this context carries no resolver. That
        // lets the transform be set in the first pass.
        FieldReadContext noRefs{_file, {}};
        std::string e;
        if (d.contains("position")) {
            Vector3 v;
            if (!FieldTraits<Vector3>::Read(d["position"], v, noRefs, e)) return Fail(where, "\"position\": " + e);
            o->transform()->SetLocalPosition(v);
        }
        if (d.contains("rotation")) {
            Quaternion q;
            if (!FieldTraits<Quaternion>::Read(d["rotation"], q, noRefs, e)) return Fail(where, "\"rotation\": " + e);
            o->transform()->SetLocalRotation(q);
        }
        if (d.contains("scale")) {
            Vector3 v;
            if (!FieldTraits<Vector3>::Read(d["scale"], v, noRefs, e)) return Fail(where, "\"scale\": " + e);
            o->transform()->SetLocalScale(v);
        }
        if (d.contains("components")) {
            if (!d["components"].is_array()) return Fail(where, "\"components\" must be a list");
            for (const json& c : d["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Fail(where, "each component needs a \"type\"");
                std::string typeName = c["type"].get<std::string>();
                const TypeInfo* type = TypeRegistry::Get().Find(typeName);
                std::string cwhere = where + ": component " + typeName;
                if (!type) return Fail(cwhere, "unknown component type");
                // A Transform is refused because CreateGameObject already gives the object one,
                // which is set through "position", "rotation" and "scale".
                if (!type->CanCreate() || type->IsA(Transform::StaticType()))
                    return Fail(cwhere, "this type cannot be added from a file");
                Component* component = o->AddComponent(*type);
                if (!component) return Fail(cwhere, "could not be created");
                if (c.contains("enabled")) {
                    auto* b = dynamic_cast<Behaviour*>(component);
                    // The key is an error on a component that is not a Behaviour, even when its
                    // value is a valid boolean.
                    if (!b || !c["enabled"].is_boolean()) return Fail(cwhere, "\"enabled\" must be true or false on a behaviour");
                    b->SetEnabled(c["enabled"].get<bool>());
                }
                // Fields wait for the second pass, since a reference may name an object that comes
                // later in the file.
                _pending.push_back(PendingFields{component, &c, cwhere});
            }
        }
        if (d.contains("children")) {
            if (!d["children"].is_array()) return Fail(where, "\"children\" must be a list");
            // A failed child has already recorded its error with its own path, so the null is just
            // passed up.
            for (const json& child : d["children"])
                if (!Build(child, o->transform(), path)) return nullptr;
        }
        // Last, so that children are built under an object that is still active.
        if (d.contains("active")) {
            if (!d["active"].is_boolean()) return Fail(where, "\"active\" must be true or false");
            o->SetActive(d["active"].get<bool>());
        }
        return o;
    }

    // Second pass: fills each noted component from its description. A field the description leaves
    // out is not touched, and an unknown one fails the build. The json library keeps object keys
    // sorted, so fields are read in key order, not in the order they were written.
    bool ReadFields(const std::function<GameObject*(const std::string&, std::string&)>& resolve) {
        FieldReadContext ctx{_file, resolve};
        for (const PendingFields& p : _pending) {
            const TypeInfo& type = p.component->GetType();
            for (auto it = p.description->begin(); it != p.description->end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled") continue;
                const FieldInfo* field = type.FindField(it.key());
                // Fail returns a null GameObject*, so comparing it with nullptr gives the false
                // this method has to return.
                if (!field) return Fail(p.where, "unknown field \"" + it.key() + "\"") != nullptr;
                std::string e;
                // A deferred field is not read here, but its locate check must pass, so a value it
                // rejects fails the build like any other bad field. Only then is the value handed
                // to DeferredAssets.
                if (Defers(*field, it.value())) {
                    if (!field->locate(it.value(), e))
                        return Fail(p.where, "field \"" + it.key() + "\" (" + field->typeName() + "): " + e) != nullptr;
                    _scene.GetSystem<DeferredAssets>().Defer(*p.component, *field, it.value(), _file + ": " + p.where);
                    continue;
                }
                if (!field->read(*p.component, it.value(), ctx, e))
                    return Fail(p.where, "field \"" + it.key() + "\" (" + field->typeName() + "): " + e) != nullptr;
            }
        }
        return true;
    }

    // Goes through the created objects backwards. Build records a parent before its children, so
    // children are destroyed first; objects already destroyed are skipped.
    void Undo() {
        for (auto it = _created.rbegin(); it != _created.rend(); ++it)
            if (!(*it)->IsDestroyed()) Object::DestroyImmediate(*it);
    }

    const std::string& error() const { return _error; }

private:
    // A template (an inert scene) keeps the path of an asset loaded when needed; a live scene
    // loads it now, as everything else.
    bool Defers(const FieldInfo& field, const json& value) const { return field.locate && !_scene.isLive() && !value.is_null(); }

    // Keeps only the first error, which is the most precise one, and returns null so that callers
    // can fail in one statement.
    GameObject* Fail(const std::string& where, const std::string& what) {
        if (_error.empty()) _error = _file + ": " + (where.empty() ? "" : where + ": ") + what;
        return nullptr;
    }

    Scene& _scene;
    std::string _file;
    std::string _error;
    std::vector<GameObject*> _created;
    std::vector<PendingFields> _pending;
};

// Drops the leading "@" and returns the template's own root, not a copy: "@Weapons/Weapon0" loads
// "Weapons/Weapon0".
GameObject* ResolveTemplate(const std::string& reference, std::string& error) {
    std::string path = reference.substr(1);
    std::string why;
    auto prefab = Resources::Load<Prefab>(path, &why);
    if (!prefab) {
        error = "template \"" + path + "\": " + why;
        return nullptr;
    }
    Resources::Pin(prefab);
    return prefab->root();
}

// The path is what gets searched below root, while the reference is the full text from the file
// and serves only for the error message.
GameObject* FindUnder(GameObject* root, const std::string& path, const std::string& reference, std::string& error) {
    Transform* t = root->transform()->Find(path);
    if (!t) {
        error = "no object at \"" + reference + "\"";
        return nullptr;
    }
    return t->gameObject();
}

}  // namespace

GameObject* SceneBuilder::BuildObject(
    Scene& scene, const json& description, Transform* parent, const std::string& file, std::string& error) {
    Builder builder(scene, file);
    scene.SuspendLifecycle();
    GameObject* root = builder.Build(description, parent, "");
    // The short circuit matters: after a failed first pass some noted components may belong to an
    // incomplete tree, so their fields are not read.
    bool ok = root && builder.ReadFields([root](const std::string& ref, std::string& e) -> GameObject* {
        if (ref == ".") return root;
        if (!ref.empty() && ref[0] == '@') return ResolveTemplate(ref, e);
        return FindUnder(root, ref, ref, e);
    });
    if (!ok) {
        error = builder.error();
        // Undone while still suspended, so the half-built objects are removed before the lifecycle
        // resumes.
        builder.Undo();
        scene.ResumeLifecycle();
        return nullptr;
    }
    scene.ResumeLifecycle();
    scene.ActivateHierarchy(root);
    return root;
}

bool SceneBuilder::BuildScene(Scene& scene, const json& description, const std::string& file, std::string& error) {
    if (!description.is_object() || !description.contains("roots") || !description["roots"].is_array()) {
        error = file + ": a scene file is an object with a \"roots\" list";
        return false;
    }
    Builder builder(scene, file);
    scene.SuspendLifecycle();
    std::vector<GameObject*> roots;
    // Stops at the first root that fails. The list is then shorter than the one in the file, which
    // the size check below turns into a failure. An empty "roots" list passes and adds nothing.
    for (const json& r : description["roots"]) {
        GameObject* root = builder.Build(r, nullptr, "");
        if (!root) break;
        roots.push_back(root);
    }
    bool ok = roots.size() == description["roots"].size() &&
        builder.ReadFields([&roots](const std::string& ref, std::string& e) -> GameObject* {
            if (!ref.empty() && ref[0] == '@') return ResolveTemplate(ref, e);
            // The first name picks a root and the rest is searched below it: "Game/Menus/Home"
            // gives "Game" and "Menus/Home", and plain "Game" is the root itself. Only roots from
            // this file are considered, and the first wins if two share a name.
            size_t slash = ref.find('/');
            std::string first = ref.substr(0, slash);
            for (GameObject* root : roots)
                if (root->name == first)
                    return slash == std::string::npos ? root : FindUnder(root, ref.substr(slash + 1), ref, e);
            e = "no root object called \"" + first + "\"";
            return nullptr;
        });
    if (!ok) {
        error = builder.error();
        builder.Undo();
        scene.ResumeLifecycle();
        return false;
    }
    scene.ResumeLifecycle();
    // Every object exists before the first Awake runs.
    for (GameObject* root : roots) scene.ActivateHierarchy(root);
    return true;
}

bool SceneBuilder::LoadSceneFile(Scene& scene, const std::string& path, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(path, text, error)) return false;
    json description;
    if (!JsonText::Parse(text, path, description, error)) return false;
    return BuildScene(scene, description, path, error);
}

namespace {
// Copies one object and then its children, adding objects, transforms and components to the map.
// Field values are left alone, because a field may refer to a part of the tree that has no copy
// yet. A parent is listed before its children, an order Clone relies on when it sets the active
// flags.
void CloneTree(const GameObject* source, Scene& scene, Transform* parent, CloneMap& map,
    std::vector<std::pair<const Component*, Component*>>& pairs,
    std::vector<std::pair<const GameObject*, GameObject*>>& objects) {
    GameObject* copy = scene.CreateGameObject(source->name, parent);
    copy->tag = source->tag;
    copy->layer = source->layer;
    const Transform* st = source->transform();
    copy->transform()->SetLocalPosition(st->localPosition());
    copy->transform()->SetLocalRotation(st->localRotation());
    copy->transform()->SetLocalScale(st->localScale());
    map[source] = copy;
    map[st] = copy->transform();
    objects.emplace_back(source, copy);
    for (const auto& c : source->components()) {
        // The copy already has its own Transform, whose values were set above.
        if (c->IsDestroyed() || c.get() == st) continue;
        Component* cc = copy->AddComponent(c->GetType());
        // A component that could not be created is left out of both the map and the pairs, so the
        // clone goes on without it.
        if (!cc) continue;
        if (auto* sb = dynamic_cast<const Behaviour*>(c.get())) static_cast<Behaviour*>(cc)->SetEnabled(sb->enabled());
        map[c.get()] = cc;
        pairs.emplace_back(c.get(), cc);
    }
    for (Transform* child : st->children()) CloneTree(child->gameObject(), scene, copy->transform(), map, pairs, objects);
}
}  // namespace

GameObject* SceneBuilder::Clone(const GameObject* original, Scene& scene, Transform* parent) {
    if (!original || original->IsDestroyed()) return nullptr;
    // Objects cannot be parented across scenes, so a parent from another scene yields null before
    // anything is created.
    if (parent && parent->gameObject()->scene() != &scene) return nullptr;
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::vector<std::pair<const GameObject*, GameObject*>> objects;
    scene.SuspendLifecycle();
    CloneTree(original, scene, parent, map, pairs, objects);
    // Starts only when the whole tree is in the map, so a reference between two copied objects can
    // be redirected whichever was copied first.
    for (auto& [source, copy] : pairs)
        for (const FieldInfo* field : source->GetType().AllFields()) field->copy(*source, *copy, map);
    // What the template left as paths: loaded into a live copy, carried along into an inert one.
    Scene* from = original->scene();
    if (DeferredAssets* deferred = from && !from->isLive() ? from->FindSystem<DeferredAssets>() : nullptr)
        for (auto& [source, copy] : pairs) deferred->CarryTo(*source, *copy);
    // Active flags last, children first, so that building never ran under an inactive parent.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) it->second->SetActive(it->first->activeSelf());
    scene.ResumeLifecycle();
    // CloneTree lists the object it was called with first, so the front entry is the root of the
    // copy.
    GameObject* root = objects.front().second;
    scene.ActivateHierarchy(root);
    return root;
}

namespace {
// Writes the keys that Build reads. A template instance comes out as its full contents, without a
// "prefab" key.
json DumpTree(const GameObject* o, const GameObject* top) {
    json j;
    j["name"] = o->name;
    j["tag"] = o->tag;
    j["layer"] = o->layer;
    j["active"] = o->activeSelf();
    const Transform* t = o->transform();
    FieldWriteContext ctx{[top](const GameObject* target) -> std::string {
        if (!target) return "";
        if (target == top) return ".";
        if (target->transform()->IsChildOf(top->transform())) {
            std::string p = PathOf(target, top);
            // Cuts off the top object's name, since references start below the root:
            // "Car/Body/Wheel" becomes "Body/Wheel".
            return p.substr(p.find('/') + 1);
        }
        // A target outside the dumped tree has no path from its root, so it is only labelled by
        // name.
        return "(outside) " + target->name;
    }};
    j["position"] = FieldTraits<Vector3>::Write(t->localPosition(), ctx);
    j["rotation"] = FieldTraits<Quaternion>::Write(t->localRotation(), ctx);
    j["scale"] = FieldTraits<Vector3>::Write(t->localScale(), ctx);
    json components = json::array();
    for (const auto& c : o->components()) {
        if (c.get() == t || c->IsDestroyed()) continue;
        json cj;
        cj["type"] = c->GetType().name();
        if (auto* b = dynamic_cast<const Behaviour*>(c.get())) cj["enabled"] = b->enabled();
        DeferredAssets* deferred = DeferredAssets::Of(*c);
        for (const FieldInfo* field : c->GetType().AllFields()) {
            // A field whose asset is still deferred is written as its stored path; the component's
            // own value does not hold the asset yet.
            const json* path = deferred ? deferred->PathOf(*c, *field) : nullptr;
            cj[field->name] = path ? *path : field->write(*c, ctx);
        }
        components.push_back(cj);
    }
    j["components"] = components;
    json children = json::array();
    for (Transform* child : t->children()) children.push_back(DumpTree(child->gameObject(), top));
    j["children"] = children;
    return j;
}
}  // namespace

json SceneBuilder::Dump(const GameObject* root) { return root ? DumpTree(root, root) : json(nullptr); }

}  // namespace platform

// Object::Instantiate lives here, beside the cloner it uses.
namespace platform {
// Copies into the parent's scene, or into the active scene when there is no parent, in which case
// one must be set. A null original is logged; a destroyed one just gives null.
GameObject* Object::Instantiate(const GameObject* original, Transform* parent) {
    if (!original) {
        Debug::LogError("Instantiate: the object to copy is null");
        return nullptr;
    }
    Scene* scene = parent ? parent->gameObject()->scene() : Scene::GetActiveScene();
    GameObject* copy = SceneBuilder::Clone(original, *scene, parent);
    // Added after Clone has activated the copy, so code run by that activation still sees the
    // original name. Copying a copy adds the suffix again.
    if (copy) copy->name += "(Clone)";
    return copy;
}
}  // namespace platform
