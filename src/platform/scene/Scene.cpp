/*
 * Owns the objects of a scene and drives their components from waking to release. _objects holds
 * the ownership, while _roots and _behaviours are raw lists over the same objects and their
 * components. Activation wakes components, enables behaviours and queues their Start; the update
 * passes reach only those that are enabled and started. Destruction runs callbacks, makes handles
 * read null and moves the memory to a graveyard, which EndOfFrame and Quit empty, so raw pointers
 * taken earlier in the frame still point at memory.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/debug/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/time/Time.h"

namespace platform {
namespace {
Scene* g_activeScene = nullptr;

// Parents come before their children, so callbacks that follow this list run from the top down.
void PreOrder(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (Transform* child : root->transform()->children()) PreOrder(child->gameObject(), out);
}
}  // namespace

Scene::Scene(std::string name, bool live) : _name(std::move(name)), _live(live) {}

Scene::~Scene() {
    if (g_activeScene == this) g_activeScene = nullptr;
    // Handles must read null before any memory goes, whatever the order of release.
    for (auto& o : _objects) {
        for (auto& c : o->_components) c->InvalidateHandle();
        o->InvalidateHandle();
    }
    // Objects first: their components may still talk to a system (the physics world) as they go.
    _graveyardComponents.clear();
    _graveyardObjects.clear();
    _roots.clear();
    _objects.clear();
    _systemOrder.clear();
    _systems.clear();
}

void Scene::FixedStepSystems(float dt) {
    for (size_t i = 0; i < _systemOrder.size(); ++i) _systemOrder[i]->FixedStep(dt);
}

void Scene::EndOfFrameSystems() {
    for (size_t i = 0; i < _systemOrder.size(); ++i) _systemOrder[i]->EndOfFrame();
}

Scene* Scene::GetActiveScene() {
    if (!g_activeScene) {
        static Scene fallback("Untitled");
        g_activeScene = &fallback;
    }
    return g_activeScene;
}

void Scene::SetActiveScene(Scene* scene) { g_activeScene = scene; }

GameObject* Scene::CreateGameObject(const std::string& objectName, Transform* parent) {
    if (parent && parent->gameObject()->scene() != this) {
        Debug::LogError("cannot create \"" + objectName + "\" under an object of another scene");
        parent = nullptr;
    }
    auto owned = std::unique_ptr<GameObject>(new GameObject(this, objectName));
    GameObject* o = owned.get();
    // The slot of the object in _objects; DestroyObjectNow depends on it to find the object
    // without a search.
    o->_sceneIndex = _objects.size();
    _objects.push_back(std::move(owned));
    if (parent) {
        parent->AttachChild(o->transform());
        o->_activeInHierarchy = parent->gameObject()->activeInHierarchy();
    } else {
        AddRoot(o);
        o->_activeInHierarchy = true;
    }
    // A new object is active; lifecycle starts as components are added.
    return o;
}

std::vector<GameObject*> Scene::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(_objects.size());
    for (const auto& o : _objects)
        if (!o->IsDestroyed()) out.push_back(o.get());
    return out;
}

void Scene::AddRoot(GameObject* object, int index) {
    // With three roots, index 1 inserts second, while -1 or 7 appends.
    if (index < 0 || index > static_cast<int>(_roots.size()))
        _roots.push_back(object);
    else
        _roots.insert(_roots.begin() + index, object);
}

void Scene::RemoveRoot(GameObject* object) {
    auto it = std::find(_roots.begin(), _roots.end(), object);
    if (it != _roots.end()) _roots.erase(it);
}

void Scene::RegisterBehaviour(Behaviour* behaviour) {
    if (_live) _behaviours.push_back(behaviour);
}

void Scene::QueueStart(Behaviour* behaviour) {
    // A behaviour starts once in its life and waits in the queue at most once, however often it is
    // toggled.
    if (behaviour->_startQueued || behaviour->_started) return;
    behaviour->_startQueued = true;
    _pendingStarts.push_back(behaviour);
}

void Scene::CallOnEnable(Behaviour* b) {
    if (b->_onEnableCalled) return;
    // The flag is set before the callback, so a nested call cannot run OnEnable twice. It also
    // pairs the calls: OnDisable runs only after an OnEnable.
    b->_onEnableCalled = true;
    QueueStart(b);
    b->OnEnable();
}

void Scene::CallOnDisable(Behaviour* b) {
    if (!b->_onEnableCalled) return;
    b->_onEnableCalled = false;
    b->OnDisable();
}

void Scene::AwakeAndEnable(GameObject* o) {
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Component* c = o->_components[i].get();
        if (c->IsDestroyed()) continue;
        if (!o->_activeInHierarchy || o->IsDestroyed()) return;
        // Waking happens once, the first time the object is active in the hierarchy; the flag is
        // set first so that Awake cannot be entered again.
        if (!c->_awoken) {
            c->_awoken = true;
            c->Awake();
        }
        // Awake may have destroyed or disabled the behaviour or deactivated its object, so
        // everything is asked again.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsDestroyed() && b->_enabled && o->_activeInHierarchy)
            CallOnEnable(b);
    }
}

void Scene::Disable(GameObject* o) {
    for (size_t i = 0; i < o->_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(o->_components[i].get());
        if (!b || b->IsDestroyed()) continue;
        _scheduler.StopRoutines(b);
        CallOnDisable(b);
    }
}

void Scene::ActivateHierarchy(GameObject* root) {
    if (!_live || _suspendLifecycle || root->IsDestroyed()) return;
    std::vector<GameObject*> order;
    PreOrder(root, order);
    // Callbacks may destroy objects further down the list; their handles turn null, and activity
    // is tested just before each turn.
    std::vector<Ref<GameObject>> refs(order.begin(), order.end());
    for (auto& ref : refs)
        if (GameObject* o = ref.get(); o && o->_activeInHierarchy) AwakeAndEnable(o);
}

void Scene::RunPendingStarts() {
    // Index loop: a Start may enable further behaviours, which start in the same pass.
    for (size_t i = 0; i < _pendingStarts.size(); ++i) {
        Behaviour* b = _pendingStarts[i].get();
        if (!b) continue;
        if (!b->_onEnableCalled) continue;  // disabled again before its first frame: starts when re-enabled
        b->_startQueued = false;
        // Set before the call, so a Start that disables and re-enables its behaviour does not
        // queue it again.
        b->_started = true;
        b->Start();
    }
    // Keep those that were not started (disabled in between); they start once enabled again.
    std::vector<Ref<Behaviour>> remaining;
    for (auto& ref : _pendingStarts)
        if (Behaviour* b = ref.get(); b && !b->_started) remaining.push_back(ref);
    _pendingStarts.swap(remaining);
}

void Scene::FixedUpdate() {
    // The count is fixed beforehand: behaviours registered during the pass wait for the next one.
    // Indexing is needed because such a registration can reallocate the list.
    size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _behaviours[i];
        // Destroyed behaviours stay listed until the graveyard is emptied, but CallOnDisable
        // cleared their flag, so they are skipped.
        if (b && b->_onEnableCalled && b->_started) b->FixedUpdate();
    }
}

void Scene::Update() {
    size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _behaviours[i];
        if (b && b->_onEnableCalled && b->_started) b->Update();
    }
}

void Scene::RunScheduled() { _scheduler.Run(Time::timeAsDouble(), Time::frameCount()); }

void Scene::LateUpdate() {
    size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _behaviours[i];
        if (b && b->_onEnableCalled && b->_started) b->LateUpdate();
    }
}

void Scene::QueueDestroy(Object* object, float delay) {
    // At time 10 a delay of 2.5 gives 12.5; a negative delay counts as 0.
    _pendingDestroys.push_back(PendingDestroy{object, Time::timeAsDouble() + std::max(0.0f, delay)});
}

void Scene::EndOfFrame() {
    double now = Time::timeAsDouble();
    // Destroys queued by OnDestroy handlers of this pass run in the same pass.
    for (size_t i = 0; i < _pendingDestroys.size(); ++i) {
        // The small margin absorbs rounding, so an entry due at this very time is not held over a
        // frame.
        if (_pendingDestroys[i].dueTime > now + 1e-9) continue;
        Object* target = _pendingDestroys[i].target.get();
        // Emptying the entry first marks it for the erase below. The raw pointer is kept aside
        // because DestroyNow may queue more and reallocate the list.
        _pendingDestroys[i].target.Reset();
        if (target) DestroyNow(target);
    }
    _pendingDestroys.erase(
        std::remove_if(_pendingDestroys.begin(), _pendingDestroys.end(), [](const PendingDestroy& d) { return !d.target; }),
        _pendingDestroys.end());
    ReleaseGraveyard();
}

void Scene::DestroyNow(Object* object) {
    if (!object || object->IsDestroyed()) return;
    if (auto* go = dynamic_cast<GameObject*>(object))
        DestroyObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(object))
        DestroyComponentNow(c);
}

void Scene::DestroyComponentNow(Component* c) {
    if (dynamic_cast<Transform*>(c)) {
        Debug::LogError("a Transform cannot be destroyed on its own; destroy its object \"" + c->name() + "\"");
        return;
    }
    GameObject* o = c->gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        CallOnDisable(b);
        _scheduler.DropAll(b);
    }
    // OnDisable, and OnDestroy below, may destroy the component themselves; the nested call has
    // then finished the work. c can still be asked, as the graveyard holds its memory.
    if (c->IsDestroyed()) return;
    if (c->_awoken && _live) c->OnDestroy();
    if (c->IsDestroyed()) return;
    c->InvalidateHandle();
    if (dynamic_cast<Behaviour*>(c)) _behavioursHaveHoles = true;
    auto& list = o->_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Ownership moves here rather than ending, so callers up the stack can still touch the
            // component until the graveyard is emptied.
            _graveyardComponents.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void Scene::DestroyObjectNow(GameObject* root) {
    std::vector<GameObject*> order;
    PreOrder(root, order);
    std::vector<Ref<GameObject>> refs(order.begin(), order.end());
    bool wasLive = _live;
    // Callbacks first, while the hierarchy is whole.
    for (auto& ref : refs) {
        GameObject* o = ref.get();
        if (!o) continue;
        for (size_t i = 0; i < o->_components.size(); ++i) {
            Component* c = o->_components[i].get();
            if (c->IsDestroyed()) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                CallOnDisable(b);
                _scheduler.DropAll(b);
            }
            if (c->_awoken && wasLive && !c->IsDestroyed()) {
                c->_awoken = false;  // OnDestroy once
                c->OnDestroy();
            }
        }
    }
    // A callback may have destroyed the root in a nested call, which then did all the rest.
    if (root->IsDestroyed()) return;
    // Leave the hierarchy, then let every handle read null.
    if (Transform* parent = root->transform()->parent())
        parent->DetachChild(root->transform());
    else
        RemoveRoot(root);
    for (auto& ref : refs) {
        GameObject* o = ref.get();
        if (!o) continue;
        for (auto& c : o->_components) {
            if (dynamic_cast<Behaviour*>(c.get())) _behavioursHaveHoles = true;
            c->InvalidateHandle();
        }
        o->_activeInHierarchy = false;
        o->InvalidateHandle();
    }
    // Move the objects out of the live list; memory goes at the end of the frame.
    for (GameObject* o : order) {
        size_t index = o->_sceneIndex;
        // A nested destroy may have moved this object out already, and the slot may now hold
        // another one, so the owner is confirmed before moving.
        if (index >= _objects.size() || _objects[index].get() != o) continue;
        _graveyardObjects.push_back(std::move(_objects[index]));
        // The last object fills the gap, which avoids shifting the rest. With five objects,
        // removing slot 1 moves slot 4 there and sets its index to 1; the order of _objects is
        // therefore not kept.
        if (index != _objects.size() - 1) {
            _objects[index] = std::move(_objects.back());
            _objects[index]->_sceneIndex = index;
        }
        _objects.pop_back();
    }
}

void Scene::ReleaseGraveyard() {
    // The flag saves the scan on frames in which no behaviour was destroyed.
    if (_behavioursHaveHoles) {
        // Destroyed behaviours are still in memory here (the graveyard goes below), so they can be asked.
        _behaviours.erase(std::remove_if(_behaviours.begin(), _behaviours.end(), [](Behaviour* b) { return b->IsDestroyed(); }),
            _behaviours.end());
        _behavioursHaveHoles = false;
    }
    _graveyardComponents.clear();
    _graveyardObjects.clear();
}

void Scene::SendApplicationPause(bool paused) {
    size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i)
        if (Behaviour* b = _behaviours[i]; b && b->_onEnableCalled) b->OnApplicationPause(paused);
}

void Scene::Quit() {
    if (_quitting) return;
    _quitting = true;
    size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i)
        // Every behaviour that has woken hears it, inactive ones too: all of them are about to be
        // destroyed as part of the shutdown and must be able to tell.
        if (Behaviour* b = _behaviours[i]; b && b->_awoken && !b->IsDestroyed()) b->OnApplicationQuit();
    // A copy, because DestroyObjectNow takes each root out of _roots, and handles, because one
    // root's callbacks may destroy another.
    std::vector<Ref<GameObject>> roots(_roots.begin(), _roots.end());
    for (auto& r : roots)
        if (GameObject* o = r.get()) DestroyObjectNow(o);
    ReleaseGraveyard();
}

}  // namespace platform
