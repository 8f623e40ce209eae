/*
 * Swaps clips by name on top of a wrapped controller. Overrides are keyed by the wrapped clip's
 * name, not the state's, and are looked up on each ClipOf call, so a SetClip shows at the next
 * lookup.
 */
#include "platform/anim/AnimatorOverrideController.h"

#include <cassert>

namespace platform {

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<RuntimeAnimatorController> wrapped)
        : _wrapped(std::move(wrapped)) {
    assert(_wrapped && "an override controller wraps a controller");
    // With asserts compiled out, null becomes an empty controller, so the other methods can use
    // _wrapped unchecked.
    if (!_wrapped) _wrapped = std::make_shared<AnimatorController>();
}

std::shared_ptr<AnimationClip> AnimatorOverrideController::ClipOf(const AnimatorState& state) const {
    // Asks the wrapped controller instead of reading state.clip, so wrappers nest: if the inner
    // one turns "idle" into "dance", the key here is "dance".
    std::shared_ptr<AnimationClip> original = _wrapped->ClipOf(state);
    if (!original) return original;
    auto it = _overrides.find(original->name);
    return it != _overrides.end() && it->second ? it->second : original;
}

bool AnimatorOverrideController::SetClip(const std::string& clipName, std::shared_ptr<AnimationClip> clip) {
    bool slot = false;
    for (const AnimatorState& s : _wrapped->states()) {
        auto original = _wrapped->ClipOf(s);
        slot = slot || (original && original->name == clipName);
    }
    if (!slot) return false;
    if (clip)
        _overrides[clipName] = std::move(clip);
    else
        _overrides.erase(clipName);
    return true;
}

std::shared_ptr<AnimationClip> AnimatorOverrideController::GetClip(const std::string& clipName) const {
    auto it = _overrides.find(clipName);
    // SetClip stores no null clips, so an entry found here is a real replacement.
    if (it != _overrides.end()) return it->second;
    for (const AnimatorState& s : _wrapped->states()) {
        auto original = _wrapped->ClipOf(s);
        if (original && original->name == clipName) return original;
    }
    return nullptr;
}

}  // namespace platform
