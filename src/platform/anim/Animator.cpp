/*
 * Plays one state at a time and poses objects at their rest pose plus the clip's offsets. Each
 * Update moves the clock in Advance, then either takes a transition or calls Evaluate, which binds
 * curves, samples the clip, blends the channels and has Apply write the transforms. Play,
 * CrossFade and transitions all meet in StartState. `_targets` keeps the rest poses and
 * `_channels` the current offset for each object and property; `_bindings` leads from curve to
 * channel by index, so `_boundClip` is cleared to force a new Bind when those indices may be
 * stale.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {

WY_REGISTER(Animator)

namespace {
constexpr size_t UNBOUND = SIZE_MAX;
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::states)
        .Field("transitions", &Animator::transitions)
        .Field("defaultState", &Animator::defaultState)
        .Field("speed", &Animator::speed)
        .Field("keepPoseOnDisable", &Animator::keepPoseOnDisable);
}

std::shared_ptr<RuntimeAnimatorController> Animator::runtimeAnimatorController() {
    if (!_controller) _controller = std::make_shared<AnimatorController>(states, transitions);
    return _controller;
}

void Animator::SetRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller) {
    _controller = std::move(controller);
    // Asks through runtimeAnimatorController() because a null argument has just emptied
    // `_controller`, and the authored one must then be rebuilt. When the state is gone, the
    // channels stay: objects hold their pose, and the next state blends from it.
    if (!_state.empty() && !runtimeAnimatorController()->FindState(_state)) {
        _state.clear();
        _clip = nullptr;
        _boundClip = nullptr;
    }
}

bool Animator::HasState(const std::string& stateName) { return runtimeAnimatorController()->FindState(stateName) != nullptr; }

std::string Animator::Describe() const {
    std::string path;
    // Climbs to the root and puts each parent in front, giving for example "Car/Body/Hood".
    for (const Transform* t = transform(); t; t = t->parent()) path = path.empty() ? t->name() : t->name() + "/" + path;
    return path;
}

void Animator::Play(const std::string& stateName) { CrossFade(stateName, CROSS_FADE, 0, 0.0f); }

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    CrossFade(stateName, CROSS_FADE, layer, normalizedTime);
}

void Animator::CrossFade(const std::string& stateName, float duration, int layer, float normalizedTime) {
    if (layer != 0 && layer != -1) {
        Debug::LogWarning("Animator on \"" + Describe() + "\": no layer " + std::to_string(layer) + " (only layer 0); \"" +
            stateName + "\" not played");
        return;
    }
    const AnimatorState* s = runtimeAnimatorController()->FindState(stateName);
    if (!s) {
        Debug::LogWarning("Animator on \"" + Describe() + "\": no state \"" + stateName + "\"; " +
            (_state.empty() ? std::string("nothing plays") : "\"" + _state + "\" goes on"));
        return;
    }
    StartState(*s, std::isfinite(normalizedTime) ? normalizedTime : 0.0f, duration);
}

void Animator::StartState(const AnimatorState& s, float normalizedTime, float fade) {
    // A zero, negative or non-finite fade becomes 0, which blendWeight reads as already complete.
    _fade = std::isfinite(fade) && fade > 0.0f ? fade : 0.0f;
    if (_channels.empty()) {
        // Nothing is moved yet: the objects stand at rest, so their pose now is the one to play around.
        _targets.clear();
        // With no channels there is no earlier pose to blend from, so the fade starts out finished
        // and the clip shows at full weight at once.
        _fadeElapsed = _fade;
    } else {
        // The pose as it is now, even halfway through another fade, becomes the start of the new
        // blend, so an interrupted fade does not jump.
        for (Channel& c : _channels) {
            c.from = c.offset;
            c.turnFrom = c.turn;
        }
        _fadeElapsed = 0.0f;
    }
    _state = s.name;
    _clip = runtimeAnimatorController()->ClipOf(s);
    _stateSpeed = std::isfinite(s.speed) ? s.speed : 1.0f;
    // From clip lengths to seconds: 0.5 in a 2 s clip starts at 1 s. The value is not wrapped or
    // clamped here; Sample does that.
    _time = _clip ? normalizedTime * _clip->length : 0.0f;
    // Makes Evaluate bind again even if the same clip restarts, so curves whose object was missing
    // before are looked up anew.
    _boundClip = nullptr;
    // On a disabled animator the state is only recorded, and the next Advance poses the objects.
    if (isActiveAndEnabled()) Evaluate();
}

float Animator::normalizedTime() const {
    if (!_clip) return 0.0f;
    float n = _time / _clip->length;
    return _clip->loop ? n : std::clamp(n, 0.0f, 1.0f);
}

bool Animator::IsPlaying() const {
    if (!_clip) return false;
    // A negative time, which a negative speed can lead to, also counts as finished for a clip that
    // does not loop.
    return _clip->loop || (_time < _clip->length && _time >= 0.0f);
}

// The comparison comes first so that a fade of 0 never divides. At 0.05 s into a 0.2 s fade the
// weight is 0.25.
float Animator::blendWeight() const { return _fadeElapsed >= _fade ? 1.0f : _fadeElapsed / _fade; }

// Triggers are kept in a set, so raising one twice before it is read counts once.
void Animator::SetTrigger(const std::string& name) { _triggers.insert(name); }
void Animator::ResetTrigger(const std::string& name) { _triggers.erase(name); }
bool Animator::ConsumeTrigger(const std::string& name) { return _triggers.erase(name) > 0; }
void Animator::SetBool(const std::string& name, bool value) { _bools[name] = value; }
bool Animator::GetBool(const std::string& name) const {
    auto it = _bools.find(name);
    return it != _bools.end() && it->second;
}

void Animator::Start() {
    if (_state.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() { Advance(Time::deltaTime()); }

void Animator::Advance(float seconds) {
    if (_state.empty()) return;
    _time += seconds * speed * _stateSpeed;
    // The fade counts the seconds as given, without the two speeds, so a slowed state still blends
    // in on time.
    if (_fadeElapsed < _fade) _fadeElapsed += seconds;
    // A transition taken goes through StartState, which poses the objects of an enabled animator
    // itself.
    if (!TakeTransition()) Evaluate();
}

bool Animator::Holds(const AnimatorTransition& t) const {
    // An any-state transition does not lead into the state already playing; otherwise a bool that
    // stays true would restart it on every update.
    if (t.FromAnyState() ? t.to == _state : t.from != _state) return false;
    // A transition with no trigger, condition or exit time has nothing to wait for and is never
    // taken.
    if (t.trigger.empty() && t.conditions.empty() && t.exitTime < 0.0f) return false;
    if (!t.trigger.empty() && !_triggers.count(t.trigger)) return false;
    for (const AnimatorCondition& c : t.conditions)
        if (GetBool(c.name) != c.value) return false;
    if (t.exitTime >= 0.0f) {
        // Time is not wrapped, so for a loop an exit time of 2 means after two full rounds. A
        // state without a clip counts as played once.
        float played = _clip ? _time / _clip->length : 1.0f;
        if (played < t.exitTime) return false;
    }
    return true;
}

bool Animator::TakeTransition() {
    auto controller = runtimeAnimatorController();
    // List order is priority: the first transition that holds and whose target exists wins, and at
    // most one is taken per call.
    for (const AnimatorTransition& t : controller->transitions()) {
        if (!Holds(t)) continue;
        const AnimatorState* next = controller->FindState(t.to);
        if (!next) {
            Debug::LogWarning(
                "Animator on \"" + Describe() + "\": a transition from \"" + _state + "\" leads to no state \"" + t.to + "\"");
            continue;
        }
        // Used up only after the target state is found, so a transition that leads nowhere leaves
        // its trigger set for those after it.
        if (!t.trigger.empty()) _triggers.erase(t.trigger);
        StartState(*next, 0.0f, t.duration);
        return true;
    }
    return false;
}

void Animator::OnDisable() {
    if (keepPoseOnDisable) return;
    RestoreRest();
    // RestoreRest has emptied the channels, so there is nothing left to blend from. State, clip
    // and time are kept, and a later Advance continues from there with rest poses read anew.
    _fadeElapsed = _fade;
    _boundClip = nullptr;
}

Transform* Animator::Resolve(const std::string& path) const { return path.empty() ? transform() : transform()->Find(path); }

size_t Animator::ChannelFor(Transform* target, AnimProperty property) {
    for (size_t i = 0; i < _channels.size(); ++i)
        if (_channels[i].target.get() == target && _channels[i].property == property) return i;
    // The rest pose is read only when an object gets its first channel. Once a channel moves it,
    // its transform no longer shows the rest pose.
    bool known = std::any_of(_targets.begin(), _targets.end(), [&](const Target& t) { return t.transform.get() == target; });
    if (!known)
        _targets.push_back(
            Target{target, target->localPosition(), target->localRotation(), target->localEulerAngles(), target->localScale()});
    Channel c;
    c.target = target;
    c.property = property;
    _channels.push_back(c);
    return _channels.size() - 1;
}

void Animator::Bind() {
    // Channels that the new clip does not use are left in place, so Evaluate can fade them out.
    _bindings.assign(_clip ? _clip->curves.size() : 0, UNBOUND);
    for (size_t i = 0; i < _bindings.size(); ++i)
        if (Transform* target = Resolve(_clip->curves[i].path)) _bindings[i] = ChannelFor(target, _clip->curves[i].property);
    _boundClip = _clip.get();
}

void Animator::Evaluate() {
    // Let go of objects that were destroyed or left this hierarchy.
    Transform* self = transform();
    auto lost = [self](Transform* t) { return !t || !t->IsChildOf(self); };
    size_t before = _channels.size();
    std::erase_if(_channels, [&](const Channel& c) { return lost(c.target.get()); });
    std::erase_if(_targets, [&](const Target& t) { return lost(t.transform.get()); });
    // Erasing channels shifts the indices held in `_bindings`, so a changed count calls for a new
    // Bind just as a changed clip does.
    if (_channels.size() != before || _boundClip != _clip.get()) Bind();

    float w = blendWeight();
    for (Channel& c : _channels) c.inClip = false;
    if (_clip) {
        _clip->Sample(_time, _samples, _turns);
        for (size_t i = 0; i < _bindings.size(); ++i) {
            if (_bindings[i] == UNBOUND) continue;
            Channel& c = _channels[_bindings[i]];
            c.inClip = true;
            if (c.property == AnimProperty::LocalRotation)
                c.turn = Quaternion::SlerpUnclamped(c.turnFrom, _turns[i], w);
            else
                c.offset = Vector3::LerpUnclamped(c.from, _samples[i], w);
        }
    }
    // Channels the clip does not drive go back to rest as the weight rises: an offset of 10 is 7.5
    // at weight 0.25 and 0 at weight 1.
    for (Channel& c : _channels)
        if (!c.inClip) {
            c.offset = c.from * (1.0f - w);
            c.turn = Quaternion::SlerpUnclamped(c.turnFrom, Quaternion::identity(), w);
        }
    Apply();
    // Comes after Apply, so the final zero offsets are written before their channels go.
    if (w >= 1.0f && std::any_of(_channels.begin(), _channels.end(), [](const Channel& c) { return !c.inClip; })) {
        // Faded out channels are back at rest: forget them, and the objects nothing moves any more.
        std::erase_if(_channels, [](const Channel& c) { return !c.inClip; });
        std::erase_if(_targets, [&](const Target& t) {
            return std::none_of(_channels.begin(), _channels.end(), [&](const Channel& c) { return c.target == t.transform; });
        });
        _boundClip = nullptr;
    }
}

void Animator::Apply() {
    for (const Target& t : _targets) {
        Transform* target = t.transform.get();
        // Euler offsets and turns drive the same rotation, so both are collected first and written
        // once, whatever the order of the channels.
        const Channel* euler = nullptr;
        const Channel* turn = nullptr;
        for (const Channel& c : _channels) {
            if (c.target.get() != target) continue;
            switch (c.property) {
                case AnimProperty::LocalPosition: target->SetLocalPosition(t.position + c.offset); break;
                case AnimProperty::LocalEulerAngles: euler = &c; break;
                case AnimProperty::LocalRotation: turn = &c; break;
                case AnimProperty::LocalScale: target->SetLocalScale(t.scale + c.offset); break;
            }
        }
        if (!euler && !turn) continue;
        // With no Euler offset the stored quaternion is used as it is, without a detour through
        // angles.
        Quaternion rotation =
            !euler || euler->offset == Vector3::zero() ? t.rotation : Quaternion::Euler(t.euler + euler->offset);
        // Quaternion products do not commute: the turn belongs on the right, after the rest
        // rotation and any Euler offset.
        if (turn) rotation = rotation * turn->turn;
        target->SetLocalRotation(rotation);
    }
}

void Animator::RestoreRest() {
    for (Channel& c : _channels) {
        c.offset = Vector3::zero();
        c.turn = Quaternion::identity();
    }
    Transform* self = transform();
    // Objects that left the hierarchy are dropped before Apply, so they are not pulled back to a
    // rest pose that no longer concerns them.
    std::erase_if(_channels, [&](const Channel& c) { return !c.target || !c.target->IsChildOf(self); });
    std::erase_if(_targets, [&](const Target& t) { return !t.transform || !t.transform->IsChildOf(self); });
    Apply();
    _channels.clear();
    _targets.clear();
}

}  // namespace platform
