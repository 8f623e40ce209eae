/*
 * Gives the animator an override controller in Awake, which ChangeClip then edits by clip name.
 */
#include "crowd/AnimatorManager.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorOverrideController.h"
#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(AnimatorManager)

void AnimatorManager::Awake() {
    QXBehaviour::Awake();
    animator = GetComponent<Animator>();
    if (!animator) animator = GetComponentInChildren<Animator>(true);
    Animator* a = animator.get();
    if (!a) {
        Debug::LogError(gameObject()->name + " do not have object Animator");
        return;
    }
    // Wraps the controller the animator holds at this moment, so it has to be read before the next
    // line replaces it.
    _animatorOverrideController = std::make_shared<AnimatorOverrideController>(a->runtimeAnimatorController());
    a->SetRuntimeAnimatorController(_animatorOverrideController);
}

bool AnimatorManager::ChangeClip(const std::string& name, const std::shared_ptr<AnimationClip>& clip) {
    // The override controller is null until Awake has run, and stays null when Awake found no
    // Animator.
    if (!_animatorOverrideController || !clip) return false;
    return _animatorOverrideController->SetClip(name, clip);
}

}  // namespace Tavrin
