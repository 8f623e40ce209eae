#pragma once
// A component: a piece of behaviour or data attached to one GameObject.
#include <string>
#include <type_traits>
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

// Whether T declares its own type record (WY_COMPONENT), rather than inheriting its base's: only
// then does a component's record tell whether it is a T.
template <class T>
concept HasOwnTypeRecord = requires {
    T::StaticType();
}
&&std::is_same_v<decltype(&T::GetType), const TypeInfo& (T::*)() const>;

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

// The component as a T, or null. Told by the type records' chain of bases where T has a record of
// its own: the scene's per-frame searches (lights, renderers, particle systems, canvases) ask this
// of every component, and a dynamic_cast, with its type-name comparisons, cost several per cent of
// a frame. Other types (interfaces a component also implements) fall back to the cast.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (HasOwnTypeRecord<T>) {
        return c->GetType().IsA(T::StaticType()) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

}  // namespace platform
