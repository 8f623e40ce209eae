#pragma once
// A scene: the objects it owns, its root objects in order, the behaviours it runs every frame, its
// routines and named calls, and the destroys waiting for the end of the frame.
//
// An inert scene (templates loaded from the resources folder) holds objects that never receive
// lifecycle callbacks; instantiating them copies them into a live scene.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneSystem.h"
#include "platform/scene/Scheduler.h"

namespace platform {

class Behaviour;

class Scene {
public:
    explicit Scene(std::string name = "Scene", bool live = true);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    bool isLive() const { return _live; }

    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    const std::vector<GameObject*>& GetRootGameObjects() const { return _roots; }
    size_t objectCount() const { return _objects.size(); }
    // Every live (not destroyed) object, in no particular order.
    std::vector<GameObject*> AllObjects() const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* root : _roots) {
            auto found = root->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), found.begin(), found.end());
        }
        return out;
    }
    // The active components of several types in one walk of the hierarchy (the renderer's lights,
    // meshes and particle systems each frame), each list as FindObjectsOfType gives it; the lists
    // are appended to.
    template <class... T>
    void FindObjectsOfTypes(std::vector<T*>&... out) const {
        for (GameObject* root : _roots) root->CollectEachInChildren<T...>(false, out...);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* root : _roots)
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // Frame phases, called by the frame loop in this order.
    void RunPendingStarts();
    void FixedUpdate();
    void Update();
    void RunScheduled();  // routines and named calls
    void LateUpdate();
    void EndOfFrame();  // deferred destroys, then memory release
    // Sends OnApplicationQuit, then destroys every object (OnDisable / OnDestroy run).
    void Quit();
    void SendApplicationPause(bool paused);

    Scheduler& scheduler() { return _scheduler; }

    // The scene's system of type T (constructed from the scene on first use).
    template <class T>
    T& GetSystem() {
        auto it = _systems.find(std::type_index(typeid(T)));
        if (it == _systems.end()) {
            auto made = std::make_unique<T>(*this);
            T* raw = made.get();
            _systems.emplace(std::type_index(typeid(T)), std::move(made));
            _systemOrder.push_back(raw);
            return *raw;
        }
        return static_cast<T&>(*it->second);
    }
    template <class T>
    T* FindSystem() const {
        auto it = _systems.find(std::type_index(typeid(T)));
        return it == _systems.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    void FixedStepSystems(float dt);
    void EndOfFrameSystems();

    // Building without callbacks: objects and components made between Suspend and Resume get
    // their Awake / OnEnable only when ActivateHierarchy runs on their root.
    void SuspendLifecycle() { ++_suspendLifecycle; }
    void ResumeLifecycle() { --_suspendLifecycle; }
    void ActivateHierarchy(GameObject* root);

    // The scene that new objects and searches use.
    static Scene* GetActiveScene();
    static void SetActiveScene(Scene* scene);

private:
    friend class GameObject;
    friend class Object;
    friend class Transform;
    friend class Behaviour;
    friend class SceneBuilder;

    void AddRoot(GameObject* object, int index = -1);
    void RemoveRoot(GameObject* object);
    void RegisterBehaviour(Behaviour* behaviour);
    void QueueStart(Behaviour* behaviour);
    void QueueDestroy(Object* object, float delay);
    void DestroyNow(Object* object);
    void DestroyObjectNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void ReleaseGraveyard();
    void CallOnEnable(Behaviour* behaviour);
    void CallOnDisable(Behaviour* behaviour);
    void AwakeAndEnable(GameObject* object);
    void Disable(GameObject* object);

    std::string _name;
    bool _live;
    bool _quitting = false;
    int _suspendLifecycle = 0;  // while building from a file or cloning: no callbacks yet
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<GameObject*> _roots;
    std::vector<Behaviour*> _behaviours;  // creation order; destroyed ones stay until the end of the frame
    bool _behavioursHaveHoles = false;
    std::vector<Ref<Behaviour>> _pendingStarts;
    struct PendingDestroy {
        Ref<Object> target;
        double dueTime;
    };
    std::vector<PendingDestroy> _pendingDestroys;
    std::vector<std::unique_ptr<GameObject>> _graveyardObjects;
    std::vector<std::unique_ptr<Component>> _graveyardComponents;
    Scheduler _scheduler;
    std::map<std::type_index, std::unique_ptr<SceneSystem>> _systems;
    std::vector<SceneSystem*> _systemOrder;  // creation order
};

}  // namespace platform
