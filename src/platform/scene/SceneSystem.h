#pragma once
// A per-scene engine system (the physics world, later others): created on first use through
// Scene::GetSystem<T>(), stepped by the frame loop, destroyed with its scene after every object.
namespace platform {

class Scene;

class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // After the behaviours' FixedUpdate, once per fixed step (the physics step and its callbacks).
    virtual void FixedStep(float /*dt*/) {}
    // After LateUpdate and the end-of-frame destroys, before rendering.
    virtual void EndOfFrame() {}
};

}  // namespace platform
