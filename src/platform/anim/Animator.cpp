#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/debug/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {

WY_REGISTER(Animator)

void AnimatorState::ReflectStruct(StructBuilder<AnimatorState>& b) {
    b.Field("name", &AnimatorState::name).Field("clip", &AnimatorState::clip);
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::states).Field("defaultState", &Animator::defaultState).Field("speed", &Animator::speed);
}

const AnimatorState* Animator::FindState(const std::string& stateName) const {
    for (const AnimatorState& s : states)
        if (s.name == stateName) return &s;
    return nullptr;
}

bool Animator::HasState(const std::string& stateName) const { return FindState(stateName) != nullptr; }

std::string Animator::Describe() const {
    std::string path;
    for (const Transform* t = transform(); t; t = t->parent())
        path = path.empty() ? t->name() : t->name() + "/" + path;
    return path;
}

void Animator::Play(const std::string& stateName) {
    const AnimatorState* s = FindState(stateName);
    if (!s) {
        Debug::LogWarning("Animator on \"" + Describe() + "\": no state \"" + stateName + "\"; " +
                          (_state.empty() ? std::string("nothing plays") : "\"" + _state + "\" goes on"));
        return;
    }
    if (_channels.empty()) {
        // Nothing is moved yet: the objects stand at rest, so their pose now is the one to play around.
        _targets.clear();
        _fadeElapsed = CROSS_FADE;
    } else {
        for (Channel& c : _channels) c.from = c.offset;
        _fadeElapsed = 0.0f;
    }
    _state = s->name;
    _clip = s->clip;
    _time = 0.0f;
    if (isActiveAndEnabled()) Evaluate();
}

float Animator::normalizedTime() const {
    if (!_clip) return 0.0f;
    float n = _time / _clip->length;
    return _clip->loop ? n : std::clamp(n, 0.0f, 1.0f);
}

bool Animator::IsPlaying() const {
    if (!_clip) return false;
    return _clip->loop || (_time < _clip->length && _time >= 0.0f);
}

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

void Animator::Update() {
    if (_state.empty()) return;
    float dt = Time::deltaTime();
    _time += dt * speed;
    if (_fadeElapsed < CROSS_FADE) _fadeElapsed += dt;
    Evaluate();
}

void Animator::OnDisable() {
    RestoreRest();
    _fadeElapsed = CROSS_FADE;
}

Transform* Animator::Resolve(const std::string& path) const {
    return path.empty() ? transform() : transform()->Find(path);
}

Animator::Channel& Animator::ChannelFor(Transform* target, AnimProperty property) {
    for (Channel& c : _channels)
        if (c.target.get() == target && c.property == property) return c;
    bool known = std::any_of(_targets.begin(), _targets.end(), [&](const Target& t) { return t.transform.get() == target; });
    if (!known)
        _targets.push_back(Target{target, target->localPosition(), target->localRotation(), target->localEulerAngles(),
                                  target->localScale()});
    Channel c;
    c.target = target;
    c.property = property;
    _channels.push_back(c);
    return _channels.back();
}

void Animator::Evaluate() {
    // Let go of objects that were destroyed or left this hierarchy.
    Transform* self = transform();
    auto lost = [self](Transform* t) { return !t || !t->IsChildOf(self); };
    std::erase_if(_channels, [&](const Channel& c) { return lost(c.target.get()); });
    std::erase_if(_targets, [&](const Target& t) { return lost(t.transform.get()); });

    float w = _fadeElapsed >= CROSS_FADE ? 1.0f : _fadeElapsed / CROSS_FADE;
    for (Channel& c : _channels) c.inClip = false;
    if (_clip) {
        _clip->Sample(_time, _samples);
        for (size_t i = 0; i < _clip->curves.size(); ++i) {
            Transform* target = Resolve(_clip->curves[i].path);
            if (!target) continue;
            Channel& c = ChannelFor(target, _clip->curves[i].property);
            c.inClip = true;
            c.offset = Vector3::LerpUnclamped(c.from, _samples[i], w);
        }
    }
    for (Channel& c : _channels)
        if (!c.inClip) c.offset = c.from * (1.0f - w);
    Apply();
    if (w >= 1.0f) {
        // Faded out channels are back at rest: forget them, and the objects nothing moves any more.
        std::erase_if(_channels, [](const Channel& c) { return !c.inClip; });
        std::erase_if(_targets, [&](const Target& t) {
            return std::none_of(_channels.begin(), _channels.end(), [&](const Channel& c) { return c.target == t.transform; });
        });
    }
}

void Animator::Apply() {
    for (const Target& t : _targets) {
        Transform* target = t.transform.get();
        for (const Channel& c : _channels) {
            if (c.target.get() != target) continue;
            switch (c.property) {
                case AnimProperty::LocalPosition: target->SetLocalPosition(t.position + c.offset); break;
                case AnimProperty::LocalEulerAngles:
                    target->SetLocalRotation(c.offset == Vector3::zero() ? t.rotation : Quaternion::Euler(t.euler + c.offset));
                    break;
                case AnimProperty::LocalScale: target->SetLocalScale(t.scale + c.offset); break;
            }
        }
    }
}

void Animator::RestoreRest() {
    for (Channel& c : _channels) c.offset = Vector3::zero();
    Transform* self = transform();
    std::erase_if(_channels, [&](const Channel& c) { return !c.target || !c.target->IsChildOf(self); });
    std::erase_if(_targets, [&](const Target& t) { return !t.transform || !t.transform->IsChildOf(self); });
    Apply();
    _channels.clear();
    _targets.clear();
}

}  // namespace platform
