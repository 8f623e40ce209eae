#pragma once
// Lets a character swap the clips its animation states play at run time: the animator's controller
// is wrapped in an override controller of this character's own, so one authored controller serves
// the whole crowd while each person plays their own idle or dance.
#include <memory>
#include <string>

#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class AnimationClip;
class AnimatorOverrideController;
}  // namespace platform

namespace Tavrin {

class AnimatorManager : public QXBehaviour {
    WY_COMPONENT(AnimatorManager, QXBehaviour)
public:
    platform::Ref<platform::Animator> animator;

    void Awake() override;
    // Every state of the wrapped controller that plays the clip named `name` now plays `clip`.
    // False when the character has no animator, the clip is null, or no state uses that name.
    bool ChangeClip(const std::string& name, const std::shared_ptr<platform::AnimationClip>& clip);

    const std::shared_ptr<platform::AnimatorOverrideController>& overrideController() const {
        return _animatorOverrideController;
    }

private:
    std::shared_ptr<platform::AnimatorOverrideController> _animatorOverrideController;
};

}  // namespace Tavrin
