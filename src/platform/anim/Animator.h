#pragma once
// Plays named states, each an AnimationClip, on its object and the object's descendants:
//
//   {"type": "Animator", "defaultState": "Idle", "speed": 1,
//    "states": [{"name": "Drift", "clip": "Vehicules/Cars/Animations/Drift"},
//               {"name": "Idle", "clip": "Vehicules/Cars/Animations/Idle"}]}
//
// Clips hold offsets: every animated object is posed at its rest pose plus the clip's value. The
// rest pose is the one the objects have when the animator wakes, and it is read again whenever a
// state starts while nothing is animated (the first Play, or the first after being disabled), so an
// object moved after its animator woke (a car put on the platform) plays around where it was put.
// Switching from a playing state blends the offsets over CROSS_FADE seconds; non-looping clips hold
// their last frame. Disabling the animator puts every object it moved back at rest.
//
// Curves whose object is missing are skipped, and an object that leaves the hierarchy (a part torn
// off) is let go where it is.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {

template <class T>
class StructBuilder;
class Transform;

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // null: a state that holds the rest pose
    static void ReflectStruct(StructBuilder<AnimatorState>& b);
};

class Animator : public Behaviour {
    WY_COMPONENT(Animator, Behaviour)
public:
    static void Reflect(TypeBuilder<Animator>& t);
    static constexpr float CROSS_FADE = 0.15f;  // seconds

    std::vector<AnimatorState> states;
    std::string defaultState;  // played on Start unless something was played before
    float speed = 1.0f;        // multiplies the scaled frame time

    // Restarts the named state. An unknown name logs a warning and keeps the current state.
    void Play(const std::string& stateName);
    bool HasState(const std::string& stateName) const;
    const std::string& currentState() const { return _state; }
    // Time in clip lengths: 0 at the start, 1 at the end; loops keep counting (2.5: halfway through
    // the third time round), a non-looping clip stays at 1 once done.
    float normalizedTime() const;
    // A state is playing and has not reached the end of a non-looping clip.
    bool IsPlaying() const;

    // Parameters for whoever drives the states; stored by name, the animator itself only keeps them.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // True once for each SetTrigger: reading it clears it.
    bool ConsumeTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;  // false when never set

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
        Vector3 from;    // the offset when the current state started (faded out)
        bool inClip = false;
    };

    const AnimatorState* FindState(const std::string& stateName) const;
    Transform* Resolve(const std::string& path) const;
    Channel& ChannelFor(Transform* target, AnimProperty property);
    void Evaluate();
    void Apply();
    void RestoreRest();
    std::string Describe() const;

    std::string _state;
    std::shared_ptr<AnimationClip> _clip;
    float _time = 0.0f;
    float _fadeElapsed = CROSS_FADE;
    std::vector<Target> _targets;
    std::vector<Channel> _channels;
    std::vector<Vector3> _samples;
    std::map<std::string, bool> _bools;
    std::set<std::string> _triggers;
};

}  // namespace platform
