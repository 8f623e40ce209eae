/*
 * Answers type, field and method lookups by walking from a type towards its bases, and keeps a
 * registry of types by name. The registry stores plain pointers, so registered types must outlive
 * it.
 */
#include "platform/scene/TypeInfo.h"

#include "platform/debug/Log.h"
#include "platform/scene/Component.h"

namespace platform {

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->_base)
        if (t == &other) return true;
    return false;
}

std::unique_ptr<Component> TypeInfo::Create() const { return _factory ? _factory() : nullptr; }

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    if (_base) out = _base->AllFields();
    for (const FieldInfo& f : _fields) out.push_back(&f);
    return out;
}

// Searches the most derived type first, so a redeclared name hides the base's field. The pointer
// refers into that type's field list, and a later AddField may invalidate it.
const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
    for (const TypeInfo* t = this; t; t = t->_base)
        for (const FieldInfo& f : t->_fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const std::function<void(Component&)>* TypeInfo::FindMethod(const std::string& methodName) const {
    for (const TypeInfo* t = this; t; t = t->_base) {
        auto it = t->_methods.find(methodName);
        if (it != t->_methods.end()) return &it->second;
    }
    return nullptr;
}

// Built on first use, so registrations made during static initialisation find it ready.
TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

// The first type keeps a disputed name; registering the same type again is silent.
void TypeRegistry::Register(TypeInfo* type) {
    auto [it, inserted] = _types.emplace(type->name(), type);
    if (!inserted && it->second != type) Debug::LogError("two component types share the name " + type->name());
}

const TypeInfo* TypeRegistry::Find(const std::string& typeName) const {
    auto it = _types.find(typeName);
    return it == _types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [name, type] : _types) out.push_back(type);
    return out;
}

}  // namespace platform
