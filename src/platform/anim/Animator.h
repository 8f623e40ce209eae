#pragma once
// Plays named states, each an AnimationClip, on its object and the object's descendants:
//
//   {"type": "Animator", "defaultState": "Idle", "speed": 1,
//    "states": [{"name": "Drift", "clip": "Vehicules/Cars/Animations/Drift"},
//               {"name": "Idle", "clip": "Vehicules/Cars/Animations/Idle"}],
//    "transitions": [{"from": "Drift", "to": "Idle", "exitTime": 1}]}
//
// The states and transitions are a controller (see AnimatorController.h); another one, such as an
// override controller wrapping this one, can be given with SetRuntimeAnimatorController. Triggers
// and bool parameters drive the transitions; Play and CrossFade start a state directly. There is
// one layer, 0.
//
// Clips hold offsets: every animated object is posed at its rest pose plus the clip's value. The
// rest pose is the one the objects have when the animator wakes, and it is read again whenever a
// state starts while nothing is animated (the first Play, or the first after being disabled), so an
// object moved after its animator woke (a car put on the platform) plays around where it was put.
// Switching from a playing state blends from the pose at the switch to the new state over the
// transition's duration (CROSS_FADE for Play); non-looping clips hold their last frame. Disabling
// the animator puts every object it moved back at rest, unless `keepPoseOnDisable` is set (a body
// that goes limp keeps the pose it had).
//
// Curves whose object is missing are skipped, and an object that leaves the hierarchy (a part torn
// off) is let go where it is.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorController.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {

class Transform;

class Animator : public Behaviour {
    WY_COMPONENT(Animator, Behaviour)
public:
    static void Reflect(TypeBuilder<Animator>& t);
    static constexpr float CROSS_FADE = 0.15f;  // seconds

    // The authored controller: read when the animator first needs its controller (the first Play,
    // Update or runtimeAnimatorController()), and not again once a controller is set.
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // played on Start unless something was played before
    float speed = 1.0f;  // multiplies the scaled frame time
    bool keepPoseOnDisable = false;

    // The controller played: the one set, or else one made of the authored states and transitions.
    std::shared_ptr<RuntimeAnimatorController> runtimeAnimatorController();
    // A null controller goes back to the authored one. The current state goes on under the new
    // controller when it has a state of that name (its clip is picked again at the next start).
    void SetRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller);

    // Restarts the named state, blending over CROSS_FADE. An unknown name logs a warning and keeps
    // the current state.
    void Play(const std::string& stateName);
    // Starts it `normalizedTime` clip lengths in (0.5: halfway). Layer 0 (or -1, the same) only.
    void Play(const std::string& stateName, int layer, float normalizedTime);
    void CrossFade(const std::string& stateName, float duration, int layer = 0, float normalizedTime = 0.0f);
    bool HasState(const std::string& stateName);
    const std::string& currentState() const { return _state; }
    // The clip the current state plays (null when none).
    const std::shared_ptr<AnimationClip>& currentClip() const { return _clip; }
    // Time in clip lengths: 0 at the start, 1 at the end; loops keep counting (2.5: halfway through
    // the third time round), a non-looping clip stays at 1 once done.
    float normalizedTime() const;
    // A state is playing and has not reached the end of a non-looping clip.
    bool IsPlaying() const;
    // How much of the current state is in the pose: 0 at a switch, 1 once the cross-fade is done.
    float blendWeight() const;

    // Parameters: transitions read them, and so may whoever drives the states by hand.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const { return _triggers.count(name) > 0; }
    // True once for each SetTrigger: reading it clears it.
    bool ConsumeTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;  // false when never set

    // Advances the animation by `seconds` (scaled by `speed`) and poses the objects; Update calls it
    // with the frame time.
    void Advance(float seconds);

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Target {
        Ref<Transform> transform;
        Vector3 position;
        Quaternion rotation;
        Vector3 euler;
        Vector3 scale;
    };
    struct Channel {
        Ref<Transform> target;
        AnimProperty property = AnimProperty::LocalPosition;
        Vector3 offset;  // last applied
        Vector3 from;  // the offset when the current state started (faded out)
        Quaternion turn = Quaternion::identity();  // localRotation channels
        Quaternion turnFrom = Quaternion::identity();
        bool inClip = false;
    };

    void StartState(const AnimatorState& state, float normalizedTime, float fade);
    bool TakeTransition();
    bool Holds(const AnimatorTransition& t) const;
    Transform* Resolve(const std::string& path) const;
    size_t ChannelFor(Transform* target, AnimProperty property);
    void Bind();
    void Evaluate();
    void Apply();
    void RestoreRest();
    std::string Describe() const;

    std::shared_ptr<RuntimeAnimatorController> _controller;
    std::string _state;
    std::shared_ptr<AnimationClip> _clip;
    float _stateSpeed = 1.0f;
    float _time = 0.0f;
    float _fade = CROSS_FADE;
    float _fadeElapsed = CROSS_FADE;
    std::vector<Target> _targets;
    std::vector<Channel> _channels;
    // The current clip's curves bound to their channels (SIZE_MAX: its object is missing).
    const AnimationClip* _boundClip = nullptr;
    std::vector<size_t> _bindings;
    std::vector<Vector3> _samples;
    std::vector<Quaternion> _turns;
    std::map<std::string, bool> _bools;
    std::set<std::string> _triggers;
};

}  // namespace platform
