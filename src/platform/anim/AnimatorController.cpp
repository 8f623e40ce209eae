/*
 * Binds the animator structs' fields to their names in the data, and answers lookups that
 * controllers share. The lookups read through the virtual states() and ClipOf(), so a controller
 * that swaps clips gets matching answers without overriding them.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>

#include "platform/scene/Reflect.h"

namespace platform {

void AnimatorState::ReflectStruct(StructBuilder<AnimatorState>& b) {
    b.Field("name", &AnimatorState::name).Field("clip", &AnimatorState::clip).Field("speed", &AnimatorState::speed);
}

void AnimatorCondition::ReflectStruct(StructBuilder<AnimatorCondition>& b) {
    b.Field("name", &AnimatorCondition::name).Field("value", &AnimatorCondition::value);
}

void AnimatorTransition::ReflectStruct(StructBuilder<AnimatorTransition>& b) {
    b.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("trigger", &AnimatorTransition::trigger)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("duration", &AnimatorTransition::duration);
}

// The first of two states with the same name wins. The pointer leads into the controller's own
// list and dangles once that list changes.
const AnimatorState* RuntimeAnimatorController::FindState(const std::string& name) const {
    for (const AnimatorState& s : states())
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<std::shared_ptr<AnimationClip>> RuntimeAnimatorController::animationClips() const {
    std::vector<std::shared_ptr<AnimationClip>> out;
    for (const AnimatorState& s : states()) {
        auto clip = ClipOf(s);
        // Compares pointers, not names: two separate clips with equal names take two slots.
        if (clip && std::find(out.begin(), out.end(), clip) == out.end()) out.push_back(clip);
    }
    return out;
}

}  // namespace platform
