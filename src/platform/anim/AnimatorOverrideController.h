#pragma once
// A controller that plays another one's states and transitions with some of its clips replaced:
// every state whose clip is named N plays the clip set for N instead. Several characters share one
// authored controller and each wraps it to play its own idle or dance.
#include <map>
#include <memory>
#include <string>

#include "platform/anim/AnimatorController.h"

namespace platform {

class AnimatorOverrideController : public RuntimeAnimatorController {
public:
    // `wrapped` must not be null.
    explicit AnimatorOverrideController(std::shared_ptr<RuntimeAnimatorController> wrapped);

    const std::vector<AnimatorState>& states() const override { return _wrapped->states(); }
    const std::vector<AnimatorTransition>& transitions() const override { return _wrapped->transitions(); }
    std::shared_ptr<AnimationClip> ClipOf(const AnimatorState& state) const override;

    // Every use of the wrapped controller's clip named `clipName` now plays `clip` (null: the
    // original again). False, and nothing kept, when no state of the wrapped controller uses a clip
    // of that name.
    bool SetClip(const std::string& clipName, std::shared_ptr<AnimationClip> clip);
    // The clip playing in the slot `clipName` (the original when not replaced; null when no such slot).
    std::shared_ptr<AnimationClip> GetClip(const std::string& clipName) const;
    const std::shared_ptr<RuntimeAnimatorController>& wrapped() const { return _wrapped; }

private:
    std::shared_ptr<RuntimeAnimatorController> _wrapped;
    std::map<std::string, std::shared_ptr<AnimationClip>> _overrides;
};

}  // namespace platform
