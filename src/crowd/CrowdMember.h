#pragma once
// A person of the crowd around the platform. Each plays its own idle from its own moment and wears
// one of the skins the template carries, dances now and then, catches some of the coins the car
// loses and throws them back with a give-money gesture, and goes limp as a ragdoll, keeping its
// pose, when a weapon hits it. The component is `Spectator`; the file is named for the person it
// makes of a template.
#include <memory>
#include <string>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class AnimationClip;
}  // namespace platform

namespace Tavrin {

class AnimatorManager;

class Spectator : public QXBehaviour {
    WY_COMPONENT(Spectator, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<Spectator>& t);

    // The animator's bool parameter of the give-money gesture, and its trigger of a dance.
    static inline const std::string ID_GIVEMONEY = "giveMoney";
    static inline const std::string ACTION_TRIGGER = "action";
    // The rig's right hand (its prefix, a colon, RightHand): thrown coins start there.
    static inline const std::string HAND_BONE = "Rig:RightHand";
    static inline const std::string SKINS = "DeformationSystem";
    // The first dance chance comes this long after creation; then every r seconds, r drawn once
    // in [0, MAX_DANCE_PERIOD] (at least MIN_DANCE_PERIOD, so the call repeats at all).
    static constexpr float FIRST_DANCE_DELAY = 10.0f;
    static constexpr float MAX_DANCE_PERIOD = 20.0f;
    static constexpr float MIN_DANCE_PERIOD = 0.05f;
    // A paid spectator throws the coins this long after the payment; the gesture lasts GIVE_DURATION.
    static constexpr float THROW_DELAY = 0.6f;
    static constexpr float GIVE_DURATION = 1.0f;
    // The push a killing hit gives the struck bone (an instantaneous explosion impulse).
    static constexpr float DIE_FORCE = 100.0f;
    static constexpr float DIE_RADIUS = 5.0f;
    static constexpr float DIE_UPWARDS = 10.0f;

    void Awake() override;
    void OnDestroy() override;

    // Coins from the car: caught and thrown back.
    void CarHit(int nbCoins);
    void UpdateCoins(int nbCoins);
    // The repeating dance chance: one in three, unless busy with a payment.
    void UpdateDance();
    // Killed by a weapon at `pos`; `hit` is the object the weapon touched.
    void Die(const platform::Vector3& pos, platform::GameObject* hit);
    // Simulated bodies and solid colliders (true), or kinematic bodies following the animation and
    // trigger colliders (false), over the whole hierarchy.
    void EnableRagdoll(bool enable);

    // What a spectator template lacks (the hand bone, the skins), one line each; empty when sound.
    static std::vector<std::string> TemplateProblems(const platform::GameObject& root);
    // The spectator a weapon touched: on the collider's object or one of its parents.
    static Spectator* Under(const platform::GameObject* touched);
    // Spectators whose colliders the segment from `from` to `to` passes through die at `to` (a
    // projectile's way over one step, which may be longer than a body is thick).
    static void DieOnPath(const platform::Vector3& from, const platform::Vector3& to, int layerMask);

    bool isGivingCoins() const { return _isGivingCoins; }
    bool isDead() const { return _dead; }
    platform::Transform* handPosition() const { return _handPosition.get(); }
    // Where thrown coins start: the hand, or the chest's height when the rig has no hand.
    platform::Vector3 ThrowPoint() const;

private:
    void PlayOwnIdle();
    void ChooseSkin();
    void ThrowCoins(int nbCoins);
    void EndGiving();

    platform::Ref<platform::Animator> _animator;
    platform::Ref<AnimatorManager> _animatorManager;
    bool _isGivingCoins = false;
    bool _dead = false;  // Die ran; the component goes at the end of the frame
    platform::Ref<platform::Transform> _handPosition;
};

}  // namespace Tavrin
