#pragma once
// A component with an enabled flag and the full lifecycle: Awake, OnEnable, Start, FixedUpdate,
// contact and trigger callbacks, Update, LateUpdate, OnDisable, OnDestroy, and the application's
// quit and pause notifications. It also owns timed routines and named delayed calls.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scene/Component.h"

namespace platform {

struct Collision;
class Collider;

class Behaviour : public Component {
    WY_COMPONENT(Behaviour, Component)
public:
    Behaviour() = default;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and OnEnable has run.
    bool isActiveAndEnabled() const { return _onEnableCalled; }

    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}

    // Timed routine: calls `callback` once after `delay` seconds of scaled game time. Dropped when
    // this component's object is deactivated or destroyed, or on StopAllRoutines. Returns its id
    // (0 when it could not start: the object is inactive).
    uint64_t StartRoutine(float delay, std::function<void()> callback);
    void StopRoutine(uint64_t id);
    void StopAllRoutines();

    // Named delayed calls: the method must be declared with Method() in the type's Reflect. They
    // keep running while the object is inactive or the behaviour disabled; dropped on destroy.
    void Invoke(const std::string& methodName, float delay);
    void InvokeRepeating(const std::string& methodName, float delay, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(const std::string& methodName);
    bool IsInvoking(const std::string& methodName) const;
    bool IsInvoking() const;

private:
    friend class GameObject;
    friend class Scene;
    bool _enabled = true;
    bool _onEnableCalled = false;
    bool _started = false;
    bool _startQueued = false;
};

}  // namespace platform
