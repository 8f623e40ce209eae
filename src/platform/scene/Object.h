#pragma once
// Base of everything that lives in a scene (objects and their components). It carries the identity
// that Ref<T> handles observe: once an Object is destroyed every handle to it reads as null.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class GameObject;
class Transform;

// Shared between an Object and the handles that point at it; cleared when the object is destroyed.
struct ObjectHandle {
    class Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return _instanceId; }
    // True once destruction has taken effect (the object is gone for every lookup).
    bool IsDestroyed() const { return _handle->object == nullptr; }
    const std::shared_ptr<ObjectHandle>& handle() const { return _handle; }

    // Destroy at the end of the current frame (or after `delay` seconds of game time).
    static void Destroy(Object* object, float delay = 0.0f);
    // Destroy now: callbacks run, handles read null and the object leaves its hierarchy at once;
    // its memory is released at the end of the frame, so raw pointers held within the frame stay valid.
    static void DestroyImmediate(Object* object);

    // Instantiate a copy of `original` (and its hierarchy) under `parent`, keeping local pose.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

protected:
    // Called by the scene to detach handles when destruction takes effect.
    void InvalidateHandle() { _handle->object = nullptr; }
    friend class Scene;
    friend class GameObject;

private:
    std::shared_ptr<ObjectHandle> _handle;
    int _instanceId;
};

}  // namespace platform
