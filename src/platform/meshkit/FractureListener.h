#pragma once
// Implemented by components that want to know when a RuntimeFracture has split its object. They are
// told when they sit on the fractured object, or on the pieces' parent or any of its parents; the
// argument names the object that was split, so a listener can tell its own object from another.
namespace platform {

class GameObject;

class FractureListener {
public:
    virtual ~FractureListener() = default;
    // Called once the pieces exist and the fractured object has been deactivated.
    virtual void OnFracture(GameObject* fractured) = 0;
};

}  // namespace platform
