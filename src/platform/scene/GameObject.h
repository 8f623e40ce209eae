/*
 * Holds a scene object with the components it owns, and answers searches for them on the object
 * itself, below it or above it. Each typed search tests components with ComponentAs and passes
 * over destroyed ones, which may still be in the list. Searches downward stop at an inactive
 * object unless told to include inactive ones; the upward search steps over it. The Component
 * templates at the end forward to these searches and need GameObject complete, so code that calls
 * them must include this header.
 */
#pragma once
// A scene object: name, tag, layer, active flag, a Transform and its components.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace platform {

class Scene;

class GameObject final : public Object {
public:
    // Creates an object at the root of the active scene, or under `parent` (in the parent's scene).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return _transform; }
    Scene* scene() const { return _scene; }
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool value);
    bool CompareTag(const std::string& value) const { return tag == value; }
    // Sets the layer of this object and all its descendants.
    void SetLayerRecursively(int value);

    // Returns null, with an error logged, when the type is a Transform or its record cannot create
    // a component.
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* AddComponent() {
        // T is built directly, without its type record, and must have a default constructor. Awake
        // and OnEnable may already have run when this returns.
        return static_cast<T*>(AddComponentInstance(std::make_unique<T>()));
    }

    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (T* t = ComponentAs<T>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (T* t = ComponentAs<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth-first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // Nothing below an inactive object is active in the hierarchy, so the whole branch can be
        // left out.
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : _transform->children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // Self first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->_transform->parent() ? o->_transform->parent()->gameObject() : nullptr) {
            // Goes on upward rather than stopping: an object switched off by its own flag may
            // still have active parents.
            if (!includeInactive && !o->_activeInHierarchy) continue;
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    // May include components that are destroyed but not yet removed; test IsDestroyed when walking
    // it.
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // First active object with this name in the active scene.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

private:
    friend class Scene;
    friend class Object;
    friend class Transform;
    friend class SceneBuilder;
    GameObject(Scene* scene, std::string objectName);
    Component* AddComponentInstance(std::unique_ptr<Component> component);
    // The recursion appends to one shared vector instead of merging a vector per child.
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (const auto& c : _components)
            if (T* t = ComponentAs<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        for (Transform* child : _transform->children()) child->gameObject()->CollectInChildren<T>(out, includeInactive);
    }
    // CollectInChildren for several types in one walk, each list in the order it gives alone.
    template <class... T>
    void CollectEachInChildren(bool includeInactive, std::vector<T*>&... out) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (const auto& c : _components) {
            if (c->IsDestroyed()) continue;
            (
                [&] {
                    // Expanded once for each T, so a component that matches several types goes
                    // into each of those lists.
                    if (T* t = ComponentAs<T>(c.get())) out.push_back(t);
                }(),
                ...);
        }
        for (Transform* child : _transform->children()) child->gameObject()->CollectEachInChildren<T...>(includeInactive, out...);
    }
    // Recomputes activeInHierarchy below a change and runs Awake / OnEnable / OnDisable.
    void RefreshActive(bool parentActive);
    void CollectActivationChanges(bool parentActive, std::vector<GameObject*>& changed);

    Scene* _scene;
    // Points at a component owned by _components, where the constructor puts the Transform first.
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    // The object's own switch; activeInHierarchy also needs every ancestor's to be on.
    bool _activeSelf = true;
    // Starts false so that the first activation pass finds a change: an object with its own flag
    // on under an active parent goes from false to true and is listed for its callbacks.
    bool _activeInHierarchy = false;
    size_t _sceneIndex = 0;  // position in the scene's object list
};

// A component not attached to an object finds nothing, here and in the three searches below.
template <class T>
T* Component::GetComponent() const {
    return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

}  // namespace platform
