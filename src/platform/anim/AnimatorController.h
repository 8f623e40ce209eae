#pragma once
// What an Animator plays: named states, each a clip, and the transitions between them, driven by the
// animator's triggers, bool parameters and the time played. `RuntimeAnimatorController` is what an
// animator holds; `AnimatorController` is the authored one (an animator's own "states" and
// "transitions" fields make one), and `AnimatorOverrideController` wraps one to swap its clips.
//
//   "states": [{"name": "idle", "clip": "Crowd/Animations/idle"},
//              {"name": "action", "clip": "Crowd/Animations/action"}],
//   "transitions": [{"from": "idle", "to": "action", "trigger": "action", "duration": 0.25},
//                   {"from": "action", "to": "idle", "exitTime": 1},
//                   {"from": "", "to": "fall", "conditions": [{"name": "Fall", "value": true}]}]
//
// A transition leaves `from` ("" or "*": any state other than `to`) when all of its parts hold: its
// trigger is set (and is then used up), every bool condition has its value, and, with an exit time,
// the state has played that many clip lengths. The first transition that holds, in order, is taken,
// cross-fading over `duration` seconds. A transition with none of the three parts is never taken.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace platform {

template <class T>
class StructBuilder;

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // null: a state that holds the rest pose
    float speed = 1.0f;
    static void ReflectStruct(StructBuilder<AnimatorState>& b);
};

struct AnimatorCondition {
    std::string name;
    bool value = true;
    static void ReflectStruct(StructBuilder<AnimatorCondition>& b);
};

struct AnimatorTransition {
    std::string from;  // "" or "*": any state
    std::string to;
    std::string trigger;  // "": none needed
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1.0f;  // clip lengths played before leaving; below 0: none
    float duration = 0.15f;  // cross-fade, seconds
    static void ReflectStruct(StructBuilder<AnimatorTransition>& b);

    bool FromAnyState() const { return from.empty() || from == "*"; }
};

class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    virtual const std::vector<AnimatorState>& states() const = 0;
    virtual const std::vector<AnimatorTransition>& transitions() const = 0;
    // The clip a state plays under this controller.
    virtual std::shared_ptr<AnimationClip> ClipOf(const AnimatorState& state) const { return state.clip; }

    const AnimatorState* FindState(const std::string& name) const;
    // Every distinct clip the states use, in state order (the clip slots).
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const;
};

class AnimatorController : public RuntimeAnimatorController {
public:
    AnimatorController() = default;
    AnimatorController(std::vector<AnimatorState> states, std::vector<AnimatorTransition> transitions)
            : stateList(std::move(states)), transitionList(std::move(transitions)) {}
    const std::vector<AnimatorState>& states() const override { return stateList; }
    const std::vector<AnimatorTransition>& transitions() const override { return transitionList; }

    std::vector<AnimatorState> stateList;
    std::vector<AnimatorTransition> transitionList;
};

}  // namespace platform
