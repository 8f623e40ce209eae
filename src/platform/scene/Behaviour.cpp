/*
 * Connects a behaviour to the scene that holds its object. A change of the enabled flag becomes a
 * lifecycle call on the scene, and routines and invokes go to the scene's scheduler, filed under
 * this behaviour. Without an object or a scene the timer calls do nothing and report 0 or false.
 */
#include "platform/scene/Behaviour.h"

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace platform {

WY_REGISTER(Behaviour)

void Behaviour::SetEnabled(bool value) {
    // Setting the same value again must not run the enable or disable callback a second time.
    if (_enabled == value) return;
    // Stored before the checks below, so the new value is kept even when the object is inactive or
    // the scene is not live and no callback runs.
    _enabled = value;
    GameObject* go = gameObject();
    if (!go || IsDestroyed() || !go->scene() || !go->scene()->isLive() || go->scene()->_suspendLifecycle ||
        !go->activeInHierarchy())
        return;
    if (value)
        go->scene()->CallOnEnable(this);
    else
        go->scene()->CallOnDisable(this);
}

uint64_t Behaviour::StartRoutine(float delay, std::function<void()> callback) {
    GameObject* go = gameObject();
    // 0 is the answer for a routine that was not started.
    if (!go || IsDestroyed() || !go->scene()) return 0;
    if (!go->activeInHierarchy()) {
        Debug::LogWarning("a routine could not be started because the object \"" + go->name + "\" is inactive");
        return 0;
    }
    return go->scene()->scheduler().StartRoutine(this, delay, std::move(callback));
}

void Behaviour::StopRoutine(uint64_t id) {
    // Stopping does not ask IsDestroyed, so a destroyed behaviour that still has its object and
    // scene can withdraw its routines.
    if (GameObject* go = gameObject(); go && go->scene()) go->scene()->scheduler().StopRoutine(id);
}

void Behaviour::StopAllRoutines() {
    if (GameObject* go = gameObject(); go && go->scene()) go->scene()->scheduler().StopRoutines(this);
}

void Behaviour::Invoke(const std::string& methodName, float delay) {
    if (GameObject* go = gameObject(); go && go->scene() && !IsDestroyed())
        go->scene()->scheduler().Invoke(this, methodName, delay, 0.0f);
}

void Behaviour::InvokeRepeating(const std::string& methodName, float delay, float repeatRate) {
    // Invoke passes a rate of 0 for its single call, so a repeating one needs a rate above that.
    if (repeatRate <= 0.0f) {
        Debug::LogError("InvokeRepeating of " + GetType().name() + "." + methodName + " needs a repeat rate above 0");
        return;
    }
    if (GameObject* go = gameObject(); go && go->scene() && !IsDestroyed())
        go->scene()->scheduler().Invoke(this, methodName, delay, repeatRate);
}

void Behaviour::CancelInvoke() {
    // A null name stands for every method name; the overload below passes one to narrow the
    // cancelling.
    if (GameObject* go = gameObject(); go && go->scene()) go->scene()->scheduler().CancelInvoke(this, nullptr);
}

void Behaviour::CancelInvoke(const std::string& methodName) {
    if (GameObject* go = gameObject(); go && go->scene()) go->scene()->scheduler().CancelInvoke(this, &methodName);
}

bool Behaviour::IsInvoking(const std::string& methodName) const {
    GameObject* go = gameObject();
    return go && go->scene() && go->scene()->scheduler().IsInvoking(this, &methodName);
}

bool Behaviour::IsInvoking() const {
    GameObject* go = gameObject();
    return go && go->scene() && go->scene()->scheduler().IsInvoking(this, nullptr);
}

}  // namespace platform
