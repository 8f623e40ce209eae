#pragma once
// A component: a piece of behaviour or data attached to one GameObject.
#include <string>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/TypeInfo.h"

namespace platform {

template <class T>
class TypeBuilder;
class GameObject;
class Transform;

// Declares the type's run-time information; pair with WY_REGISTER(Type) in the .cpp
// (platform/scene/Reflect.h). A type with authored fields also declares
//   static void Reflect(platform::TypeBuilder<Type>& t);
#define WY_COMPONENT(Type, BaseType)                                              \
public:                                                                           \
    using Super = BaseType;                                                       \
    static const ::platform::TypeInfo& StaticType();                              \
    const ::platform::TypeInfo& GetType() const override { return StaticType(); } \
                                                                                  \
private:

class Component : public Object {
public:
    using Super = void;
    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }

    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle entry points; Behaviour adds the rest.
    virtual void Awake() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _gameObject = nullptr;
    bool _awoken = false;
};

}  // namespace platform
