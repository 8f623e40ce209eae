#pragma once
// Run-time type information of components: the name a template uses, the base type, a factory,
// the authored fields (declared once: the prefab loader, the cloner and the debug dump all read
// this one table) and the methods callable by name (Invoke, InvokeRepeating).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Component;
class GameObject;
class Object;

// Originals mapped to their copies while a hierarchy is cloned.
using CloneMap = std::map<const Object*, Object*>;

// What a field reader needs from the loader: how to resolve a reference path, and where we are.
struct FieldReadContext {
    std::string file;  // the file being read, for messages
    // Resolves a reference text ("Body/Door_L", ".", "@Weapons/Weapon0") to an object, or sets the
    // error text and returns null. Null text means "no object" and never reaches here.
    std::function<GameObject*(const std::string& reference, std::string& error)> resolveObject;
};

// What a dump needs: how to print a reference.
struct FieldWriteContext {
    std::function<std::string(const GameObject*)> describeObject;
};

struct FieldInfo {
    std::string name;
    // For messages ("integer", "reference to Transform", "list of number"); a function, because a
    // type's own name is not known yet while its fields are being declared.
    std::string (*typeName)();
    std::function<bool(Component&, const nlohmann::json&, FieldReadContext&, std::string& error)> read;
    std::function<nlohmann::json(const Component&, const FieldWriteContext&)> write;
    std::function<void(const Component& source, Component& target, const CloneMap&)> copy;
    // Set on fields of an asset type loaded when needed: checks that the value names a file of
    // that type without loading it (a template keeps the path; DeferredAssets).
    std::function<bool(const nlohmann::json&, std::string& error)> locate;
};

class TypeInfo {
public:
    TypeInfo(std::string name, const TypeInfo* base) : _name(std::move(name)), _base(base) {}

    const std::string& name() const { return _name; }
    const TypeInfo* base() const { return _base; }
    bool IsA(const TypeInfo& other) const;
    bool CanCreate() const { return static_cast<bool>(_factory); }
    std::unique_ptr<Component> Create() const;

    // Fields of this type and its bases, bases first.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(const std::string& fieldName) const;
    // A method by name (searching bases too); null when there is none.
    const std::function<void(Component&)>* FindMethod(const std::string& methodName) const;

    void SetFactory(std::function<std::unique_ptr<Component>()> factory) { _factory = std::move(factory); }
    // Whether a component is of this type as the language tells it (a cast), to check that the
    // records' chain of bases (IsA, which the scene's searches use) follows the classes' own.
    bool IsInstance(const Component& c) const { return _isInstance && _isInstance(c); }
    void SetInstanceTest(bool (*isInstance)(const Component&)) { _isInstance = isInstance; }
    void AddField(FieldInfo field) { _fields.push_back(std::move(field)); }
    void AddMethod(const std::string& methodName, std::function<void(Component&)> method) {
        _methods[methodName] = std::move(method);
    }

private:
    std::string _name;
    const TypeInfo* _base;
    std::function<std::unique_ptr<Component>()> _factory;
    bool (*_isInstance)(const Component&) = nullptr;
    std::vector<FieldInfo> _fields;
    std::map<std::string, std::function<void(Component&)>> _methods;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Register(TypeInfo* type);
    const TypeInfo* Find(const std::string& typeName) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, TypeInfo*> _types;
};

}  // namespace platform
