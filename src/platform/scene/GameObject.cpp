/*
 * Builds objects, attaches components and keeps the active flags of a hierarchy in step with the
 * callbacks they cause. Adding a component or calling SetActive leads to lifecycle callbacks only
 * in a live scene whose lifecycle is not suspended; otherwise just the state changes. The static
 * searches walk the active scene and see only objects active in the hierarchy.
 */
#include "platform/scene/GameObject.h"

#include "platform/debug/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Scene.h"

namespace platform {

GameObject* GameObject::Create(const std::string& objectName, Transform* parent) {
    Scene* scene = parent ? parent->gameObject()->scene() : Scene::GetActiveScene();
    return scene->CreateGameObject(objectName, parent);
}

GameObject::GameObject(Scene* scene, std::string objectName) : name(std::move(objectName)), _scene(scene) {
    auto transform = std::make_unique<Transform>();
    _transform = transform.get();
    _transform->_gameObject = this;
    _components.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (type.IsA(Transform::StaticType())) {
        Debug::LogError("\"" + name + "\" already has its Transform");
        return nullptr;
    }
    std::unique_ptr<Component> component = type.Create();
    if (!component) {
        Debug::LogError("component type " + type.name() + " cannot be created");
        return nullptr;
    }
    return AddComponentInstance(std::move(component));
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    // Registered even in an inert scene or on an inactive object, where the callbacks below do not
    // run.
    if (auto* b = dynamic_cast<Behaviour*>(c)) _scene->RegisterBehaviour(b);
    if (_scene->isLive() && _activeInHierarchy && !_scene->_suspendLifecycle) {
        c->_awoken = true;
        c->Awake();
        // Awake may have destroyed or disabled the component, or deactivated the object, so these
        // are tested after it.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsDestroyed() && b->_enabled && _activeInHierarchy)
            _scene->CallOnEnable(b);
    }
    return c;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : _components)
        if (!c->IsDestroyed() && c->GetType().IsA(type)) return c.get();
    return nullptr;
}

void GameObject::SetActive(bool value) {
    if (_activeSelf == value || IsDestroyed()) return;
    _activeSelf = value;
    Transform* parent = _transform->parent();
    // A root counts as having an active parent. Under an inactive parent the object's own flag
    // changes but its state in the hierarchy stays false, so no callback follows.
    RefreshActive(parent ? parent->gameObject()->_activeInHierarchy : true);
}

void GameObject::SetLayerRecursively(int value) {
    layer = value;
    for (Transform* child : _transform->children()) child->gameObject()->SetLayerRecursively(value);
}

// Lists parents before their children. An object whose own flag is off stays inactive whatever its
// parent does, so neither it nor its descendants are listed when the parent is switched.
void GameObject::CollectActivationChanges(bool parentActive, std::vector<GameObject*>& changed) {
    bool now = _activeSelf && parentActive;
    if (now != _activeInHierarchy) {
        _activeInHierarchy = now;
        changed.push_back(this);
    }
    for (Transform* child : _transform->children()) child->gameObject()->CollectActivationChanges(now, changed);
}

void GameObject::RefreshActive(bool parentActive) {
    std::vector<GameObject*> changed;
    // All flags are updated before the first callback runs, so a callback sees the whole subtree
    // in its new state.
    CollectActivationChanges(parentActive, changed);
    if (!_scene->isLive() || _scene->_suspendLifecycle) return;
    for (GameObject* o : changed) {
        if (o->IsDestroyed()) continue;
        // Reads the flag again because an earlier callback may have switched this object since it
        // was listed.
        if (o->_activeInHierarchy)
            _scene->AwakeAndEnable(o);
        else
            _scene->Disable(o);
    }
}

GameObject* GameObject::Find(const std::string& objectName) {
    Scene* scene = Scene::GetActiveScene();
    // Roots and children are pushed in reverse so that they are popped in order: roots A, B go on
    // as B, A, and A with its whole subtree is searched before B.
    std::vector<GameObject*> stack(scene->GetRootGameObjects().rbegin(), scene->GetRootGameObjects().rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skips the whole subtree: nothing below an inactive object is active in the hierarchy.
        if (!o->_activeInHierarchy) continue;
        if (o->name == objectName) return o;
        const auto& children = o->_transform->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(const std::string& value) {
    auto all = FindGameObjectsWithTag(value);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& value) {
    std::vector<GameObject*> out;
    Scene* scene = Scene::GetActiveScene();
    std::vector<GameObject*> stack(scene->GetRootGameObjects().rbegin(), scene->GetRootGameObjects().rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->_activeInHierarchy) continue;
        if (o->tag == value) out.push_back(o);
        const auto& children = o->_transform->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return out;
}

}  // namespace platform
